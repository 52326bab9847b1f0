/*
 * Holds the program's arguments and derives the data directory from the first of them, the
 * program's own path. SetCommandLine must come first; until then the count is 0 and the strings
 * are empty.
 */
#include <climits>

#include <unistd.h>

#include "dos/dos.h"

namespace dos {

namespace {

// Parameters are short strings.
constexpr std::size_t ShortStringMax = 255;

} // namespace

void RunTime::SetCommandLine(std::vector<std::string> arguments)
{
    m_arguments = std::move(arguments);
}

int RunTime::ParamCount() const
{
    const auto count = static_cast<int>(m_arguments.size());
    // The program's path is not counted: three stored arguments give 2.
    return count > 0 ? count - 1 : 0;
}

std::string RunTime::ParamStr(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_arguments.size())) {
        return {};
    }
    return m_arguments[static_cast<std::size_t>(index)].substr(0, ShortStringMax);
}

std::string RunningProgramPath()
{
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    // readlink writes no terminating zero, so the length it returns sets the string's end.
    return std::string(path, static_cast<std::size_t>(length));
}

std::string RunTime::InstalledDataDirectory() const
{
    const std::string program = ParamStr(0);
    const std::size_t cut = program.find_last_of("\\/");
    if (cut == std::string::npos) {
        return {};
    }
    // Keeps the separator: "/opt/bin/show" contributes "/opt/bin/".
    return program.substr(0, cut + 1) + "..\\share\\ripshow\\";
}

} // namespace dos
