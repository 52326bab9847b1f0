#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "frame/frame.h"
#include "pc/ega_colors.h"
#include "pc/machine.h"

namespace frontends {

// An 8-bit RGB picture, row by row from the top-left pixel, three bytes per pixel.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// How an image is stored.
struct PngOptions {
    // The level of the zlib stream. A palette image is compressed by libdeflate, whose levels
    // run from 0 (stored) to 12; an RGB image by libpng over zlib, which takes at most 9. Over
    // the corpus frames in 4-bit rows without filters (bench/png, bench/rip2png), libdeflate's
    // level 6 makes files 6 % smaller than zlib's level 5 did, in 30 % less time; level 7 is
    // 3 % smaller again but 15 % slower than zlib's 5, level 9 as small as optipng -o2 makes
    // them in three and a half times the time.
    int zlib_level = 6;
    // A pHYs chunk with the pixel aspect that shows the whole image at this display aspect
    // (4:3 for the EGA screen, whose pixels are 35:48); 0 for none.
    int display_width = 0;
    int display_height = 0;
    // Text chunks (tEXt) written before the image data, in this order: a keyword ("Title",
    // "Author", "Description", "Comment", "Source", ...) of 1 to 79 Latin-1 characters and its
    // Latin-1 text without zero bytes. Any other pair fails the encoding.
    std::vector<std::pair<std::string, std::string>> text;
};

// The machine's graphics frame (CaptureFrame) in the colours its palette registers show now.
RgbImage FrameToRgb(const pc::Machine& machine);
RgbImage IndexedToRgb(const IndexedImage& image);

// The image with each row repeated or dropped to make height rows: each new row is the old row
// under its centre. The colours stay the 16 of the palette.
IndexedImage StretchRows(const IndexedImage& image, int height);
// The image scaled to width x height by averaging the area of the old image that each new pixel
// covers (a box filter with fractional edges), in 8-bit RGB.
RgbImage ScaleByArea(const RgbImage& image, int width, int height);

// The pixel aspect, as pHYs pixels a unit across and down, that shows width x height pixels
// at display_width : display_height. 640 x 350 at 4:3 gives 48 and 35.
std::array<uint32_t, 2> PixelsPerUnit(int width, int height, int display_width, int display_height);

// The zlib stream of an image's IDAT (or of an APNG frame's fdAT) at the level given (0 to 12):
// height rows of row_bytes bytes, stride bytes apart in rows, each behind the filter byte 0
// (none). Nothing when the compressor cannot be made.
std::optional<std::vector<uint8_t>>
DeflateRows(const uint8_t* rows, std::size_t row_bytes, int height, std::size_t stride, int level);

// DeflateRows for one image after another: the compressor and its buffers are made once, which
// for the many small frames of an animation costs more than compressing them.
class RowDeflater {
public:
    explicit RowDeflater(int level);
    ~RowDeflater();
    RowDeflater(const RowDeflater&) = delete;
    RowDeflater& operator=(const RowDeflater&) = delete;

    // The zlib stream of the rows, valid until the next call; empty when the compressor cannot
    // be made.
    std::span<const uint8_t>
    Deflate(const uint8_t* rows, std::size_t row_bytes, int height, std::size_t stride);

private:
    struct Compressor;
    std::unique_ptr<Compressor> m_compressor;
    std::vector<uint8_t> m_raw;
    std::vector<uint8_t> m_stream;
};

// PNG bytes in memory: a 4-bit palette image of 16 entries without filters, or an 8-bit RGB
// image. On failure returns nothing and, when error is given, a sentence saying why.
std::optional<std::vector<uint8_t>>
EncodePng(const IndexedImage& image, const PngOptions& options, std::string* error);
std::optional<std::vector<uint8_t>>
EncodePng(const RgbImage& image, const PngOptions& options, std::string* error);

// Writes the graphics frame as a 640 x 350 4-bit palette PNG with the 4:3 pHYs chunk, or an
// RGB image as an 8-bit RGB PNG. On failure returns false and, when error is given, a sentence
// saying why. The file is written in place; rip2png writes through a temporary file instead.
bool WritePng(const pc::Machine& machine, const std::string& path, std::string* error);
bool WritePng(const RgbImage& image, const std::string& path, std::string* error);
// Reads a PNG of any colour type into 8-bit RGB; nothing (and the reason in error) on failure.
std::optional<RgbImage> ReadPng(const std::string& path, std::string* error);
// Reads a palette PNG of at most 16 entries as its indexes and palette, whatever its bit depth;
// nothing (and the reason in error) for any other PNG.
std::optional<IndexedImage> ReadIndexedPng(const std::string& path, std::string* error);

// The eight bytes that start every PNG file.
inline constexpr std::array<uint8_t, 8> PngSignature = {
        0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

} // namespace frontends
