/*
 * Reads a picture whole into memory, from a named file or standard input, and refuses more than
 * MaxInputBytes. Sizes are tested twice: from the file's status before reading, and again in
 * ReadToEnd while the bytes arrive. OpenClosedStandardStreams has to run before other files are
 * opened, and its result tells ReadStandardInput whether descriptor 0 was really given by the
 * caller.
 */
#include "streams.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rip2png {

namespace {

std::string TooLarge()
{
    return "it is larger than " + std::to_string(MaxInputBytes >> 20) +
           " MB, the most rip2png reads of a picture";
}

// Reads fd to its end, failing past MaxInputBytes.
std::optional<std::vector<uint8_t>> ReadToEnd(int fd, std::string& error)
{
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        // A signal that interrupts the read before any byte arrives is not a failure.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0) {
            return bytes;
        }
        // A pipe has no size to test beforehand and a file may grow while it is read, so the limit
        // is applied here too. Exactly MaxInputBytes still passes.
        if (bytes.size() + static_cast<std::size_t>(got) > MaxInputBytes) {
            error = TooLarge();
            return std::nullopt;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

// Why a file of this kind is not read as a picture; nothing for a regular file or a pipe.
std::optional<std::string> RefusedKind(const struct stat& info)
{
    if (S_ISDIR(info.st_mode)) {
        return "it is a folder";
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return "it is a device";
    }
    if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > MaxInputBytes) {
        return TooLarge();
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<uint8_t>> ReadInputFile(const std::string& path, std::string& error)
{
    struct stat info {};
    // Looked at before opening, since merely opening a device can have an effect on it.
    if (::stat(path.c_str(), &info) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (const std::optional<std::string> refused = RefusedKind(info)) {
        error = *refused;
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    // The name may have been given to something else between the look and the open.
    struct stat opened {};
    std::optional<std::vector<uint8_t>> bytes;
    if (::fstat(fd, &opened) != 0) {
        error = std::strerror(errno);
    } else if (const std::optional<std::string> refused = RefusedKind(opened)) {
        error = *refused;
    } else {
        bytes = ReadToEnd(fd, error);
    }
    ::close(fd);
    return bytes;
}

std::optional<std::vector<uint8_t>> ReadStandardInput(const StandardStreams& streams,
                                                      std::string& error)
{
    // Tested first, because descriptor 0 may now be /dev/null, which would pass for an empty
    // picture.
    if (streams.input_closed) {
        error = "it is closed";
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    // Devices are not refused here, unlike in RefusedKind, so a terminal can serve as standard
    // input.
    if (S_ISDIR(info.st_mode)) {
        error = "it is a folder";
        return std::nullopt;
    }
    if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > MaxInputBytes) {
        error = TooLarge();
        return std::nullopt;
    }
    return ReadToEnd(STDIN_FILENO, error);
}

// A file opened while one of descriptors 0 to 2 is free would take its number, and messages or
// image bytes meant for the stream would land in that file.
StandardStreams OpenClosedStandardStreams()
{
    StandardStreams streams;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // open takes the lowest free number, which is fd since the ones below it are open.
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // The numbers differ when a lower descriptor could not be filled; the copy then puts
        // /dev/null where it belongs.
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
        if (fd == STDIN_FILENO) {
            streams.input_closed = true;
        } else if (fd == STDOUT_FILENO) {
            streams.output_closed = true;
        }
    }
    return streams;
}

} // namespace rip2png
