#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "graph/graph.h"

// The viewer's frame: the adapter test, the file name with its default directory and
// extension, opening the picture, entering graphics, and the key wait and shutdown.
namespace ripshow {

inline constexpr int ExitNoEga = 251;
inline constexpr int ExitInvalidFilename = 252;
inline constexpr int ExitNoFilename = 253;
inline constexpr int ExitDriverNotRegistered = 254;
inline constexpr int ExitFileMissing = 255;
// The size of the picture file's text buffer.
inline constexpr int PictureBufferBytes = 4095;

struct Viewer;

// The stroked fonts the viewer draws with: the graphics library's own four (fonts 1 to 4), then
// the six that OpenGraphics installs (fonts 5 to 10).
inline constexpr std::array<std::string_view, 10> StrokedFontNames{
        "TRIP", "LITT", "SANS", "GOTH", "SCRI", "SIMP", "TSCR", "LCOM", "EURO", "BOLD"};
inline constexpr std::size_t FirstInstalledFont = 4;

struct FontFiles;

// The palette that mode 10h shows: 0, 1, 2, 3, 4, 5, 20, 7, 56 to 63.
extern const graph::PaletteType DefaultPalette;

struct PathParts {
    std::string dir;
    std::string name;
    std::string ext;
};

// Splits a path at its last separator ("\" or "/") and its last dot after it; the extension
// keeps at most three characters. A drive prefix without a separator stays in the name.
PathParts SplitPath(std::string_view path);
// Letters a to z become A to Z; every other byte stays.
std::string UpperCase(std::string_view text);
// True for an existing file that is neither a directory nor a volume label.
bool FileExists(std::string_view name);
// True when the video BIOS reports an EGA-class adapter with more than 64 KB.
bool HasEgaOrBetter(Viewer& viewer);
// Interrupt 10h, AH = 00h.
void SetVideoMode(Viewer& viewer, uint8_t mode);
// Loads DefaultPalette into the palette registers.
void ResetPalette(Viewer& viewer);

// Returns when the picture file is open and graphics are ready; every failure ends the program
// with its line and exit code.
void OpenPicture(Viewer& viewer);
// Closes the file, waits for a key, leaves graphics, releases the clipboard and writes the two
// closing lines.
void Finish(Viewer& viewer);

// How the name of the picture file is to be read.
enum class PictureNameKind {
    Dos,   // a DOS name: "\" and "/" separate folders, found without regard to case
    Linux, // a Linux path, taken as it is
};
// Opens name as the run's picture file with its 4095-byte buffer.
void OpenPictureFile(Viewer& viewer,
                     const std::string& name,
                     PictureNameKind kind = PictureNameKind::Dos);
// Registers the driver and the user fonts, enters graphics with the fonts looked for in
// font_dir (then in an installed copy's data folder), and loads the default palette. An empty
// font_dir reads the copy of the fonts built into the library. Fonts read by ReadFontFiles, when
// given, are used in place of font_dir.
void OpenGraphics(Viewer& viewer,
                  const std::string& font_dir,
                  const std::shared_ptr<const FontFiles>& fonts = nullptr);

} // namespace ripshow
