#include "codec/compressed_file.h"

#include <cerrno>
#include <charconv>
#include <fstream>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes all of `bytes` to `fd`; false on any failure.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// The process's umask as the kernel reports it, without setting it (setting it to read it
// would let another thread create a file under the wrong mask meanwhile); 022 where the
// kernel does not say.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) {
            const std::size_t start = line.find_first_not_of(" \t", 6);
            if (start == std::string::npos) break;
            const std::string_view digits = std::string_view(line).substr(start);
            unsigned mask = 0;
            const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), mask, 8);
            if (result.ec == std::errc()) return static_cast<mode_t>(mask);
        }
    return 022;
}

// The permissions the new file gets: those of the file it replaces, or what a newly
// created file would get under the process's umask.
mode_t NewFileMode(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string failed = "Soubor " + path + " nelze uložit.";
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw std::runtime_error(failed);
    const bool written = ::fchmod(fd, NewFileMode(path)) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw std::runtime_error(failed);
    }
}
