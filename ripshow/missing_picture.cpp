/*
 * Chooses one of three outcomes from the form of the argument: a word that begins with "--" gets a
 * reminder about the order, an argument with a folder or without a name gets nothing, and a bare
 * name gets the folders it was looked for in, tidied by LinuxFolder.
 */
#include "missing_picture.h"

#include <filesystem>

#include "startup.h"

namespace ripshow {

namespace {

// A folder as the viewer searched it, written as a Linux path: "/" for "\", "." and ".."
// resolved, no separator at the end.
std::string LinuxFolder(std::string folder)
{
    for (char& c : folder) {
        c = c == '\\' ? '/' : c;
    }
    std::string normal = std::filesystem::path(folder).lexically_normal().string();
    // The size test keeps the root: "/" stays as it is, while "/opt/rip/" loses its last
    // separator.
    while (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

} // namespace

std::optional<std::string> MissingPictureHint(const std::string& argument,
                                              const std::string& program_dir,
                                              const std::string& installed_data_dir)
{
    if (argument.rfind("--", 0) == 0) {
        return "options go after the picture name: ripshow demo --baud 9600";
    }
    PathParts parts = SplitPath(argument);
    if (!parts.dir.empty() || parts.name.empty()) {
        return std::nullopt;
    }
    // "demo" is therefore reported as DEMO.RIP.
    if (parts.ext.empty()) {
        parts.ext = "RIP";
    }
    std::string line = "looked for " + UpperCase(parts.name + "." + parts.ext) +
                       ", in any case, in " + LinuxFolder(program_dir + "RIP");
    if (!installed_data_dir.empty()) {
        line += " and " + LinuxFolder(installed_data_dir + "RIP");
    }
    return line;
}

} // namespace ripshow
