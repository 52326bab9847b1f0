#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The commands and the texts of a picture file, read with the viewer's own reader, and where the
// texts put their ink: each text placed as the viewer places it (font, size, direction, the
// viewport and the current position that the picture's commands leave), measured from the
// strokes of the fonts in the build's FONTS folder, unclipped, so that ink beyond the screen
// edges is seen too.
namespace test_support {

struct PictureCommand {
    std::string level; // "0" for the level-0 commands
    char letter = 0;
    std::string parameters;  // as the reader leaves them in the command buffer
    uint64_t end_offset = 0; // bytes of the file read when the command was complete
};

// An inclusive pixel rectangle in screen coordinates; empty when x1 < x0.
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = -1;
    int y1 = -1;
    bool Empty() const { return x1 < x0 || y1 < y0; }
    bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    bool Contains(const PixelBox& box) const
    {
        return box.Empty() || (Contains(box.x0, box.y0) && Contains(box.x1, box.y1));
    }
    void Add(int x, int y);
};

struct PictureText {
    size_t command = 0; // index into the picture's commands
    std::string text;
    int font = 0;
    int size = 1;
    int direction = 0;
    int color = 15;
    // The ink of each character (empty for a space), and of the whole text.
    std::vector<PixelBox> letters;
    PixelBox ink;
};

struct PictureScan {
    std::vector<PictureCommand> commands;
    std::vector<PictureText> texts; // the level-0 "@" and "T" texts, in order
};

// Reads the picture at path; fonts_dir holds the NAME.CHR files. A font that cannot be read
// fails the calling test.
PictureScan ScanPicture(const std::string& path, const std::string& fonts_dir);

} // namespace test_support
