#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The RIPscrip renderer for other programs: a picture's bytes in, the 640 x 350 screen it draws
// out. It never writes to standard output or standard error and never ends the process; each
// call draws on a machine of its own.
namespace ripshow {

// Which command table draws the picture.
enum class CommandSet {
    Viewer,   // the viewer's own level-0 set with the level-1 commands K, C and P
    Complete, // every drawing command of RIPscrip 1.54
};

inline constexpr int RenderWidth = 640;
inline constexpr int RenderHeight = 350;

// One palette entry in 8-bit red, green and blue.
struct Rgb8 {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// The screen at one moment of paced playback.
struct RenderFrame {
    uint64_t number = 0;             // frame k is taken at k periods of the modem's time
    uint64_t time_us = 0;            // k periods, in microseconds
    std::span<const uint8_t> pixels; // 640 x 350 palette indexes, row by row
    std::array<Rgb8, 16> palette{};
};

// The work budget of a picture, in units: one for each byte read from the picture or from a
// scene it plays, and one for each pixel the drawing writes or tests (graph::Graph::PixelWork).
// The work never depends on the machine or the time taken. The default is 100 times the
// largest work of the test corpus (set1-184.rip, 2,775,361 units in the viewer's set; 2,746,658 for
// set1-holly.rip in the complete set), rounded up.
inline constexpr uint64_t DefaultMaxWork = 280'000'000;

// Stroked fonts read once for many pictures, by ReadFontFiles.
struct FontFiles;

// Choices that change what is drawn, shared by ripshow, rip2png, the tests and other programs.
struct RenderOptions {
    CommandSet command_set = CommandSet::Viewer;
    // Extra folder searched for icons after the picture's own folder; empty for none.
    std::string icon_dir;
    // The picture's own folder, searched first for icons and scenes by Render; empty for none.
    // (The viewer and RenderPicture take it from the picture's path.)
    std::string picture_dir;
    // Folder of the stroked fonts (NAME.CHR files); empty for the copy built into the library.
    std::string font_dir;
    // Fonts read once by ReadFontFiles, for a batch of pictures; when set, used in place of
    // font_dir.
    std::shared_ptr<const FontFiles> fonts;
    // Paced playback: with a baud above 0 and an on_frame, the picture is read as it came over a
    // modem of that speed (10 bits a byte), and on_frame is called with the screen at every
    // frame_period_us of that time; it returns false to have the rest drawn at once.
    long baud = 0;
    uint64_t frame_period_us = 20'000;
    std::function<bool(const RenderFrame&)> on_frame;
    // Once a picture's work passes this many units, every later command is ignored: the
    // picture shows what was drawn until then, and a warning says so. At least 1.
    uint64_t max_work = DefaultMaxWork;
};

// What a picture drew.
struct Rendering {
    std::vector<uint8_t> pixels;       // 640 x 350 palette indexes, row by row
    std::array<Rgb8, 16> palette{};    // the colour of each index at the end
    std::vector<std::string> warnings; // one sentence each (icons not found, scenes refused)
    // True when the framing of the command set found at least one command.
    bool had_rip_commands = false;
    // The work the picture made the renderer do (units of RenderOptions::max_work), and whether
    // it reached the limit, which stopped the drawing (a warning says so too).
    uint64_t work = 0;
    bool work_limit_reached = false;
    // 0, or the DOS run-time error that stopped the drawing (the pixels show how far it got),
    // with the line the run time wrote for it.
    int error = 0;
    std::string error_line;
};

// Draws a picture from bytes that come in pieces, as a page that plays a picture back at modem
// speed receives them. After Feed has been given the first N bytes of the picture, Pixels and
// Palette show what paced playback shows once N bytes have arrived (the frame rule of
// playback.h): every command that the first N bytes decide is drawn. Each renderer draws on a
// machine of its own, so renderers may be used in different threads at once.
class Renderer {
public:
    explicit Renderer(const RenderOptions& options);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Takes the next bytes of the picture and draws every command complete so far. Ignored
    // after Finish, after a run-time error and once the picture has ended (at a byte 26).
    void Feed(std::span<const std::uint8_t> bytes);
    // The end of the picture: the rest is drawn and the result handed over, exactly what Render
    // gives for the bytes fed. With options.baud and options.on_frame the last frames are taken
    // first. Later calls give the same result.
    Rendering Finish();

    // The screen now: 640 x 350 palette indexes, row by row; valid until the next call.
    std::span<const std::uint8_t> Pixels() const;
    // The colour of each index now.
    std::array<Rgb8, 16> Palette() const;
    // The bytes given to Feed so far.
    std::uint64_t BytesFed() const;

private:
    struct Run;
    std::unique_ptr<Run> m_run;
};

// Draws the picture: a Renderer fed the whole picture at once. The icon folder and the
// picture's own folder are the only files read besides the fonts; nothing is written.
Rendering Render(std::span<const std::uint8_t> picture, const RenderOptions& options = {});

// Reads the stroked fonts that Render reads with font_dir = folder (each NAME.CHR from the
// folder, else from the current folder; from the copy built into the library when folder is
// empty), once, for as many pictures as are drawn with them in any threads: the files are not
// read again and each font is parsed once between all of them. A font that is not found is drawn
// in the 8 x 8 bitmap font, as with font_dir.
std::shared_ptr<const FontFiles> ReadFontFiles(const std::string& folder);

} // namespace ripshow
