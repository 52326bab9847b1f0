/*
 * Replays a picture's commands without drawing them, to work out where each text lands on the
 * screen. The viewer's own reader splits the file into commands, which are kept in order with
 * their end offsets. A second pass follows font, colour, viewport and pen through the level 0
 * commands and measures each text letter by letter. The resulting boxes are in screen coordinates,
 * and each text refers back to its command by index, so that a caller can cut the picture right
 * after it.
 */
#include "picture_texts.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "graph/stroked_font.h"
#include "ripshow/reader.h"

namespace test_support {

namespace {

// The file of each stroked font number, as the viewer installs them.
constexpr std::array<const char*, 10> FontFiles = {
        "TRIP", "LITT", "SANS", "GOTH", "SCRI", "SIMP", "TSCR", "LCOM", "EURO", "BOLD"};
// Stroked text of size 0 is drawn at the design size while the user character size is 1:1.
constexpr int DesignSize = 4;

// Keeps each command the viewer's reader finds, with the bytes read when it was found.
class Collector : public ripshow::CommandExecutor {
public:
    // Keeps a reference to the caller's vector, which must outlive the collector.
    explicit Collector(std::vector<PictureCommand>& commands)
        : m_commands(commands)
    {}
    // Copies the parameters out by their stored length, so the record does not depend on what the
    // command object holds later.
    void Execute(ripshow::Command& command) override
    {
        m_commands.push_back(PictureCommand{
                command.CommandLevel,
                command.CommandLetter,
                std::string(command.CommandBuffer.text.data(), command.CommandBuffer.Len),
                reader != nullptr ? reader->BytesRead() : 0});
    }
    // Set after construction, because the reader itself needs the collector first. Until it is
    // set, commands are recorded with offset 0.
    const ripshow::Reader* reader = nullptr;

private:
    std::vector<PictureCommand>& m_commands;
};

// An unreadable file is reported as a test failure and gives an empty list, so the scan goes on
// and finds no texts.
std::vector<PictureCommand> ReadCommands(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<PictureCommand> commands;
    ripshow::Command command;
    Collector collector(commands);
    ripshow::Reader reader(ripshow::Framing::Viewer, command, collector);
    // Must come before Feed, or the end offsets would all be 0.
    collector.reader = &reader;
    reader.Feed(bytes);
    reader.Finish();
    return commands;
}

// Parameter k of a command: the two MegaNum digits after its first 2k characters.
int Param(const PictureCommand& command, size_t k)
{
    // Padding with zeros keeps the substr in range for short commands: for "0A" and k = 1 the
    // padded string is "0A0000", and the parameter reads as "00".
    const std::string padded = command.parameters + std::string(2 * k + 2, '0');
    return ripshow::DecodeMegaNum(std::string_view(padded).substr(2 * k, 2));
}

// Loads each stroked font on first use and keeps it for the whole scan. Numbers run from 1 to 10;
// the caller must handle 0, which has no file.
class Fonts {
public:
    explicit Fonts(std::string dir)
        : m_dir(std::move(dir))
    {}
    const graph::StrokedFont* Get(int number)
    {
        // A failed load leaves an empty entry behind, so the failure is reported once and later
        // calls just return null.
        auto [at, inserted] = m_fonts.try_emplace(number);
        if (inserted) {
            const std::string path =
                    m_dir + "/" + FontFiles[static_cast<size_t>(number - 1)] + ".CHR";
            at->second = graph::StrokedFont::Load(path);
            if (!at->second) {
                ADD_FAILURE() << "cannot read the font " << path;
            }
        }
        return at->second ? &*at->second : nullptr;
    }

private:
    std::string m_dir;
    std::map<int, std::optional<graph::StrokedFont>> m_fonts;
};

// Fills in the letters and ink of a text whose reference point is (x, y) on the screen; the
// returned value is how far the text moves the pen, in 1/65536 pixels.
int64_t Measure(PictureText& text, int x, int y, int64_t along_fixed, Fonts& fonts)
{
    const graph::StrokedFont* font = text.font == 0 ? nullptr : fonts.Get(text.font);
    int64_t along = along_fixed;
    for (size_t k = 0; k < text.text.size(); ++k) {
        const std::string_view letter = std::string_view(text.text).substr(k, 1);
        PixelBox box;
        if (font != nullptr) {
            // Letters are drawn one at a time to get a box for each. The running position keeps
            // its fraction of a pixel, so rounding does not add up along the text.
            const int size = text.size == 0 ? DesignSize : text.size;
            font->Draw(
                    letter,
                    x,
                    y,
                    text.direction,
                    size,
                    [&box](int x0, int y0, int x1, int y1) {
                        box.Add(x0, y0);
                        box.Add(x1, y1);
                    },
                    along);
            along += font->TextAdvanceFixed(letter, size);
        } else if (letter != " ") {
            const int cell = 8 * std::max(text.size, 1);
            // At size 2 a cell is 16 pixels, so with no starting offset the third letter (k = 2)
            // covers x + 32 to x + 47.
            const int offset = static_cast<int>((along >> 16) + static_cast<int64_t>(k) * cell);
            if (text.direction == 0) {
                box = {x + offset, y, x + offset + cell - 1, y + cell - 1};
            } else {
                // Vertical text climbs from the reference point: the first cell at size 1 covers
                // rows y - 7 to y.
                box = {x, y - offset - cell + 1, x + cell - 1, y - offset};
            }
        }
        // Blank letters are added too, with an empty box, so that letters[k] always belongs to
        // text[k].
        text.letters.push_back(box);
        if (!box.Empty()) {
            text.ink.Add(box.x0, box.y0);
            text.ink.Add(box.x1, box.y1);
        }
    }
    if (font == nullptr) {
        return static_cast<int64_t>(text.text.size()) * 8 * std::max(text.size, 1) * 65536;
    }
    return along - along_fixed;
}

} // namespace

void PixelBox::Add(int x, int y)
{
    // The first point replaces the box outright, since the corners of an empty box must not take
    // part in the minimum and maximum. Both corners are inclusive.
    if (Empty()) {
        *this = {x, y, x, y};
        return;
    }
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
}

PictureScan ScanPicture(const std::string& path, const std::string& fonts_dir)
{
    PictureScan scan;
    scan.commands = ReadCommands(path);
    Fonts fonts(fonts_dir);
    int font = 0;
    int direction = 0;
    int size = 1;
    int color = 15;
    int view_x = 0;
    int view_y = 0;
    int cp_x = 0;
    int cp_y = 0;
    int64_t cp_fraction = 0;
    for (size_t i = 0; i < scan.commands.size(); ++i) {
        const PictureCommand& command = scan.commands[i];
        if (command.level != "0") {
            continue;
        }
        switch (command.letter) {
        case 'Y':
            // A style with any value out of range is ignored as a whole. The limit of 10 also
            // keeps the font number within the table of file names.
            if (Param(command, 0) <= 10 && Param(command, 1) <= 1 && Param(command, 2) <= 10) {
                font = Param(command, 0);
                direction = Param(command, 1);
                size = Param(command, 2);
            }
            break;
        case 'c': color = Param(command, 0); break;
        case 'm':
            cp_x = Param(command, 0);
            cp_y = Param(command, 1);
            cp_fraction = 0;
            break;
        case 'v':
            // A viewport that is reversed or reaches beyond 640 x 350 changes nothing. An accepted
            // one sends the pen home, as pen positions are relative to its corner.
            if (Param(command, 0) <= Param(command, 2) && Param(command, 1) <= Param(command, 3) &&
                Param(command, 2) < 640 && Param(command, 3) < 350) {
                view_x = Param(command, 0);
                view_y = Param(command, 1);
                cp_x = cp_y = 0;
                cp_fraction = 0;
            }
            break;
        case '*':
            view_x = view_y = 0;
            cp_x = cp_y = 0;
            cp_fraction = 0;
            break;
        case 'E':
            cp_x = cp_y = 0;
            cp_fraction = 0;
            break;
        case '@':
        case 'T': {
            PictureText text;
            text.command = i;
            text.font = font;
            text.size = size;
            text.direction = direction;
            text.color = color;
            if (command.letter == '@') {
                // The first four characters are the position, so text starts at the fifth. This
                // command leaves the pen alone.
                text.text = command.parameters.size() > 4 ? command.parameters.substr(4, 255) : "";
                Measure(text, view_x + Param(command, 0), view_y + Param(command, 1), 0, fonts);
            } else {
                text.text = command.parameters.substr(0, 255);
                const int64_t advance =
                        Measure(text, view_x + cp_x, view_y + cp_y, cp_fraction, fonts);
                if (direction == 0) {
                    // The pen keeps the fraction of a pixel that the text leaves, as the
                    // library's does.
                    const int64_t end = cp_fraction + advance;
                    // Stroked text rounds to the nearest pixel and carries the rest, which may be
                    // negative: an end at 2.5 pixels moves the pen by 3 and leaves -0.5 for the
                    // next text.
                    const int64_t whole = font == 0 ? end >> 16 : (end + 0x8000) >> 16;
                    cp_x += static_cast<int>(whole);
                    cp_fraction = font == 0 ? 0 : end - whole * 65536;
                }
            }
            scan.texts.push_back(std::move(text));
            break;
        }
        default: break;
        }
    }
    return scan;
}

} // namespace test_support
