/*
 * Finds where the stroked fonts are for a given program path and words a warning about those that
 * cannot be loaded. Both public functions build the same candidate folders from the program's own
 * folder, as DOS-style paths that go through dos::ResolvePath before the file system sees them.
 * One settles on a single folder by checking only that it exists, while the other tries to load
 * each font from each place in turn, so a change to the folder names has to be made in both.
 */
#include "fonts.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "graph/stroked_font.h"
#include "ripshow/startup.h"

namespace rip2png {

namespace {

std::string Shown(const std::string& dos_folder)
{
    // The normalising works on the text alone, so a folder that does not exist can still be named;
    // "/opt/bin/../share" becomes "/opt/share".
    std::string path = dos::ResolvePath(dos_folder);
    return std::filesystem::path(path).lexically_normal().string();
}

std::string ProgramDir(const std::string& program_path)
{
    const std::size_t cut = program_path.find_last_of('/');
    // The slash is kept so that names can be appended directly: "/usr/bin/rip2png" gives
    // "/usr/bin/". A path without a slash gives an empty string, which callers take as having no
    // installed copy to look for.
    return cut == std::string::npos ? "" : program_path.substr(0, cut + 1);
}

} // namespace

std::string FontFolder(const std::string& program_path)
{
    const std::string program_dir = ProgramDir(program_path);
    const std::string beside = program_dir + "FONTS";
    std::error_code error;
    // The error_code overload keeps a failed lookup from throwing; it then counts as no folder.
    if (program_dir.empty() || std::filesystem::is_directory(dos::ResolvePath(beside), error)) {
        return beside;
    }
    return program_dir + "..\\share\\ripshow\\FONTS";
}

std::optional<std::string> MissingFontsWarning(const std::string& program_path)
{
    const std::string program_dir = ProgramDir(program_path);
    // The same folders, in the same form, as the viewer and the graphics library use.
    const std::string beside = program_dir + "FONTS\\";
    const std::string installed =
            program_dir.empty() ? std::string() : program_dir + "..\\share\\ripshow\\FONTS\\";
    std::vector<std::string> folders{beside};
    if (!installed.empty()) {
        folders.push_back(installed);
    }
    // The empty entry leaves a bare file name, which stands for the current folder and is tried
    // last.
    folders.emplace_back();

    std::vector<std::string> missing;
    for (const std::string_view name : ripshow::StrokedFontNames) {
        bool found = false;
        for (const std::string& folder : folders) {
            // A font counts as found only when it loads, so a damaged file is reported like an
            // absent one.
            if (graph::StrokedFont::Load(dos::ResolvePath(folder + std::string(name) + ".CHR"))) {
                found = true;
                break;
            }
        }
        if (!found) {
            missing.push_back(std::string(name) + ".CHR");
        }
    }
    if (missing.empty()) {
        return std::nullopt;
    }
    std::string list;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        list += (i == 0 ? "" : ", ") + missing[i];
    }
    std::string places = Shown(beside);
    if (!installed.empty()) {
        places += ", " + Shown(installed);
    }
    // When every font is missing the list of names is dropped for one general message.
    if (missing.size() == ripshow::StrokedFontNames.size()) {
        return "warning: no stroked font (*.CHR) was found in " + places +
               " or the current folder; all text is drawn in the 8 x 8 bitmap font";
    }
    return "warning: the stroked font" + std::string(missing.size() == 1 ? " " : "s ") + list +
           (missing.size() == 1 ? " was" : " were") + " not found in " + places +
           " or the current folder; text in " + (missing.size() == 1 ? "it" : "them") +
           " is drawn in the 8 x 8 bitmap font";
}

} // namespace rip2png
