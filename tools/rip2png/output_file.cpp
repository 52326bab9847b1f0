#include "output_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <semaphore>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <strings.h>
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
// Set by the first cleanup handler: no temporary file is created from then on.
std::atomic<bool> g_ending{false};
// The threads between publishing a slot and the end of the open() that creates its file. They
// have the cleanup signals blocked, so a handler (running in another thread) can wait for them
// to finish before it removes the files: a file created while the handler walked the table
// would outlive the process.
std::atomic<int> g_creating{0};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handlers read the flag");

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
    g_ending.store(true);
    while (g_creating.load() != 0) {
        // A creating thread cannot be this one, and its open() ends on its own.
    }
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

// Once a handler is removing the files and ending the process, a thread whose file went with
// them waits for the end instead of reporting a failure that would be printed as it dies.
void AwaitTheEndIfEnding()
{
    while (g_ending.load()) {
        ::pause();
    }
}

sigset_t CleanupSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : CleanupSignals) {
        sigaddset(&set, signal_number);
    }
    return set;
}

bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const std::size_t length = std::strlen(suffix);
    return text.size() >= length &&
           strncasecmp(text.c_str() + text.size() - length, suffix, length) == 0;
}

// The longest part of a target's name that a temporary file's name holds.
constexpr std::size_t NameBytesInTemporary = 64;

// The process ID in name when name is exactly a temporary file's name as TemporaryPrefix and
// CreateTemporary form it, ".NAME.PID-N.tmp", for a NAME that SafeOutputFile writes (an image
// name, or the first 64 bytes of a longer one); else 0.
long TemporaryFileProcess(const std::string& name)
{
    const std::string suffix = ".tmp";
    if (name.size() < 1 + suffix.size() || name[0] != '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return 0;
    }
    const std::string body = name.substr(1, name.size() - 1 - suffix.size()); // NAME.PID-N
    const std::size_t dash = body.find_last_of('-');
    if (dash == std::string::npos) {
        return 0;
    }
    const std::string counter = body.substr(dash + 1);
    const std::size_t dot = body.find_last_of('.', dash);
    if (dot == std::string::npos || dot == 0) {
        return 0;
    }
    const std::string pid = body.substr(dot + 1, dash - dot - 1);
    const std::string target = body.substr(0, dot);
    const auto digits = [](const std::string& text) {
        return !text.empty() && text.size() <= 10 &&
               text.find_first_not_of("0123456789") == std::string::npos && text[0] != '0';
    };
    if (!digits(pid) || !(counter == "0" || digits(counter)) ||
        target.size() > NameBytesInTemporary) {
        return 0;
    }
    const bool image_name = EndsWithNoCase(target, ".png") || EndsWithNoCase(target, ".gif") ||
                            EndsWithNoCase(target, ".apng");
    if (target.size() < NameBytesInTemporary && !image_name) {
        return 0;
    }
    const long process = std::strtol(pid.c_str(), nullptr, 10);
    return process > 0 && process <= 0x7FFFFFFF ? process : 0;
}

// The start of the names of the temporary files that process_id makes for target.
std::string TemporaryPrefix(const std::string& target, int process_id)
{
    const std::string folder = FolderOf(target);
    // At most 64 bytes of the target's name, so that a name near the longest a folder takes
    // still leaves room for the rest.
    return (folder == "/" ? "/" : folder + "/") + "." +
           NameOf(target).substr(0, NameBytesInTemporary) + "." + std::to_string(process_id) + "-";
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
    // From the slot's publication to the end of the open() no cleanup handler runs in this
    // thread, and one in another thread waits for this one.
    const sigset_t cleanup = CleanupSignalSet();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &cleanup, &previous);
    g_creating.fetch_add(1);
    if (g_ending.load()) {
        g_creating.fetch_sub(1);
        AwaitTheEndIfEnding();
    }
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
    g_creating.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0) {
        ReleaseSlot(*slot);
        slot = nullptr;
    }
    errno = error_number;
    return fd;
}

bool IsEmptyFile(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

// Renames temporary over target, or to target only while no file of more than zero bytes has
// that name when it is to be kept. Returns 0, EEXIST for a kept target, or the errno of the
// failure.
int Publish(const std::string& temporary, const std::string& target, ExistingTarget existing)
{
    if (existing == ExistingTarget::Replace) {
        return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
    }
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno == EEXIST && IsEmptyFile(target)) {
        return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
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
    if (::lstat(target.c_str(), &info) == 0 && !IsEmptyFile(target)) {
        return EEXIST;
    }
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

} // namespace

ExistingFile
ExamineTarget(const std::string& path, ExistingTarget existing, Replaceable replaceable)
{
    ExistingFile file;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return file; // nothing there to lose; making the file will say what is wrong
    }
    file.exists = true;
    struct stat target {};
    if (existing == ExistingTarget::Keep && ::stat(path.c_str(), &target) == 0 &&
        S_ISREG(target.st_mode) && target.st_size > 0) {
        file.keep = true;
        return file;
    }
    // An empty file has nothing in it to lose, and is replaced under Keep too.
    file.refusal = ReasonNotToReplace(path, replaceable);
    return file;
}

std::string TemporaryFolderFor(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            const std::string folder = FolderOf(resolved);
            std::free(resolved);
            return folder;
        }
    }
    return FolderOf(path);
}

int RemoveStaleTemporaries(const std::string& folder)
{
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return 0;
    }
    const int folder_fd = ::dirfd(listing);
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const long process = TemporaryFileProcess(name);
        if (process == 0 || process == static_cast<long>(getpid())) {
            continue;
        }
        // A process of another user (EPERM) is running too.
        if (::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH) {
            continue;
        }
        struct stat info {};
        if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
            continue;
        }
        if (::unlinkat(folder_fd, name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    ::closedir(listing);
    return removed;
}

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
    AwaitTheEndIfEnding();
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
    const ExistingFile there = ExamineTarget(path, existing, replaceable);
    if (there.keep) {
        result.kept = true;
        return result;
    }
    if (there.refusal) {
        result.error = "not writing over " + path + ": " + *there.refusal;
        return result;
    }
    struct stat link_info {};
    if (::lstat(path.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            result.error = "cannot write " + path + ": " + Describe(errno);
            return result;
        }
        m_target = resolved;
        std::free(resolved);
    }
    struct stat old_info {};
    m_replacing = ::stat(m_target.c_str(), &old_info) == 0;
    m_old_mode = old_info.st_mode & 07777;
    m_old_owner = old_info.st_uid;
    m_old_group = old_info.st_gid;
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
        // The new file takes the old one's owner and group where this process may give them
        // (root may; a user may keep a group of theirs), before its mode, since a change of
        // owner clears set-ID bits. Those are never copied: an image is not a program.
        struct stat new_info {};
        if (::fstat(m_fd, &new_info) == 0 &&
            (new_info.st_uid != m_old_owner || new_info.st_gid != m_old_group) &&
            ::fchown(m_fd, m_old_owner, m_old_group) != 0) {
            (void)::fchown(m_fd, static_cast<uid_t>(-1), m_old_group);
        }
        (void)::fchmod(m_fd, m_old_mode & ~static_cast<unsigned>(S_ISUID | S_ISGID));
        // The old image goes only once the new one is on the disk, so that a crash between
        // the two never leaves an empty file where a good image was.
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
