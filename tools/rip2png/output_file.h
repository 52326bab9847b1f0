#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// Writing an image so that nothing already on disk is lost: the bytes go to a temporary file in
// the target's own folder, which replaces the target by a rename only once it is complete, and
// is removed on every failure, on Ctrl-C and on a fatal signal.
namespace rip2png {

// What is done with a target that exists when the image is complete. Keep keeps any file of
// more than zero bytes; an empty file holds nothing to keep and is replaced.
enum class ExistingTarget { Replace, Keep };

// The images an existing file may hold and still be replaced.
enum class Replaceable {
    Png,      // a still
    GifOrPng, // an animation, in either of its formats
};

// An entry of the table of temporary files that the signal handlers remove (output_file.cpp).
struct TemporaryFileSlot;

struct FileWriteResult {
    bool written = false;
    bool kept = false; // the target existed and ExistingTarget::Keep was asked for
    std::string error; // a sentence when neither
};

// A file written in parts through a temporary file in its target's folder, which takes the
// target's name at Commit. A target that is a symbolic link is written through: the file it
// points to is replaced and the link stays. A replaced file is a new file (other hard links to
// the old one keep the old image); it gets the old one's owner and group where the process may
// give them (as root), and its permission bits without set-user-ID and set-group-ID, and is
// flushed to the disk before the rename. Until Commit, the temporary file is removed on every
// failure, by the destructor, and by the handlers of InstallTemporaryFileCleanup. Any number may
// be open at once, in any threads; past 64 open at one time, Open waits for one to finish.
class SafeOutputFile {
public:
    SafeOutputFile() = default;
    ~SafeOutputFile();
    SafeOutputFile(const SafeOutputFile&) = delete;
    SafeOutputFile& operator=(const SafeOutputFile&) = delete;

    // Creates the temporary file for path. The result is kept (nothing more to do) when the
    // target exists and Keep was asked for, an error when it may not be replaced or the
    // temporary file cannot be made; otherwise neither, and the file is open.
    FileWriteResult Open(const std::string& path, ExistingTarget existing, Replaceable replaceable);
    // Appends bytes. On failure returns false, with the sentence in Error(), and removes the
    // temporary file.
    bool Write(const uint8_t* data, std::size_t size);
    // Gives the complete file its name (or keeps the target that appeared meanwhile, for Keep).
    FileWriteResult Commit();

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Error() const { return m_error; }

private:
    bool Fail(int error_number);
    // Takes the temporary file off the signal handlers' table.
    void Unregister();

    std::string m_path;   // as the caller named it, for messages
    std::string m_target; // the file replaced: path, or what a link at path points to
    std::string m_temporary;
    ExistingTarget m_existing = ExistingTarget::Replace;
    bool m_replacing = false;
    unsigned m_old_mode = 0;
    uid_t m_old_owner = 0;
    gid_t m_old_group = 0;
    int m_fd = -1;
    TemporaryFileSlot* m_slot = nullptr; // the signal handlers' entry for the temporary file
    std::string m_error;
};

// Writes bytes to path through a SafeOutputFile.
FileWriteResult WriteFileSafely(const std::string& path,
                                const std::vector<uint8_t>& bytes,
                                ExistingTarget existing);

// Writes bytes to standard output; a sentence on failure.
std::optional<std::string> WriteStandardOutput(const uint8_t* data, std::size_t size);
std::optional<std::string> WriteStandardOutput(const std::vector<uint8_t>& bytes);

// Why path, which exists, must not be replaced by an image: not a regular file, or a file of
// more than zero bytes that does not start with the signature of an image replaceable allows.
// Nothing when it may be.
std::optional<std::string> ReasonNotToReplace(const std::string& path,
                                              Replaceable replaceable = Replaceable::Png);

// What is there at a target path before anything is written.
struct ExistingFile {
    bool exists = false; // a file, a folder or a link (to something or not) has the name
    bool keep = false;   // it is kept under ExistingTarget::Keep
    // Why it must not be written over: a folder, a link to nothing, not a regular file, or (to
    // be replaced) not an image of the kind replaceable allows.
    std::optional<std::string> refusal;
};
ExistingFile
ExamineTarget(const std::string& path, ExistingTarget existing, Replaceable replaceable);

// Removes from folder the temporary files that rip2png processes no longer running left there
// (ended by SIGKILL or a power loss): only regular files of this user, named exactly as
// SafeOutputFile names them (".NAME.PID-N.tmp"), whose PID is that of no running process.
// Returns how many were removed.
int RemoveStaleTemporaries(const std::string& folder);

// The folder a temporary file for path is made in: path's folder, or the folder of the file a
// symbolic link at path points to.
std::string TemporaryFolderFor(const std::string& path);

// Signal handlers that remove the temporary files being written before the process ends as the
// signal would end it, and SIGXFSZ ignored so that a file-size limit is a write error.
void InstallTemporaryFileCleanup();

} // namespace rip2png
