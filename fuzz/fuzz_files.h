// Scratch files for the fuzz targets that read files from disk.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_check.h"

// A folder of this process for the target's files, made on first use. It lies in
// memory-backed storage where there is one: saving syncs every file.
inline const std::string& FuzzFolder(const char* target) {
    static const std::string folder = [target] {
        const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string name = base + "/kavo-fuzz-" + target + "-" + std::to_string(getpid());
        FUZZ_CHECK(mkdir(name.c_str(), 0700) == 0 || errno == EEXIST);
        return name;
    }();
    return folder;
}

inline void WriteFuzzFile(const std::string& name, const std::string& content) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string ReadFuzzFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
