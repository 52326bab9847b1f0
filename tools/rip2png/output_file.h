#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Writing an image so that nothing already on disk is lost: the bytes go to a temporary file in
// the target's own folder, which replaces the target by a rename only once it is complete, and
// is removed on every failure, on Ctrl-C and on a fatal signal.
namespace rip2png {

// What is done with a target that exists when the image is complete.
enum class ExistingTarget { Replace, Keep };

struct FileWriteResult {
    bool written = false;
    bool kept = false; // the target existed and ExistingTarget::Keep was asked for
    std::string error; // a sentence when neither
};

// Writes bytes to path through a temporary file in path's folder. A target that is a symbolic
// link is written through: the file it points to is replaced and the link stays. A replaced
// file keeps its permission bits and is flushed to the disk before the rename.
FileWriteResult WriteFileSafely(const std::string& path,
                                const std::vector<uint8_t>& bytes,
                                ExistingTarget existing);

// Writes bytes to standard output; a sentence on failure.
std::optional<std::string> WriteStandardOutput(const std::vector<uint8_t>& bytes);

// Why path, which exists, must not be replaced by an image: not a regular file, or a file of
// more than zero bytes that does not start with the PNG signature. Nothing when it may be.
std::optional<std::string> ReasonNotToReplace(const std::string& path);

// Removes what a process that ended while writing path left of its temporary file.
void RemoveTemporaryFilesOf(const std::string& path, int process_id);

// Signal handlers that remove the temporary file being written before the process ends as the
// signal would end it, and SIGXFSZ ignored so that a file-size limit is a write error.
void InstallTemporaryFileCleanup();

} // namespace rip2png
