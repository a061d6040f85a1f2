#include "atomicfile/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ReasonOf(int error) {
    switch (error) {
        case ENOENT:
            return "složka neexistuje";
        case ENOTDIR:
            return "cesta vede přes soubor, který není složkou";
        case EACCES:
        case EPERM:
            return "do složky nelze zapisovat (chybí oprávnění)";
        case EROFS:
            return "disk je jen pro čtení";
        case ENOSPC:
        case EDQUOT:
            return "na disku není dost místa";
        case EISDIR:
            return "na jeho místě je složka";
        case ENAMETOOLONG:
            return "název je příliš dlouhý";
        case EIO:
            return "chyba zápisu na disk";
        default:
            return "systémová chyba " + std::to_string(error);
    }
}

// A descriptor closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now; false (errno set) when closing reports an error, which on some file
    // systems is the first news of a failed write.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Where a save fails: the reason from errno, the temporary name removed if there is one.
class Save {
public:
    Save(const std::string& path, int folder) : path_(path), folder_(folder) {}
    ~Save() {
        if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
    }
    Save(const Save&) = delete;
    Save& operator=(const Save&) = delete;

    [[noreturn]] void Fail(int error) const { throw FileSaveError(path_, ReasonOf(error)); }
    void SetTemporary(std::string name) { temporary_ = std::move(name); }
    const std::string& Temporary() const { return temporary_; }
    void Done() { temporary_.clear(); }

private:
    const std::string& path_;
    int folder_;
    std::string temporary_;
};

// "NAME.XXXXXX" with six letters and digits that differ from call to call.
std::string TemporaryName(const std::string& name) {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t value = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
                          static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          (counter.fetch_add(1) + 1) * 0xD1B54A32D192ED03ull;
    constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string result = name + '.';
    for (int i = 0; i < 6; ++i) {
        result += letters[value % letters.size()];
        value /= letters.size();
    }
    return result;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// The path a save replaces: the file a symbolic link points to, so that the link stays.
std::filesystem::path TargetOf(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
        if (!error) return target;
    }
    return path;
}

#ifdef O_TMPFILE
// Gives the unnamed file a unique temporary name in the folder; false (errno set) when it
// cannot, with ENOTSUP where the file system or the process cannot link such a file.
bool LinkUnnamed(int fd, int folder, const std::string& name, Save& save) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = TemporaryName(name);
        if (::linkat(AT_FDCWD, self.c_str(), folder, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT && ::linkat(fd, "", folder, temporary.c_str(), AT_EMPTY_PATH) == 0)) {
            save.SetTemporary(std::move(temporary));
            return true;
        }
        if (errno != EEXIST) {
            if (errno == ENOENT || errno == EPERM || errno == EXDEV) errno = ENOTSUP;
            return false;
        }
    }
    return false;
}
#endif

// The new file under a temporary name of its own, mode 0666 less the umask.
int CreateNamed(int folder, const std::string& name, Save& save) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = TemporaryName(name);
        const int fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            save.SetTemporary(std::move(temporary));
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// One attempt; false when the unnamed file turned out impossible and nothing is changed.
bool TrySave(const std::string& path, std::span<const std::uint8_t> bytes, TemporaryFile kind) {
    const std::filesystem::path target = TargetOf(path);
    std::filesystem::path folderPath = target.parent_path();
    if (folderPath.empty()) folderPath = ".";
    const std::string name = target.filename().string();

    const Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Save save(path, folder.Get());
    if (folder.Get() < 0) save.Fail(errno);
    if (name.empty() || name == "." || name == "..") save.Fail(EISDIR);
    struct stat existing {};
    const bool exists = ::fstatat(folder.Get(), name.c_str(), &existing, 0) == 0;
    if (!exists && errno != ENOENT) save.Fail(errno);
    if (exists && S_ISDIR(existing.st_mode)) save.Fail(EISDIR);

    int fd = -1;
    bool unnamed = false;
#ifdef O_TMPFILE
    if (kind == TemporaryFile::Unnamed) {
        fd = ::openat(folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) return false;
        unnamed = true;
    }
#else
    (void)kind;
#endif
    if (!unnamed) fd = CreateNamed(folder.Get(), name, save);
    if (fd < 0) save.Fail(errno);
    Descriptor file(fd);
    if (exists && ::fchmod(file.Get(), existing.st_mode & 07777) != 0) save.Fail(errno);
    if (!WriteAll(file.Get(), bytes) || ::fsync(file.Get()) != 0) save.Fail(errno);
#ifdef O_TMPFILE
    if (unnamed && !LinkUnnamed(file.Get(), folder.Get(), name, save)) {
        if (errno == ENOTSUP) return false;
        save.Fail(errno);
    }
#endif
    if (!file.Close()) save.Fail(errno);
    if (::renameat(folder.Get(), save.Temporary().c_str(), folder.Get(), name.c_str()) != 0) save.Fail(errno);
    save.Done();
    // The new name on the disk; the file is whole either way.
    ::fsync(folder.Get());
    return true;
}

}  // namespace

FileSaveError::FileSaveError(const std::string& path, std::string reason)
    : std::runtime_error("Soubor „" + path + "“ nelze uložit: " + reason + "."), reason_(std::move(reason)) {}

void SaveFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, TemporaryFile kind) {
    if (path.empty()) throw FileSaveError(path, "chybí název souboru");
    if (!TrySave(path, bytes, kind)) TrySave(path, bytes, TemporaryFile::Named);
}

void SaveFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    SaveFileAtomically(path, bytes, TemporaryFile::Unnamed);
}

void SaveFileAtomically(const std::string& path, std::string_view text) {
    SaveFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}
