#include <cerrno>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/dos.h"

namespace dos {

namespace {

constexpr int DefaultBufferBytes = 128;
constexpr int MaxBufferBytes = 65535;
constexpr uint8_t CtrlZ = 26;

enum class Mode { Closed, Input, Output };

} // namespace

struct TextFile::State {
    bool assigned = false;
    std::string name;
    bool linux_path = false; // name is a Linux path, not a DOS name
    Mode mode = Mode::Closed;
    int fd = -1;
    int buffer_bytes = DefaultBufferBytes;
    // Output: the bytes not yet written out. Input: the bytes read, with `position` the next.
    std::vector<uint8_t> buffer;
    std::size_t position = 0;
    // The open files of the run time that opened this one; null while the file is closed.
    std::set<State*>* open_files = nullptr;
};

namespace {

void CloseHandle(TextFile::State& state)
{
    if (state.fd >= 0) {
        ::close(state.fd);
    }
    state.fd = -1;
    state.mode = Mode::Closed;
    state.buffer.clear();
    state.position = 0;
    if (state.open_files != nullptr) {
        state.open_files->erase(&state);
        state.open_files = nullptr;
    }
}

bool ParentExists(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return true;
    }
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat info {};
    return stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int OpenError(int errno_value, const std::string& path, bool writing)
{
    if (errno_value == ENOENT && !ParentExists(path)) {
        return error::PathNotFound;
    }
    return DosErrorFromErrno(errno_value, writing);
}

} // namespace

TextFile::State& RunTime::AssignedState(TextFile& file)
{
    if (!file.state->assigned) {
        RunError(error::FileNotAssigned);
    }
    return *file.state;
}

void RunTime::FlushOutput(TextFile::State& state)
{
    std::size_t done = 0;
    while (done < state.buffer.size()) {
        const ssize_t written =
                ::write(state.fd, state.buffer.data() + done, state.buffer.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int failure = DosErrorFromErrno(errno, true);
            state.buffer.clear();
            RunError(failure);
        }
        if (written == 0 || static_cast<std::size_t>(written) < state.buffer.size() - done) {
            // The disk took fewer bytes than it was given: DOS calls that a full disk.
            state.buffer.clear();
            RunError(error::DiskWriteError);
        }
        done += static_cast<std::size_t>(written);
    }
    state.buffer.clear();
}

TextFile::State& RunTime::OutputState(TextFile& file)
{
    TextFile::State& state = *file.state;
    if (state.mode == Mode::Closed) {
        RunError(error::FileNotOpen);
    }
    if (state.mode != Mode::Output) {
        RunError(error::FileNotOpenForOutput);
    }
    return state;
}

TextFile::State& RunTime::InputState(TextFile& file)
{
    TextFile::State& state = *file.state;
    if (state.mode == Mode::Closed) {
        RunError(error::FileNotOpen);
    }
    if (state.mode != Mode::Input) {
        RunError(error::FileNotOpenForInput);
    }
    return state;
}

// Makes sure a byte is buffered if the file has one left; false at the end of the file.
bool RunTime::FillInput(TextFile::State& state)
{
    if (state.position < state.buffer.size()) {
        return true;
    }
    state.buffer.resize(static_cast<std::size_t>(state.buffer_bytes));
    state.position = 0;
    for (;;) {
        const ssize_t got = ::read(state.fd, state.buffer.data(), state.buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int failure = DosErrorFromErrno(errno, false);
            state.buffer.clear();
            RunError(failure);
        }
        state.buffer.resize(static_cast<std::size_t>(got));
        return got > 0;
    }
}

void RunTime::AppendOutput(TextFile::State& state, std::string_view text)
{
    for (char c : text) {
        state.buffer.push_back(static_cast<uint8_t>(c));
        if (static_cast<int>(state.buffer.size()) >= state.buffer_bytes) {
            FlushOutput(state);
        }
    }
}

void RunTime::Opened(TextFile::State& state)
{
    state.open_files = &m_open_files;
    m_open_files.insert(&state);
}

RunTime::~RunTime()
{
    const std::set<TextFile::State*> files = m_open_files;
    for (TextFile::State* state : files) {
        CloseHandle(*state);
    }
}

TextFile::TextFile()
    : state(std::make_unique<State>())
{}

TextFile::~TextFile()
{
    // An unclosed file keeps only what was already written out, as when a DOS program ends.
    CloseHandle(*state);
}

void RunTime::Assign(TextFile& file, std::string_view name)
{
    TextFile::State& state = *file.state;
    if (state.mode != Mode::Closed) {
        CloseHandle(state);
    }
    state.assigned = true;
    state.name = std::string(name);
    state.linux_path = false;
    state.buffer_bytes = DefaultBufferBytes;
}

void RunTime::AssignLinuxPath(TextFile& file, std::string_view path)
{
    Assign(file, path);
    file.state->linux_path = true;
}

void RunTime::SetTextBuf(TextFile& file, int size_bytes)
{
    TextFile::State& state = *file.state;
    if (size_bytes < 1) {
        size_bytes = 1;
    }
    if (size_bytes > MaxBufferBytes) {
        size_bytes = MaxBufferBytes;
    }
    if (state.mode == Mode::Output && static_cast<int>(state.buffer.size()) >= size_bytes) {
        FlushOutput(state);
    }
    state.buffer_bytes = size_bytes;
}

void RunTime::Rewrite(TextFile& file)
{
    TextFile::State& state = AssignedState(file);
    if (state.mode != Mode::Closed) {
        Close(file);
    }
    const std::string path = state.linux_path ? state.name : ResolvePath(state.name);
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            RunError(error::AccessDenied);
        }
        // DOS refuses a read-only file to every program; root's override of the mode bits has
        // no counterpart there.
        if ((info.st_mode & S_IWUSR) == 0) {
            RunError(error::AccessDenied);
        }
        if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode)) {
            RunError(error::AccessDenied);
        }
    }
    const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        // With O_CREAT a missing name can only mean a missing directory.
        const int failure = errno == ENOENT ? error::PathNotFound : OpenError(errno, path, true);
        RunError(failure);
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) {
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    state.fd = fd;
    state.mode = Mode::Output;
    state.buffer.clear();
    state.position = 0;
    Opened(state);
}

void RunTime::Reset(TextFile& file)
{
    TextFile::State& state = AssignedState(file);
    if (state.mode != Mode::Closed) {
        Close(file);
    }
    const std::string path = state.linux_path ? state.name : ResolvePath(state.name);
    // Non-blocking, so that a FIFO without a writer cannot hang the program; only regular files
    // are then kept.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        RunError(OpenError(errno, path, false));
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        RunError(error::AccessDenied);
    }
    state.fd = fd;
    state.mode = Mode::Input;
    state.buffer.clear();
    state.position = 0;
    Opened(state);
}

void RunTime::Close(TextFile& file)
{
    TextFile::State& state = *file.state;
    if (state.mode == Mode::Closed) {
        RunError(error::FileNotOpen);
    }
    if (state.mode == Mode::Output) {
        FlushOutput(state);
    }
    const int fd = state.fd;
    state.fd = -1;
    CloseHandle(state);
    if (::close(fd) != 0 && errno != EINTR) {
        RunError(DosErrorFromErrno(errno, true));
    }
}

void RunTime::Write(TextFile& file, std::string_view text)
{
    AppendOutput(OutputState(file), text);
}

void RunTime::Write(TextFile& file, char character)
{
    AppendOutput(OutputState(file), std::string_view(&character, 1));
}

void RunTime::Writeln(TextFile& file, std::string_view text)
{
    TextFile::State& state = OutputState(file);
    AppendOutput(state, text);
    AppendOutput(state, "\r\n");
}

uint8_t RunTime::Read(TextFile& file)
{
    TextFile::State& state = InputState(file);
    if (!FillInput(state)) {
        return CtrlZ; // and the file stays at its end
    }
    return state.buffer[state.position++];
}

bool RunTime::Eof(TextFile& file)
{
    TextFile::State& state = InputState(file);
    if (!FillInput(state)) {
        return true;
    }
    return state.buffer[state.position] == CtrlZ;
}

int RunTime::IOResult()
{
    // The check is always on: a failed operation has already ended the program.
    return 0;
}

} // namespace dos
