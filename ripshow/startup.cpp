/*
 * Takes a run from its command line to a picture file open in EGA graphics, and back to text at
 * the end. OpenPicture tests the adapter, builds the file name from the first argument and then
 * calls OpenPictureFile and OpenGraphics; Finish closes what they opened once a key is pressed.
 * The functions share state only through the Viewer they are handed. Fail writes its line and
 * halts with an exit code, so OpenPicture has no result for its caller to test.
 */
#include "startup.h"

#include <memory>

#include "builtin_fonts.h"
#include "clipboard.h"
#include "font_files.h"
#include "platform.h"
#include "viewer.h"

namespace ripshow {

namespace {

constexpr std::size_t ShortStringLength = 255;
constexpr uint16_t AttributeVolumeLabel = 0x08;
constexpr uint16_t AttributeDirectory = 0x10;

// A longer text is cut, not refused: of 300 characters the first 255 stay.
std::string ShortString(std::string text)
{
    if (text.size() > ShortStringLength) {
        text.resize(ShortStringLength);
    }
    return text;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Code after a call can rely on the condition tested before it, since Halt does not come back.
[[noreturn]] void Fail(Viewer& viewer, std::string_view line, int exit_code)
{
    viewer.console.Writeln(line);
    dos::RunTime::Halt(exit_code);
}

} // namespace

// The index is not always the EGA colour number: entry 6 holds 20, which is brown, and entries 8
// to 15 hold the bright colours 56 to 63.
const graph::PaletteType DefaultPalette{
        16, {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}
};

PathParts SplitPath(std::string_view path)
{
    const int length = static_cast<int>(path.size());
    int dot = -1;
    int separator = -1;
    // Scanning from the end makes the first dot and the first separator met the last ones in the
    // path.
    for (int i = length - 1; i >= 0 && (dot < 0 || separator < 0); --i) {
        const char c = path[static_cast<std::size_t>(i)];
        if (c == '.' && dot < 0) {
            dot = i;
        } else if (IsSeparator(c) && separator < 0) {
            separator = i;
        }
    }
    // A dot before the last separator belongs to a folder: "./demo" has its dot at 0 and its
    // separator at 1, so it has no extension.
    const bool has_extension = dot >= 0 && dot > separator;
    const int name_end = has_extension ? dot : length;
    PathParts parts;
    // Without a separator the index is -1, which gives an empty dir and a name that starts at 0.
    parts.dir = std::string(path.substr(0, static_cast<std::size_t>(separator + 1)));
    parts.name = std::string(path.substr(static_cast<std::size_t>(separator + 1),
                                         static_cast<std::size_t>(name_end - separator - 1)));
    if (has_extension) {
        // A name ending in a dot gives an empty extension, which OpenPicture then treats as none.
        parts.ext = std::string(path.substr(static_cast<std::size_t>(dot + 1), 3));
    }
    return parts;
}

std::string UpperCase(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

bool FileExists(std::string_view name)
{
    if (name.empty()) {
        return false;
    }
    (void)dos::RunTime::IOResult();
    // Drops a result left by earlier file work, so the test below concerns this name alone.
    const std::optional<uint16_t> attributes = dos::RunTime::GetFileAttributes(name);
    if (!attributes || dos::RunTime::IOResult() != 0) {
        return false;
    }
    return (*attributes & (AttributeDirectory | AttributeVolumeLabel)) == 0;
}

bool HasEgaOrBetter(Viewer& viewer)
{
    pc::Registers regs;
    // Video BIOS function 12h with BL = 10h asks for EGA information.
    regs.ax = 0x1200;
    regs.bx = 0x0010;
    viewer.run_time.Intr(0x10, regs);
    if (viewer.ega_information_override) {
        regs.SetBl(*viewer.ega_information_override);
    }
    // A BIOS without this call leaves BL at 10h, and BL = 0 means only 64 KB, so both are refused.
    return regs.Bl() != 0x10 && regs.Bl() != 0x00;
}

void SetVideoMode(Viewer& viewer, uint8_t mode)
{
    pc::Registers regs;
    regs.ax = mode;
    viewer.run_time.Intr(0x10, regs);
}

void ResetPalette(Viewer& viewer)
{
    viewer.graphics.SetAllPalette(DefaultPalette);
}

void OpenPictureFile(Viewer& viewer, const std::string& name, PictureNameKind kind)
{
    dos::TextFile& file = viewer.picture_file;
    dos::RunTime& run_time = viewer.run_time;
    if (kind == PictureNameKind::Linux) {
        run_time.AssignLinuxPath(file, name);
    } else {
        run_time.Assign(file, name);
    }
    // Pascal text files need this order: Assign selects the built-in buffer again, and a buffer
    // must not change once the file is open.
    run_time.SetTextBuf(file, PictureBufferBytes);
    run_time.Reset(file);
}

void OpenGraphics(Viewer& viewer,
                  const std::string& font_dir,
                  const std::shared_ptr<const FontFiles>& fonts)
{
    graph::Graph& graphics = viewer.graphics;
    const void* linked_driver = viewer.driver_override != nullptr ? viewer.driver_override
                                                                  : graph::Graph::EgaVgaDriver();
    if (graphics.RegisterBGIdriver(linked_driver) < 0) {
        Fail(viewer, "Error: Graphic Driver not Registered.", ExitDriverNotRegistered);
    }
    // Drivers and fonts have to be registered before InitGraph.
    for (std::size_t i = FirstInstalledFont; i < StrokedFontNames.size(); ++i) {
        (void)graphics.InstallUserFont(StrokedFontNames[i]);
    }
    if (fonts) {
        graphics.SetFontSource(FontSourceOf(fonts));
        graphics.SetFontCache(fonts->cache);
    } else if (font_dir.empty()) {
        graphics.SetFontSource(BuiltInFonts());
    } else {
        // An installed copy keeps its fonts in its data folder, looked in after font_dir.
        const std::string installed = viewer.run_time.InstalledDataDirectory();
        graphics.SetFontFolders(installed.empty()
                                        ? std::vector<std::string>{}
                                        : std::vector<std::string>{installed + "FONTS\\"});
    }
    int driver = graph::EGA;
    int mode = graph::EGAHi;
    graphics.InitGraph(driver, mode, font_dir);
    SetVideoMode(viewer, 0x10);
    // The palette comes last because a BIOS mode set reloads the palette registers.
    ResetPalette(viewer);
}

void OpenPicture(Viewer& viewer)
{
    // Tested before the arguments, so a run lacking both EGA and a file name ends with 251, not
    // 253.
    if (!HasEgaOrBetter(viewer)) {
        Fail(viewer, "Unable to detect EGA or better graphics.", ExitNoEga);
    }
    viewer.clipboard.ClipboardHeld = false;
    std::string& PictureName = viewer.PictureName;
    const dos::RunTime& run_time = viewer.run_time;
    const std::string program_dir = SplitPath(ShortString(run_time.ParamStr(0))).dir;
    if (run_time.ParamCount() < 1) {
        Fail(viewer, "Error: No filename specified on the Command Line.", ExitNoFilename);
    }
    PictureName = ShortString(run_time.ParamStr(1));
    PathParts parts = SplitPath(PictureName);
    if (parts.ext.empty()) {
        parts.ext = "RIP";
    }
    const bool default_dir = parts.dir.empty();
    if (default_dir) {
        parts.dir = program_dir + "RIP\\";
    }
    // Reached by an argument such as "ART\" or ".RIP".
    if (parts.name.empty()) {
        Fail(viewer, "Error: Invalid filename specified on the Command Line.", ExitInvalidFilename);
    }
    // With the program in C:\SHOW\, the argument "demo" becomes C:\SHOW\RIP\DEMO.RIP.
    PictureName = ShortString(UpperCase(parts.dir + parts.name + "." + parts.ext));
    if (!FileExists(PictureName)) {
        // An installed copy keeps its pictures in its data directory; a bare name is looked for
        // there too before the name formed above is reported missing.
        const std::string installed = run_time.InstalledDataDirectory();
        const std::string in_data_dir =
                ShortString(UpperCase(installed + "RIP\\" + parts.name + "." + parts.ext));
        // The order of the tests matters: with no installed directory, in_data_dir is only a
        // relative name and is not tried.
        if (!default_dir || installed.empty() || !FileExists(in_data_dir)) {
            Fail(viewer, "Error: " + PictureName + " does not exist.", ExitFileMissing);
        }
        PictureName = in_data_dir;
    }
    OpenPictureFile(viewer, PictureName);
    // Graphics start after the file is found, so the error lines above appear on the text screen.
    OpenGraphics(viewer, program_dir + "FONTS");
}

void Finish(Viewer& viewer)
{
    console::Console& console = viewer.console;
    viewer.run_time.Close(viewer.picture_file);
    (void)console.ReadKey();
    // Arrow and function keys give ReadKey two codes; reading on keeps the second from being left
    // behind.
    while (console.KeyPressed()) {
        (void)console.ReadKey();
    }
    viewer.graphics.CloseGraph();
    ReleaseClipboard(viewer);
    console.Writeln(std::string(65, ' '));
    console.Writeln(std::string(32, ' '));
}

} // namespace ripshow
