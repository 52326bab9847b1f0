#include <climits>

#include <unistd.h>

#include "dos/dos.h"
#include "run_time_state.h"

namespace dos {

namespace {

// Parameters are short strings.
constexpr std::size_t ShortStringMax = 255;

std::vector<std::string>& Arguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}

} // namespace

namespace detail {

void ResetCommandLine()
{
    Arguments().clear();
}

} // namespace detail

void SetCommandLine(std::vector<std::string> arguments)
{
    Arguments() = std::move(arguments);
}

int ParamCount()
{
    const auto count = static_cast<int>(Arguments().size());
    return count > 0 ? count - 1 : 0;
}

std::string ParamStr(int index)
{
    const auto& arguments = Arguments();
    if (index < 0 || index >= static_cast<int>(arguments.size())) {
        return {};
    }
    return arguments[static_cast<std::size_t>(index)].substr(0, ShortStringMax);
}

std::string RunningProgramPath()
{
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    return std::string(path, static_cast<std::size_t>(length));
}

std::string InstalledDataDirectory()
{
    const std::string program = ParamStr(0);
    const std::size_t cut = program.find_last_of("\\/");
    if (cut == std::string::npos) {
        return {};
    }
    return program.substr(0, cut + 1) + "..\\share\\ripshow\\";
}

} // namespace dos
