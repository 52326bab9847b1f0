/*
 * Maps DOS names onto a case-sensitive file system and reads file attributes through the result.
 * ResolvePath builds the path one component at a time, keeping an exact name where it exists and
 * otherwise asking FolderNames for a spelling that differs only in ASCII case.
 */
#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

#include "dos/dos.h"

namespace dos {

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    // lstat does not follow links, so a link whose target is missing still counts as present.
    return lstat(path.c_str(), &info) == 0;
}

} // namespace

FolderNames::FolderNames(const std::string& folder)
{
    // A folder that cannot be opened leaves the list empty, so Find then matches nothing.
    if (DIR* dir = opendir(folder.empty() ? "." : folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            m_names.emplace_back(entry->d_name);
        }
        closedir(dir);
    }
    // Find's binary search needs this order, which also settles ties: with README and Readme
    // present, "readme" gives README.
    std::sort(m_names.begin(), m_names.end());
}

std::optional<std::string> FolderNames::Find(std::string_view name) const
{
    if (std::binary_search(m_names.begin(), m_names.end(), name)) {
        return std::string(name);
    }
    for (const std::string& entry : m_names) {
        if (SameIgnoringCase(entry, name)) {
            return entry;
        }
    }
    return std::nullopt;
}

std::string ResolvePath(std::string_view dos_name)
{
    // The DOS call sees the name up to its first zero byte.
    dos_name = dos_name.substr(0, dos_name.find('\0'));
    std::string path;
    std::size_t at = 0;
    if (!dos_name.empty() && IsSeparator(dos_name[0])) {
        path.push_back('/');
    }
    bool looking = true; // once a component is missing, nothing below it can be found
    while (at < dos_name.size()) {
        while (at < dos_name.size() && IsSeparator(dos_name[at])) {
            ++at;
        }
        std::size_t end = at;
        while (end < dos_name.size() && !IsSeparator(dos_name[end])) {
            ++end;
        }
        // Only separators were left. Runs of them collapse, so "a\\b\" becomes "a/b/".
        if (end == at) {
            break;
        }
        const std::string_view component = dos_name.substr(at, end - at);
        const bool more = end < dos_name.size();
        std::string chosen(component);
        if (looking && component != "." && component != "..") {
            std::string candidate = path;
            candidate.append(chosen);
            if (!Exists(candidate)) {
                std::string directory = path;
                // The root keeps its slash, since stripping it would leave an empty name, which
                // FolderNames reads as the current folder.
                if (directory.size() > 1 && directory.back() == '/') {
                    directory.pop_back();
                }
                if (auto match = FolderNames(directory).Find(component)) {
                    chosen = *match;
                } else {
                    // The missing component and those after it stay as typed, so Rewrite can
                    // create a file under the given name.
                    looking = false;
                }
            }
        }
        path += chosen;
        if (more) {
            path += '/';
        }
        at = end;
    }
    return path;
}

std::optional<uint16_t> RunTime::GetFileAttributes(std::string_view name)
{
    const std::string path = ResolvePath(name);
    if (path.empty()) {
        return std::nullopt;
    }
    struct stat info {};
    // Unlike Exists, this follows links, so a link to a directory reports 0x10.
    if (stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        return uint16_t{0x10};
    }
    if (!S_ISREG(info.st_mode)) {
        return uint16_t{0x00};
    }
    uint16_t attributes = 0x20; // archive
    if ((info.st_mode & S_IWUSR) == 0) {
        attributes |= 0x01; // read-only
    }
    return attributes;
}

} // namespace dos
