#include "output_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <semaphore>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "png/png_writer.h"

namespace rip2png {

namespace {

enum SlotState : int {
    Free,
    Claimed, // the path is being written
    Pending, // the path is complete; the file may exist
};

constexpr std::size_t TemporaryPathBytes = 4096; // PATH_MAX, its terminating zero included

} // namespace

struct TemporaryFileSlot {
    std::atomic<int> state{Free};
    std::array<char, TemporaryPathBytes> path{};
};

namespace {

// The temporary files being written, for the signal handlers: a fixed table, so that a handler
// reads it without taking a lock or allocating. A slot is claimed by one writer, filled with
// the path, and published as Pending before the file is created; from then until the file is
// renamed or removed a handler unlinks it, so no moment leaves a created file unregistered.
constexpr int TemporarySlots = 64;

static_assert(std::atomic<int>::is_always_lock_free, "the signal handlers read the slots");

std::array<TemporaryFileSlot, TemporarySlots> g_temporaries;
// Free slots; a writer waits here when every slot is taken.
std::counting_semaphore<TemporarySlots> g_free_slots(TemporarySlots);
// Makes the names of the process's temporary files unique.
std::atomic<unsigned> g_temporary_counter{0};

// A slot for a new temporary file, waiting for one to be given back when all are taken.
TemporaryFileSlot& ClaimSlot()
{
    g_free_slots.acquire();
    for (;;) {
        for (TemporaryFileSlot& slot : g_temporaries) {
            int expected = Free;
            if (slot.state.compare_exchange_strong(expected, Claimed)) {
                return slot;
            }
        }
    }
}

void ReleaseSlot(TemporaryFileSlot& slot)
{
    slot.state.store(Free, std::memory_order_release);
    g_free_slots.release();
}

extern "C" void RemoveTemporaryAndDie(int signal_number)
{
    for (TemporaryFileSlot& slot : g_temporaries) {
        if (slot.state.load(std::memory_order_acquire) == Pending) {
            ::unlink(slot.path.data());
        }
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

std::string Describe(int errno_value)
{
    return std::strerror(errno_value);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const uint8_t* data, std::size_t size, int& error)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        if (written == 0) {
            error = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// The signals whose handlers remove the temporary file.
constexpr int CleanupSignals[] = {
        SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The start of the names of the temporary files that process_id makes for target.
std::string TemporaryPrefix(const std::string& target, int process_id)
{
    const std::string folder = FolderOf(target);
    // At most 64 bytes of the target's name, so that a name near the longest a folder takes
    // still leaves room for the rest.
    return (folder == "/" ? "/" : folder + "/") + "." + NameOf(target).substr(0, 64) + "." +
           std::to_string(process_id) + "-";
}

// Creates a new file beside target with a name of its own, open for writing, registered with
// the signal handlers in the same step (in slot, which the caller gives back with ReleaseSlot
// once the file has been renamed or removed). On failure returns -1 with errno set, and the slot
// is given back.
int CreateTemporary(const std::string& target, std::string& temporary, TemporaryFileSlot*& slot)
{
    const std::string prefix = TemporaryPrefix(target, static_cast<int>(getpid()));
    slot = &ClaimSlot();
    int fd = -1;
    int error_number = EEXIST;
    for (int attempt = 0; attempt < 100 && fd < 0 && error_number == EEXIST; ++attempt) {
        temporary = prefix + std::to_string(g_temporary_counter++) + ".tmp";
        if (temporary.size() >= TemporaryPathBytes) {
            error_number = ENAMETOOLONG;
            break;
        }
        slot->state.store(Claimed, std::memory_order_relaxed);
        std::memcpy(slot->path.data(), temporary.c_str(), temporary.size() + 1);
        slot->state.store(Pending, std::memory_order_release);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        error_number = fd >= 0 ? 0 : errno;
    }
    if (fd < 0) {
        ReleaseSlot(*slot);
        slot = nullptr;
    }
    errno = error_number;
    return fd;
}

// Renames temporary over target, or to target only while no file has that name when it is to
// be kept. Returns 0, EEXIST for a kept target, or the errno of the failure.
int Publish(const std::string& temporary, const std::string& target, ExistingTarget existing)
{
    if (existing == ExistingTarget::Replace) {
        return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
    }
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without the exclusive rename: a hard link fails as well when the name
    // exists.
    if (::link(temporary.c_str(), target.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) {
        return errno;
    }
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
        return EEXIST;
    }
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

} // namespace

std::optional<std::string> ReasonNotToReplace(const std::string& path, Replaceable replaceable)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return "it is a symbolic link to a file that does not exist";
        }
        return "it cannot be examined: " + Describe(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return "it is a folder";
    }
    if (!S_ISREG(info.st_mode)) {
        return "it is not a regular file";
    }
    if (info.st_size == 0) {
        return std::nullopt; // nothing in it to lose
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return "it cannot be read to check that it is a PNG image: " + Describe(errno);
    }
    std::array<uint8_t, 8> head{};
    const ssize_t got = ::read(fd, head.data(), head.size());
    ::close(fd);
    const bool png = got == static_cast<ssize_t>(head.size()) && head == frontends::PngSignature;
    if (replaceable == Replaceable::Png) {
        return png ? std::nullopt : std::optional<std::string>("it is not a PNG image");
    }
    const bool gif = got >= 6 && std::memcmp(head.data(), "GIF8", 4) == 0;
    return png || gif ? std::nullopt : std::optional<std::string>("it is not a GIF or PNG image");
}

SafeOutputFile::~SafeOutputFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (m_slot != nullptr) {
        ::unlink(m_temporary.c_str());
        Unregister();
    }
}

void SafeOutputFile::Unregister()
{
    if (m_slot != nullptr) {
        ReleaseSlot(*m_slot);
        m_slot = nullptr;
    }
}

bool SafeOutputFile::Fail(int error_number)
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    ::unlink(m_temporary.c_str());
    Unregister();
    m_error = "cannot write " + m_path + ": " + Describe(error_number);
    return false;
}

FileWriteResult
SafeOutputFile::Open(const std::string& path, ExistingTarget existing, Replaceable replaceable)
{
    FileWriteResult result;
    m_path = path;
    m_target = path;
    m_existing = existing;
    m_error.clear();
    struct stat link_info {};
    if (::lstat(path.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            result.error = "cannot write " + path +
                           ": it is a symbolic link to a file that "
                           "does not exist";
            return result;
        }
        m_target = resolved;
        std::free(resolved);
    }
    struct stat old_info {};
    m_replacing = ::stat(m_target.c_str(), &old_info) == 0;
    m_old_mode = old_info.st_mode & 07777;
    if (m_replacing && existing == ExistingTarget::Keep) {
        result.kept = true;
        return result;
    }
    if (m_replacing) {
        if (const std::optional<std::string> reason = ReasonNotToReplace(m_target, replaceable)) {
            result.error = "not writing over " + path + ": " + *reason;
            return result;
        }
    }
    m_fd = CreateTemporary(m_target, m_temporary, m_slot);
    if (m_fd < 0) {
        result.error = "cannot create " + path + ": " + Describe(errno);
    }
    return result;
}

bool SafeOutputFile::Write(const uint8_t* data, std::size_t size)
{
    if (m_fd < 0) {
        return false;
    }
    int error_number = 0;
    return WriteAll(m_fd, data, size, error_number) || Fail(error_number);
}

FileWriteResult SafeOutputFile::Commit()
{
    FileWriteResult result;
    if (m_fd < 0) {
        result.error = m_error.empty() ? "cannot write " + m_path : m_error;
        return result;
    }
    if (m_replacing) {
        // The old image goes only once the new one is on the disk, so that a crash between
        // the two never leaves an empty file where a good image was.
        (void)::fchmod(m_fd, m_old_mode);
        if (::fsync(m_fd) != 0) {
            Fail(errno);
            result.error = m_error;
            return result;
        }
    }
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0) {
        Fail(errno);
        result.error = m_error;
        return result;
    }
    const int published = Publish(m_temporary, m_target, m_existing);
    if (published == EEXIST && m_existing == ExistingTarget::Keep) {
        ::unlink(m_temporary.c_str());
        Unregister();
        result.kept = true;
        return result;
    }
    if (published != 0) {
        Fail(published);
        result.error = m_error;
        return result;
    }
    // The temporary name is gone with the rename, so a signal in between removes nothing.
    Unregister();
    result.written = true;
    return result;
}

FileWriteResult
WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes, ExistingTarget existing)
{
    SafeOutputFile file;
    FileWriteResult result = file.Open(path, existing, Replaceable::Png);
    if (!file.IsOpen()) {
        return result;
    }
    if (!file.Write(bytes.data(), bytes.size())) {
        result.error = file.Error();
        return result;
    }
    return file.Commit();
}

std::optional<std::string> WriteStandardOutput(const uint8_t* data, std::size_t size)
{
    int error_number = 0;
    if (!WriteAll(STDOUT_FILENO, data, size, error_number)) {
        return "cannot write standard output: " + Describe(error_number);
    }
    return std::nullopt;
}

std::optional<std::string> WriteStandardOutput(const std::vector<uint8_t>& bytes)
{
    return WriteStandardOutput(bytes.data(), bytes.size());
}

void InstallTemporaryFileCleanup()
{
    for (const int signal_number : CleanupSignals) {
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndDie;
        sigemptyset(&action.sa_mask);
        action.sa_flags = static_cast<int>(SA_RESETHAND);
        sigaction(signal_number, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace rip2png
