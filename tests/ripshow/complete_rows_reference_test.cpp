// The complete set's row operations against references that read and write one pixel at a
// time: icons stamped in every mode and taken onto the clipboard (1I and the stamp itself), the
// selected state of buttons (1U), copies of screen rows (1G) and the erased viewport (E and
// $EGW$), over random frames, viewports, rectangles and positions with a fixed seed.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graph/graph.h"
#include "ripshow/clipboard.h"
#include "ripshow/complete/state.h"
#include "viewer_fixture.h"

namespace {

using FrameBytes = std::vector<uint8_t>;
using ripshow::complete::Icon;
using ripshow::complete::Rect;

constexpr int Width = 640;
constexpr int Height = 350;
// The right and bottom edges belong to the rectangle, here column 639 and row 349; the loops below
// rely on this.
constexpr Rect Screen{0, 0, Width - 1, Height - 1};

// Rows follow one another at one byte per pixel. There is no range check, so callers must clip the
// position first.
uint8_t& PixelOf(FrameBytes& frame, int x, int y)
{
    return frame[static_cast<std::size_t>(y * Width + x)];
}

Rect Grow(const Rect& r, int by)
{
    return Rect{r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by};
}

// The icon stamped pixel by pixel with its upper-left at screen (left, top).
void ReferenceStamp(
        FrameBytes& frame, const Rect& clip, int64_t left, int64_t top, const Icon& icon, int mode)
{
    // Positions are 64-bit so that adding a column or row to a far-off corner cannot overflow. The
    // clip test comes first in the condition, so the narrowing to int for the screen test happens
    // only to values already within the clip rectangle.
    for (int r = 0; r < icon.height; ++r) {
        for (int c = 0; c < icon.width; ++c) {
            const int64_t sx = left + c;
            const int64_t sy = top + r;
            if (sx < clip.x0 || sx > clip.x1 || sy < clip.y0 || sy > clip.y1 ||
                !Screen.Contains(static_cast<int>(sx), static_cast<int>(sy))) {
                continue;
            }
            const uint8_t color = icon.pixels[static_cast<std::size_t>(r * icon.width + c)];
            uint8_t& pixel = PixelOf(frame, static_cast<int>(sx), static_cast<int>(sy));
            // Colours are 4 bits wide. Exclusive-or, or and and cannot leave that range, but the
            // complement can, so it is masked: colour 5 becomes 10. A mode without a case of its
            // own replaces the pixel.
            switch (mode) {
            case graph::XORPut: pixel = static_cast<uint8_t>(color ^ pixel); break;
            case graph::OrPut: pixel = static_cast<uint8_t>(color | pixel); break;
            case graph::AndPut: pixel = static_cast<uint8_t>(color & pixel); break;
            case graph::NotPut: pixel = static_cast<uint8_t>(~color & 15); break;
            default: pixel = color; break;
            }
        }
    }
}

// Width - 1 and height - 1 as the first four bytes, little-endian, as icons and images begin.
void PutSize(const Icon& icon, std::vector<uint8_t>& bytes)
{
    // A width of 640 is stored as 639, or 0x027F, so the bytes are 7F 02. The vector must already
    // hold at least four bytes.
    bytes[0] = static_cast<uint8_t>((icon.width - 1) & 0xFF);
    bytes[1] = static_cast<uint8_t>((icon.width - 1) >> 8);
    bytes[2] = static_cast<uint8_t>((icon.height - 1) & 0xFF);
    bytes[3] = static_cast<uint8_t>((icon.height - 1) >> 8);
}

// The icon in the library's image layout, a bit of each plane at a time.
std::vector<uint8_t> ReferenceImage(const Icon& icon)
{
    // Widths round up to whole bytes: 90 pixels need 12 bytes per plane, and the unused bits at
    // the end of each row stay zero.
    const int row_bytes = (icon.width + 7) / 8;
    // Six bytes come before the pixels. The size fills the first four and the other two stay zero,
    // which matters because the test compares the whole block.
    std::vector<uint8_t> image(static_cast<std::size_t>(6 + 4 * row_bytes * icon.height), 0);
    PutSize(icon, image);
    for (int r = 0; r < icon.height; ++r) {
        for (int c = 0; c < icon.width; ++c) {
            const uint8_t color = icon.pixels[static_cast<std::size_t>(r * icon.width + c)];
            for (int plane = 0; plane < 4; ++plane) {
                if (((color >> plane) & 1) != 0) {
                    // Within a row the planes lie one after another, plane 0 first. The leftmost
                    // pixel is the highest bit, so column 10 goes to byte 1 with mask 0x20.
                    image[static_cast<std::size_t>(6 + (r * 4 + plane) * row_bytes + c / 8)] |=
                            static_cast<uint8_t>(0x80 >> (c & 7));
                }
            }
        }
    }
    return image;
}

// The icon as an .ICN file: planes 3 to 0 of each row, then one trailing byte.
std::string IconFile(const Icon& icon)
{
    const int row_bytes = (icon.width + 7) / 8;
    // Here the pixels start at byte 4, not at 6 as in the image layout, and the trailing byte
    // stays zero.
    std::vector<uint8_t> file(static_cast<std::size_t>(4 + 4 * row_bytes * icon.height + 1), 0);
    PutSize(icon, file);
    for (int r = 0; r < icon.height; ++r) {
        for (int c = 0; c < icon.width; ++c) {
            const uint8_t color = icon.pixels[static_cast<std::size_t>(r * icon.width + c)];
            for (int chunk = 0; chunk < 4; ++chunk) {
                // Chunk 0 takes bit 3 of the colour and chunk 3 takes bit 0, the reverse of the
                // plane order in ReferenceImage.
                if (((color >> (3 - chunk)) & 1) != 0) {
                    file[static_cast<std::size_t>(4 + (r * 4 + chunk) * row_bytes + c / 8)] |=
                            static_cast<uint8_t>(0x80 >> (c & 7));
                }
            }
        }
    }
    return std::string(file.begin(), file.end());
}

// Exclusive-or with 15 turns colour 0 into 15 and 6 into 9. Pixels outside the clip rectangle or
// the screen are passed over, so the rectangle itself may reach beyond both.
void ReferenceInvert(FrameBytes& frame, const Rect& r, const Rect& clip)
{
    for (int y = r.y0; y <= r.y1; ++y) {
        for (int x = r.x0; x <= r.x1; ++x) {
            if (clip.Contains(x, y) && Screen.Contains(x, y)) {
                PixelOf(frame, x, y) = static_cast<uint8_t>(PixelOf(frame, x, y) ^ 15);
            }
        }
    }
}

// 1G as the command describes it: whole bytes of the rows y0 to y1 copied to start on dest,
// through a copy of the source, pixel by pixel.
void ReferenceCopyRegion(FrameBytes& frame, int x0, int y0, int x1, int y1, int dest)
{
    // Corners in the wrong order or past the right or bottom edge cancel the copy; they are
    // neither swapped nor cut to fit.
    if (x0 > x1 || y0 > y1 || x1 >= Width || y1 >= Height) {
        return;
    }
    // Columns widen to byte boundaries: x0 = 13 starts at 8 and x1 = 20 ends at 23.
    const int left = x0 / 8 * 8;
    const int right = std::min(x1 / 8 * 8 + 7, Width - 1);
    const int rows = y1 - y0 + 1;
    // A block that would pass the bottom is refused whole: ten rows to 341 would end at 350, one
    // row too far.
    if (dest + rows - 1 >= Height || dest == y0) {
        return;
    }
    // Source and destination rows may overlap. Reading from a copy keeps rows that were already
    // written from being copied again.
    const FrameBytes source = frame;
    for (int r = 0; r < rows; ++r) {
        for (int x = left; x <= right; ++x) {
            PixelOf(frame, x, dest + r) = source[static_cast<std::size_t>((y0 + r) * Width + x)];
        }
    }
}

// Keeps the random generator and the current viewport for the tests, and gives them helpers to
// save, restore and compare whole frames.
class CompleteRowsTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        int driver = graph::EGA;
        int mode = graph::EGAHi;
        viewer->graphics.InitGraph(driver, mode, "");
        // The icon test writes its files and then names them in commands, so the complete set has
        // to look in the test's own directory.
        viewer->complete.picture_dir = dir.string();
    }

    // Both bounds can be returned. Each call advances the generator, so adding or removing one
    // changes all the random cases that follow it in the same test.
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // Fills the frame directly, not through a drawing call, so neither the viewport nor the write
    // mode affects it.
    void RandomFrame()
    {
        uint8_t* pixels = machine->ega.Pixels();
        for (int i = 0; i < Width * Height; ++i) {
            pixels[i] = static_cast<uint8_t>(Pick(0, 15));
        }
    }
    FrameBytes FrameNow() const
    {
        return FrameBytes(machine->ega.Pixels(), machine->ega.Pixels() + Width * Height);
    }
    void SetFrame(const FrameBytes& frame)
    {
        std::copy(frame.begin(), frame.end(), machine->ega.Pixels());
    }
    bool FrameIs(const FrameBytes& expected) const
    {
        return std::memcmp(machine->ega.Pixels(), expected.data(), expected.size()) == 0;
    }

    // A viewport of the library: the whole screen a third of the time, clipping or (a quarter
    // of the other times) not. Returns the rectangle that drawing is clipped to.
    Rect RandomView(bool may_not_clip = true)
    {
        m_view = Screen;
        if (Pick(0, 2) != 0) {
            // Leaving one column and row free here means that the lower-right corner can be chosen
            // at least one further on, so the viewport is never refused for its shape.
            m_view.x0 = Pick(0, Width - 2);
            m_view.y0 = Pick(0, Height - 2);
            m_view.x1 = Pick(m_view.x0 + 1, Width - 1);
            m_view.y1 = Pick(m_view.y0 + 1, Height - 1);
        }
        const bool clip = !may_not_clip || Pick(0, 3) != 0;
        viewer->graphics.SetViewPort(m_view.x0, m_view.y0, m_view.x1, m_view.y1, clip);
        EXPECT_EQ(viewer->graphics.GraphResult(), graph::grOk);
        // The viewport's corner still places the drawing when clipping is off, so tests take the
        // position from m_view and the limits from this result.
        return clip ? m_view : Screen;
    }

    Icon RandomIcon(int max_width, int max_height)
    {
        Icon icon;
        // Width and height are chosen separately: one time in eight from the full range, otherwise
        // up to 90 by 40. An icon can thus be very wide and yet only a few rows high.
        icon.width = Pick(0, 7) == 0 ? Pick(1, max_width) : Pick(1, 90);
        icon.height = Pick(0, 7) == 0 ? Pick(1, max_height) : Pick(1, 40);
        icon.pixels.resize(static_cast<std::size_t>(icon.width * icon.height));
        for (uint8_t& pixel : icon.pixels) {
            pixel = static_cast<uint8_t>(Pick(0, 15));
        }
        return icon;
    }

    // Runs lines of the complete set on the run's command.
    void Run(const std::string& lines)
    {
        // Each command is executed as soon as it is read, so a line that sets a style and one that
        // uses it can go in a single string.
        ReadBytes(
                lines,
                [this](ripshow::Command& command) {
                    ripshow::complete::ExecuteComplete(*viewer, command);
                },
                ripshow::Framing::Complete);
    }

    // Each test gets a new fixture, so it starts from this seed whichever tests ran before it.
    std::mt19937_64 rng{1541993};
    Rect m_view = Screen;
};

TEST_F(CompleteRowsTest, StampIconMatchesThePixelReferenceInEveryMode)
{
    for (int n = 0; n < 1500; ++n) {
        if (n % 100 == 0) {
            RandomFrame();
        }
        const Rect clip = RandomView();
        const Icon icon = RandomIcon(Width, Height);
        // Positions from past the left and top edges to past the right and bottom ones.
        const int x = Pick(-icon.width - 20, Width + 20);
        const int y = Pick(-icon.height - 20, Height + 20);
        // Modes 5 and 6 lie past the last named one; the reference expects them to replace the
        // pixel, as a plain copy does.
        const int mode = Pick(0, 6);
        FrameBytes expected = FrameNow();
        // The position is relative to the viewport, so its corner is added here, while StampIcon
        // is given the bare x and y.
        ReferenceStamp(expected, clip, int64_t{m_view.x0} + x, int64_t{m_view.y0} + y, icon, mode);
        ripshow::complete::StampIcon(*viewer, icon, x, y, mode);
        ASSERT_TRUE(FrameIs(expected)) << n << ": " << icon.width << "x" << icon.height << " at "
                                       << x << "," << y << " mode " << mode;
    }
}

TEST_F(CompleteRowsTest, LoadIconStampsAndTakesTheClipboardAsThePixelReference)
{
    // Icons from one pixel to the largest whose image fits the clipboard.
    std::vector<Icon> icons;
    for (int i = 0; i < 16; ++i) {
        // The first icon is the largest: its image takes 6 + 80 * 4 * 204 = 65286 bytes. It starts
        // without pixels, which the lines below add.
        icons.push_back(i == 0 ? Icon{640, 204, {}} : RandomIcon(Width, 204));
        Icon& icon = icons.back();
        icon.pixels.resize(static_cast<std::size_t>(icon.width * icon.height));
        for (uint8_t& pixel : icon.pixels) {
            pixel = static_cast<uint8_t>(Pick(0, 15));
        }
        // The file name is in upper case with an extension, while the command gives "icon" and the
        // number, so the lookup is exercised too.
        WriteFile("ICON" + std::to_string(i) + ".ICN", IconFile(icon));
    }
    for (int n = 0; n < 500; ++n) {
        if (n % 50 == 0) {
            RandomFrame();
        }
        // The complete set's viewports always clip.
        const Rect clip = RandomView(false);
        const int which = Pick(0, static_cast<int>(icons.size()) - 1);
        const Icon& icon = icons[static_cast<std::size_t>(which)];
        // One time in ten the position comes from the full range of two base-36 digits, up to
        // 1295, so some icons start beyond the screen.
        const int x = Pick(0, 9) == 0 ? Pick(0, 1295) : Pick(0, Width - 1);
        const int y = Pick(0, 9) == 0 ? Pick(0, 1295) : Pick(0, Height - 1);
        const int mode = Pick(0, 5);
        const int to_clipboard = Pick(0, 1);
        // Emptying the clipboard each round makes the held flag below tell of this command alone.
        ripshow::ReleaseClipboard(*viewer);
        FrameBytes expected = FrameNow();
        // An icon past the right or bottom edge of the screen is not drawn.
        const bool drawn =
                m_view.x0 + x + icon.width <= Width && m_view.y0 + y + icon.height <= Height;
        if (drawn) {
            ReferenceStamp(expected, clip, m_view.x0 + x, m_view.y0 + y, icon, mode);
        }
        // The second argument of MegaNum is the number of digits: the clipboard flag takes one,
        // where the position and mode take two.
        Run("!|1I" + MegaNum(x) + MegaNum(y) + MegaNum(mode) + MegaNum(to_clipboard, 1) + "00icon" +
            std::to_string(which) + "\r\n");
        const std::string what = std::to_string(n) + ": " + std::to_string(icon.width) + "x" +
                                 std::to_string(icon.height) + " at " + std::to_string(x) + "," +
                                 std::to_string(y) + " mode " + std::to_string(mode);
        ASSERT_TRUE(FrameIs(expected)) << what;
        // An icon that was not drawn must not reach the clipboard either, even when the flag asks
        // for it.
        ASSERT_EQ(viewer->clipboard.ClipboardHeld, drawn && to_clipboard == 1) << what;
        if (viewer->clipboard.ClipboardHeld) {
            const auto* held = static_cast<const uint8_t*>(viewer->clipboard.ClipboardImage);
            // The whole block is compared, so header, plane order and the padding at the end of
            // rows all have to match. The image is the icon itself, not the clipped or combined
            // pixels on the screen.
            ASSERT_EQ(std::vector<uint8_t>(held, held + viewer->clipboard.ClipboardSize),
                      ReferenceImage(icon))
                    << what;
            // The clipboard's corners are relative to the viewport, so m_view is not added here.
            EXPECT_EQ(viewer->clipboard.ClipboardRect.x1, x + icon.width - 1) << what;
            EXPECT_EQ(viewer->clipboard.ClipboardRect.y1, y + icon.height - 1) << what;
        }
    }
}

TEST_F(CompleteRowsTest, SelectedButtonIsTheUnselectedOneInvertedAsThePixelReference)
{
    constexpr int Plain = 256;
    constexpr int Bevel = 512;
    constexpr int Recess = 16;
    for (int n = 0; n < 300; ++n) {
        if (n % 20 == 0) {
            RandomFrame();
        }
        const Rect clip = RandomView();
        // The button flags are summed into one number and sent as four digits; with all three set
        // it is 784, or "00LS".
        const int flags = Plain + (Pick(0, 1) * Bevel) + (Pick(0, 1) * Recess);
        const int bevel = Pick(0, 12);
        // One button in four has a size from its style. Otherwise width and height are zero and
        // the two corners in the button command give the size.
        const bool fixed = Pick(0, 3) == 0;
        const int width = fixed ? Pick(1, 300) : 0;
        const int height = fixed ? Pick(1, 200) : 0;
        const std::string style = "!|1B" + MegaNum(width) + MegaNum(height) + "02" +
                                  MegaNum(flags, 4) + MegaNum(bevel) +
                                  "0E040F080700000C0D000000\r\n";
        // The corners may lie past the screen and come in either order, so clipping and sorting
        // are both tested.
        const int x0 = Pick(0, 700);
        const int y0 = Pick(0, 400);
        const int x1 = Pick(0, 700);
        const int y1 = Pick(0, 400);
        const std::string label = Pick(0, 1) == 0 ? "<>AB" : "";
        // The two drawings differ in the selected digit alone, so the inversion is the only
        // difference to expect between them.
        const auto button = [&](int selected) {
            return "!|1U" + MegaNum(x0) + MegaNum(y0) + MegaNum(x1) + MegaNum(y1) + "00" +
                   MegaNum(selected, 1) + "0" + label + "\r\n";
        };
        const FrameBytes before = FrameNow();
        Run(style + button(0));
        FrameBytes expected = FrameNow();
        // The corners are sorted before the viewport's own corner is added, since the button may
        // be given from any of its corners.
        Rect base{m_view.x0 + std::min(x0, x1),
                  m_view.y0 + std::min(y0, y1),
                  m_view.x0 + std::max(x0, x1),
                  m_view.y0 + std::max(y0, y1)};
        // With a fixed size the first corner is the upper-left as given and the second is ignored:
        // x0 = 100 and a width of 50 end at column 149 of the viewport.
        if (fixed) {
            base = Rect{m_view.x0 + x0,
                        m_view.y0 + y0,
                        m_view.x0 + x0 + width - 1,
                        m_view.y0 + y0 + height - 1};
        }
        // A bevel lies outside the base rectangle and is inverted with it, so 3 pixels of bevel
        // add 3 on each side. The recess flag does not widen the inverted part.
        ReferenceInvert(expected, Grow(base, (flags & Bevel) != 0 ? bevel : 0), clip);
        // The selected button is drawn on the same background as the unselected one, because parts
        // of it may show around or through the button.
        SetFrame(before);
        Run(style + button(1));
        ASSERT_TRUE(FrameIs(expected)) << n << ": " << style << button(1);
    }
}

TEST_F(CompleteRowsTest, CopyRegionMatchesThePixelReference)
{
    for (int n = 0; n < 800; ++n) {
        if (n % 50 == 0) {
            RandomFrame();
        }
        // The viewport does not count: the copy is neither placed nor clipped by it.
        RandomView();
        const int x0 = Pick(0, Width + 20);
        const int y0 = Pick(0, Height + 20);
        const int x1 = Pick(0, 9) == 0 ? Pick(0, Width + 20) : Pick(x0, Width - 1);
        const int y1 = Pick(0, 9) == 0 ? Pick(0, Height + 20) : Pick(y0, Height - 1);
        // The top value, 350, is already below the last row, so the copy is refused even for a
        // single row.
        const int dest = Pick(0, Height);
        FrameBytes expected = FrameNow();
        ReferenceCopyRegion(expected, x0, y0, x1, y1, dest);
        const std::string command = "!|1G" + MegaNum(x0) + MegaNum(y0) + MegaNum(x1) + MegaNum(y1) +
                                    "00" + MegaNum(dest) + "\r\n";
        Run(command);
        ASSERT_TRUE(FrameIs(expected)) << n << ": " << command;
    }
}

TEST_F(CompleteRowsTest, EraseViewClearsTheViewportAsThePixelReference)
{
    RandomFrame();
    // These two follow the viewport state that the commands leave behind. They live outside the
    // loop because a refused viewport keeps the state of earlier rounds.
    Rect view = Screen;
    bool disabled = false;
    for (int n = 0; n < 600; ++n) {
        if (n % 25 == 0) {
            RandomFrame();
        }
        // A viewport anywhere, sometimes 0,0,0,0 (nothing drawn) or refused (no change).
        Rect asked{Pick(0, Width - 2), Pick(0, Height - 2), 0, 0};
        asked.x1 = Pick(asked.x0 + 1, Width - 1);
        asked.y1 = Pick(asked.y0 + 1, Height - 1);
        switch (Pick(0, 5)) {
        case 0: asked = Rect{}; break;
        // Swapped columns put the left edge to the right of the right one, which the viewport
        // command refuses.
        case 1: std::swap(asked.x0, asked.x1); break;
        default: break;
        }
        // All zeros turn drawing off until a valid viewport arrives. A refused one changes neither
        // variable, so after 0,0,0,0 and then a refusal nothing is erased.
        if (asked.x0 == 0 && asked.y0 == 0 && asked.x1 == 0 && asked.y1 == 0) {
            disabled = true;
        } else if (asked.x0 < asked.x1 && asked.y0 < asked.y1) {
            disabled = false;
            view = asked;
        }
        FrameBytes expected = FrameNow();
        if (!disabled) {
            for (int y = view.y0; y <= view.y1; ++y) {
                for (int x = view.x0; x <= view.x1; ++x) {
                    PixelOf(expected, x, y) = 0;
                }
            }
        }
        // Both ways of erasing are tried. The second string is split after \x1b because a hex
        // escape takes every hex digit that follows, and the zeros would otherwise become part of
        // it.
        const std::string erase = Pick(0, 1) == 0 ? "|E"
                                                  : "|1\x1b"
                                                    "0000$EGW$";
        // The viewport command comes first in the line, so the erase that follows already works on
        // the new viewport.
        const std::string lines = "!|v" + MegaNum(asked.x0) + MegaNum(asked.y0) +
                                  MegaNum(asked.x1) + MegaNum(asked.y1) + erase + "\r\n";
        Run(lines);
        ASSERT_TRUE(FrameIs(expected)) << n << ": " << lines;
    }
}

} // namespace
