// Saving a whole file in one step: the one way the program writes a file.
//
// The rule, for every file saved:
// - Whole or not at all. The bytes go to a new file in the target's folder, which takes the
//   target's name only once it is complete: a reader sees the old content or the new one,
//   never a part, also after a crash or a killed process.
// - Flushed: the new file's data (fsync) before it takes the name, then the folder (fsync)
//   so that the new name itself survives a crash.
// - Permissions: an existing file keeps its mode; a new file gets 0666 less the process's
//   umask, as any file the process creates.
// - A symbolic link is followed: the file it points to is replaced and the link stays.
// - Nothing left behind: on Linux the new file has no name while it is written (O_TMPFILE),
//   so a save killed meanwhile leaves nothing. Once it is complete it is linked under a
//   unique temporary name beside the target and renamed over the target at once (a link
//   cannot replace a name); a kill between those two calls would leave that name. Where the
//   file system has no unnamed files, the new file has the temporary name from the start.
// - Failure: throws FileSaveError; the target is as it was and no temporary file remains.
//   A folder that does not exist or cannot be written to, a folder in the target's place,
//   a full disk: each fails before the target is touched.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// "Soubor „NAME“ nelze uložit: REASON." with the reason in Czech; Reason() alone for callers
// that word their own message.
class FileSaveError : public std::runtime_error {
public:
    FileSaveError(const std::string& path, std::string reason);
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

void SaveFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);
void SaveFileAtomically(const std::string& path, std::string_view text);

// How the new file is made. Unnamed is what SaveFileAtomically uses where the file system
// allows it; Named is the rule elsewhere (and lets the tests try that rule anywhere).
enum class TemporaryFile { Unnamed, Named };
void SaveFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, TemporaryFile kind);
