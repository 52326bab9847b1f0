/*
 * Turns pictures of 16 colour indexes or of RGB pixels into PNG bytes with libpng, writes them to
 * files, and reads PNG files back in either form. Both EncodePng overloads describe their rows in
 * an EncodedRows; Encode checks and prepares the texts, and EncodeRows drives libpng. Indexed rows
 * are packed to four bits a pixel and compressed by libdeflate beforehand, while libpng filters
 * and compresses RGB rows itself. An error in libpng jumps back into the function that made its
 * struct, which frees it and returns false, with the message in a string that its caller owns.
 */
#include "png_writer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>

#include <libdeflate.h>
#include <png.h>

namespace frontends {

namespace {

// unique_ptr does not call its deleter on a null pointer, so a failed fopen does not reach fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The error pointer may be null for a caller that wants no text.
void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr) {
        *error = text;
    }
}

// libpng reports errors by longjmp; the handler stores the message first.
void OnPngError(png_structp png, png_const_charp message)
{
    // This is the message string that EncodeRows, ReadRows or ReadIndexedRows gave when it made
    // the struct.
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error != nullptr) {
        *error = message;
    }
    // libpng requires that an error handler does not return; the jump lands at the setjmp in the
    // function that made the struct.
    png_longjmp(png, 1);
}

// Without a handler libpng would print its warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    // The io pointer is the vector given to png_set_write_fn. libpng hands over a file in many
    // pieces, so each one goes at the end.
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// Needed although it does nothing: given a null flush function, libpng uses its own, which takes
// the io pointer for a FILE*.
void FlushNothing(png_structp) {}

// The rows of one image in the form libpng takes them, and its header.
struct EncodedRows {
    int width = 0;
    int height = 0;
    int bit_depth = 8;
    int color_type = PNG_COLOR_TYPE_RGB;
    // The step from one row to the next in rows, used when libpng takes the rows itself.
    std::size_t row_bytes = 0;
    // Borrowed, like palette and idat: the EncodePng that fills this struct keeps the data alive
    // until Encode returns.
    const uint8_t* rows = nullptr;
    // Null for RGB rows, which then get no PLTE chunk.
    const std::array<pc::Rgb888, 16>* palette = nullptr;
    // The rows as the finished IDAT stream (see DeflateRows); none when libpng filters and
    // compresses the rows itself.
    const std::vector<uint8_t>* idat = nullptr;
};

// A tEXt keyword as PNG allows it: 1 to 79 printable Latin-1 characters (32 to 126, 161 to 255),
// without a space at either end or two spaces in a row.
bool IsPngKeyword(const std::string& key)
{
    if (key.empty() || key.size() > 79 || key.front() == ' ' || key.back() == ' ' ||
        key.find("  ") != std::string::npos) {
        return false;
    }
    for (const char c : key) {
        // char may be signed, so without the cast a Latin-1 letter such as 233 would compare as
        // -23 and be refused as below 32.
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 32 || (byte > 126 && byte < 161)) {
            return false;
        }
    }
    return true;
}

// The encoding itself, between libpng's setjmp and its longjmp on error: nothing here owns
// memory that a longjmp would leave behind.
bool EncodeRows(const EncodedRows& image,
                const PngOptions& options,
                png_text* texts,
                int text_count,
                std::vector<uint8_t>& bytes,
                std::string& message)
{
    png_structp png =
            png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, OnPngError, OnPngWarning);
    if (png == nullptr) {
        message = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // An error in any libpng call below comes back here as a second return from setjmp, with
    // message filled by OnPngError. png and info got their values before setjmp and do not change
    // until the end, so they are still valid for the clean-up; a local changed after setjmp would
    // not be.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    bytes.reserve(64 * 1024);
    png_set_write_fn(png, &bytes, AppendBytes, FlushNothing);
    // Matters for rows that libpng compresses; a finished IDAT stream got its level in
    // RowDeflater, which allows up to 12.
    png_set_compression_level(png, std::clamp(options.zlib_level, 0, 9));
    png_set_IHDR(png,
                 info,
                 static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height),
                 image.bit_depth,
                 image.color_type,
                 PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (image.palette != nullptr) {
        png_color entries[16];
        for (std::size_t i = 0; i < 16; ++i) {
            entries[i].red = (*image.palette)[i].red8;
            entries[i].green = (*image.palette)[i].green8;
            entries[i].blue = (*image.palette)[i].blue8;
        }
        png_set_PLTE(png, info, entries, 16);
    }
    // Both display sizes must be positive for a pHYs chunk; without one, viewers take the pixels
    // as square.
    if (options.display_width > 0 && options.display_height > 0) {
        const std::array<uint32_t, 2> ppu = PixelsPerUnit(
                image.width, image.height, options.display_width, options.display_height);
        png_set_pHYs(png, info, ppu[0], ppu[1], PNG_RESOLUTION_UNKNOWN);
    }
    if (text_count > 0) {
        png_set_text(png, info, texts, text_count);
    }
    // Writes what comes before the pixels, so the header, palette, pHYs and texts must be set by
    // now.
    png_write_info(png, info);
    if (image.idat != nullptr) {
        // libpng carries a stream compressed elsewhere as chunks of its own; png_write_end
        // would refuse to end a file whose IDAT it did not write, so IEND goes the same way.
        png_write_chunk(png,
                        reinterpret_cast<png_const_bytep>("IDAT"),
                        image.idat->data(),
                        image.idat->size());
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    } else {
        for (int y = 0; y < image.height; ++y) {
            png_write_row(png, image.rows + static_cast<std::size_t>(y) * image.row_bytes);
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return true;
}

// The strings and vectors live here and not in EncodeRows: a longjmp ends in that function, which
// then returns normally, so their destructors run on failure too.
bool Encode(const EncodedRows& image,
            const PngOptions& options,
            std::vector<uint8_t>& bytes,
            std::string& message)
{
    for (const auto& [key, text] : options.text) {
        // A zero byte would end the C string that libpng sees, and the rest of the text would be
        // lost.
        if (!IsPngKeyword(key) || text.find('\0') != std::string::npos) {
            message = "the text chunk \"" + key + "\" has no valid keyword or holds a zero byte";
            return false;
        }
    }
    // libpng takes the texts as mutable C strings.
    std::vector<std::pair<std::string, std::string>> texts = options.text;
    std::vector<png_text> chunks(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        // The pointers lead into texts, which must neither change nor go away until EncodeRows
        // returns.
        chunks[i].key = texts[i].first.data();
        chunks[i].text = texts[i].second.data();
        chunks[i].text_length = texts[i].second.size();
    }
    return EncodeRows(
            image, options, chunks.data(), static_cast<int>(chunks.size()), bytes, message);
}

// Reads a PNG of whatever colour type as three bytes a pixel. The pixels go into the caller's
// image, so a jump out of libpng leaves no vector behind in this frame; after a failure the image
// may be partly filled, and ReadPng drops it.
bool ReadRows(std::FILE* file, RgbImage& image, std::string& message)
{
    png_structp png =
            png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, OnPngError, OnPngWarning);
    if (png == nullptr) {
        message = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Together these four bring every colour type to 8-bit RGB: palette and low-depth grey are
    // expanded, 16-bit samples cut to 8, alpha dropped (including any that the expansion made from
    // tRNS) and grey tripled. The row arithmetic below relies on three bytes a pixel.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    // Makes the transformations take effect before the first row is read.
    png_read_update_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.rgb.assign(
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3, 0);
    for (int y = 0; y < image.height; ++y) {
        png_read_row(
                png,
                &image.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 3],
                nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Keeps the colour indexes as they are in the file, so unlike ReadRows it asks for no expansion to
// RGB and refuses a file that is not a palette image.
bool ReadIndexedRows(std::FILE* file, IndexedImage& image, std::string& message)
{
    png_structp png =
            png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, OnPngError, OnPngWarning);
    if (png == nullptr) {
        message = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_PLTE(png, info, &entries, &count) == 0 || count > 16) {
        message = "not a palette image of at most 16 colours";
        // This refusal is not a libpng error and makes no jump, so the struct has to be freed
        // here.
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // entries belongs to libpng and goes with its struct, so the colours are copied. With fewer
    // than 16 entries, the rest of the palette stays as it was.
    for (int i = 0; i < count; ++i) {
        image.palette[static_cast<std::size_t>(i)] =
                pc::Rgb888{entries[i].red, entries[i].green, entries[i].blue};
    }
    // Gives one index a byte where the file packs several pixels into a byte at 1, 2 or 4 bits.
    png_set_packing(png);
    png_read_update_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.indexes.assign(
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
    for (int y = 0; y < image.height; ++y) {
        png_read_row(
                png,
                &image.indexes[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width)],
                nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool WriteBytes(const std::vector<uint8_t>& bytes, const std::string& path, std::string* error)
{
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        SetError(error, "cannot create " + path + ": " + std::strerror(errno));
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        SetError(error, "cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here first.
    // release comes before the check so that the deleter does not close the file a second time.
    if (std::fclose(file.release()) != 0) {
        SetError(error, "cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

RgbImage FrameToRgb(const pc::Machine& machine)
{
    return IndexedToRgb(CaptureFrame(machine));
}

// Looks up each index in the palette: pixel 5 fills bytes 15 to 17. The mask keeps the lookup
// within the sixteen entries.
RgbImage IndexedToRgb(const IndexedImage& image)
{
    RgbImage rgb;
    rgb.width = image.width;
    rgb.height = image.height;
    rgb.rgb.resize(image.indexes.size() * 3);
    for (std::size_t i = 0; i < image.indexes.size(); ++i) {
        const pc::Rgb888& c = image.palette[image.indexes[i] & 15];
        rgb.rgb[i * 3] = c.red8;
        rgb.rgb[i * 3 + 1] = c.green8;
        rgb.rgb[i * 3 + 2] = c.blue8;
    }
    return rgb;
}

// Repeats or drops whole rows, so no new colours arise and the palette still holds. From 350 rows
// to 480, new rows 1 and 2 both take old row 1 (1050 / 960 and 1750 / 960), and the last, 479,
// takes 349. The result stays below the old height because 2y + 1 is less than twice the new one.
IndexedImage StretchRows(const IndexedImage& image, int height)
{
    IndexedImage stretched;
    stretched.width = image.width;
    stretched.height = height;
    stretched.palette = image.palette;
    const auto width = static_cast<std::size_t>(image.width);
    stretched.indexes.resize(width * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // The old row under the centre of new row y: (y + 1/2) * old / new, rounded down.
        const long source = (2L * y + 1) * image.height / (2L * height);
        std::copy_n(image.indexes.begin() + static_cast<std::ptrdiff_t>(source * image.width),
                    width,
                    stretched.indexes.begin() + static_cast<std::ptrdiff_t>(y * image.width));
    }
    return stretched;
}

RgbImage ScaleByArea(const RgbImage& image, int width, int height)
{
    // Each new pixel covers old / new pixels in each direction. Working in units of 1 / (new
    // width) across and 1 / (new height) down keeps every edge on an integer, so each weight
    // is exact: new pixel x covers [x * old, (x + 1) * old) in those units.
    RgbImage scaled;
    scaled.width = width;
    scaled.height = height;
    scaled.rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    // The old pixels that one new pixel touches in one direction: the first one's position and the
    // share of each from there on.
    struct Span {
        int first = 0;
        std::vector<long> weights;
    };
    // From 3 pixels to 2, new pixel 0 covers [0, 3) and old pixels are 2 units wide, so it takes
    // old pixels 0 and 1 with weights 2 and 1; new pixel 1 covers [3, 6) and takes old pixels 1
    // and 2 with weights 1 and 2.
    auto spans = [](int old_size, int new_size) {
        std::vector<Span> result(static_cast<std::size_t>(new_size));
        for (int i = 0; i < new_size; ++i) {
            const long begin = static_cast<long>(i) * old_size;
            const long end = begin + old_size;
            Span& span = result[static_cast<std::size_t>(i)];
            span.first = static_cast<int>(begin / new_size);
            for (long cell = span.first; cell * new_size < end; ++cell) {
                // An old pixel cut by the edge of the span counts only with the part inside it.
                const long cell_begin = std::max(begin, cell * new_size);
                const long cell_end = std::min(end, (cell + 1) * new_size);
                span.weights.push_back(cell_end - cell_begin);
            }
        }
        return result;
    };
    const std::vector<Span> across = spans(image.width, width);
    const std::vector<Span> down = spans(image.height, height);
    // Weights across sum to the old width, weights down to the old height.
    const double total = static_cast<double>(image.width) * image.height;
    for (int y = 0; y < height; ++y) {
        const Span& row_span = down[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) {
            const Span& column_span = across[static_cast<std::size_t>(x)];
            double sum[3] = {0, 0, 0};
            for (std::size_t j = 0; j < row_span.weights.size(); ++j) {
                const std::size_t row = static_cast<std::size_t>(row_span.first) + j;
                for (std::size_t i = 0; i < column_span.weights.size(); ++i) {
                    const std::size_t column = static_cast<std::size_t>(column_span.first) + i;
                    const double weight = static_cast<double>(row_span.weights[j]) *
                                          static_cast<double>(column_span.weights[i]);
                    const uint8_t* pixel =
                            &image.rgb[(row * static_cast<std::size_t>(image.width) + column) * 3];
                    sum[0] += weight * pixel[0];
                    sum[1] += weight * pixel[1];
                    sum[2] += weight * pixel[2];
                }
            }
            uint8_t* out =
                    &scaled.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x)) *
                                3];
            // total is the sum of all weights, so this is an average of at most 255; adding a half
            // rounds it and still fits a byte.
            for (int c = 0; c < 3; ++c) {
                // NOLINTNEXTLINE(bugprone-incorrect-roundings): the sums are never negative.
                out[c] = static_cast<uint8_t>(sum[c] / total + 0.5);
            }
        }
    }
    return scaled;
}

// For 640 x 350 pixels shown at 4:3 this gives 3 * 640 = 1920 to 4 * 350 = 1400, which is 48 to 35
// after division by 40. The products are made in 64 bits and reduced before they are cut to the 32
// bits that pHYs holds.
std::array<uint32_t, 2> PixelsPerUnit(int width, int height, int display_width, int display_height)
{
    // A pixel is (display_width / width) wide and (display_height / height) tall; pHYs gives
    // the inverse, pixels a unit, as the ratio of display_height * width to display_width *
    // height.
    uint64_t across = static_cast<uint64_t>(display_height) * static_cast<uint64_t>(width);
    uint64_t down = static_cast<uint64_t>(display_width) * static_cast<uint64_t>(height);
    const uint64_t common = std::gcd(across, down);
    // gcd is 0 only when both values are, and then there is nothing to divide.
    if (common != 0) {
        across /= common;
        down /= common;
    }
    return {static_cast<uint32_t>(across), static_cast<uint32_t>(down)};
}

struct RowDeflater::Compressor {
    struct Free {
        void operator()(libdeflate_compressor* compressor) const
        {
            libdeflate_free_compressor(compressor);
        }
    };
    std::unique_ptr<libdeflate_compressor, Free> compressor;
};

RowDeflater::RowDeflater(int level)
    : m_compressor(std::make_unique<Compressor>())
{
    // A failed allocation leaves the pointer null, which Deflate reports as an empty span.
    m_compressor->compressor.reset(libdeflate_alloc_compressor(std::clamp(level, 0, 12)));
}

// Defaulted here because deleting the Compressor needs its full definition.
RowDeflater::~RowDeflater() = default;

// Builds the filtered rows in m_raw and compresses them into m_stream. Both buffers stay with the
// object, so later calls can reuse their memory, but the returned span looks into m_stream and is
// good only until the next call or the end of the object. stride may exceed row_bytes; the bytes
// between are skipped.
std::span<const uint8_t>
RowDeflater::Deflate(const uint8_t* rows, std::size_t row_bytes, int height, std::size_t stride)
{
    libdeflate_compressor* compressor = m_compressor->compressor.get();
    if (compressor == nullptr) {
        return {};
    }
    // Filter type 0 (none) before every row: on palette indexes the other filters make the
    // corpus a fifth larger at every level (bench/png).
    const auto row_count = static_cast<std::size_t>(std::max(height, 0));
    // One byte more a row, for the filter type that PNG puts before it.
    m_raw.resize((row_bytes + 1) * row_count);
    for (std::size_t y = 0; y < row_count; ++y) {
        m_raw[y * (row_bytes + 1)] = 0;
        std::memcpy(&m_raw[y * (row_bytes + 1) + 1], rows + y * stride, row_bytes);
    }
    // With room for the worst case, the compressor cannot run out of output space.
    m_stream.resize(libdeflate_zlib_compress_bound(compressor, m_raw.size()));
    const std::size_t size = libdeflate_zlib_compress(
            compressor, m_raw.data(), m_raw.size(), m_stream.data(), m_stream.size());
    // size is 0 when compression fails, so the span is then empty.
    return {m_stream.data(), size};
}

std::optional<std::vector<uint8_t>>
DeflateRows(const uint8_t* rows, std::size_t row_bytes, int height, std::size_t stride, int level)
{
    // The deflater and its buffer end with this function, so the stream is copied out. A zlib
    // stream has a header and a checksum even for no rows, so an empty one can only mean failure.
    RowDeflater deflater(level);
    const std::span<const uint8_t> stream = deflater.Deflate(rows, row_bytes, height, stride);
    if (stream.empty()) {
        return std::nullopt;
    }
    return std::vector<uint8_t>(stream.begin(), stream.end());
}

std::optional<std::vector<uint8_t>>
EncodePng(const IndexedImage& image, const PngOptions& options, std::string* error)
{
    // Two pixels a byte, the first in the high nibble.
    const std::size_t row_bytes = (static_cast<std::size_t>(image.width) + 1) / 2;
    std::vector<uint8_t> packed(row_bytes * static_cast<std::size_t>(image.height), 0);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* in =
                &image.indexes[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width)];
        uint8_t* out = &packed[static_cast<std::size_t>(y) * row_bytes];
        static_assert(std::endian::native == std::endian::little);
        // Eight pixels at a time in a 64-bit word: byte 2k takes
        // pixel 2k in its high nibble and pixel 2k + 1 in its low one, then the four even
        // bytes are gathered.
        int x = 0;
        for (; x + 8 <= image.width; x += 8) {
            uint64_t pixels = 0;
            std::memcpy(&pixels, in + x, sizeof pixels);
            // Clears the high nibbles, so that the shifts cannot carry stray bits into a
            // neighbouring pixel.
            pixels &= 0x0F0F0F0F0F0F0F0Full;
            // Indexes 1 to 8 become 12 34 56 78 (hex) in memory: this step leaves those four bytes
            // in the even places, and the next two close the gaps.
            uint64_t pairs = ((pixels << 4) | (pixels >> 8)) & 0x00FF00FF00FF00FFull;
            pairs = (pairs | (pairs >> 8)) & 0x0000FFFF0000FFFFull;
            pairs = (pairs | (pairs >> 16)) & 0x00000000FFFFFFFFull;
            const auto packed_word = static_cast<uint32_t>(pairs);
            std::memcpy(out + x / 2, &packed_word, sizeof packed_word);
        }
        // The last 0 to 7 pixels, one by one. The byte is added to with an or, which relies on
        // packed starting as zeros.
        for (; x < image.width; ++x) {
            const int shift = (x & 1) != 0 ? 0 : 4;
            out[x / 2] = static_cast<uint8_t>(out[x / 2] | ((in[x] & 15) << shift));
        }
    }
    EncodedRows rows;
    rows.width = image.width;
    rows.height = image.height;
    rows.bit_depth = 4;
    rows.color_type = PNG_COLOR_TYPE_PALETTE;
    rows.row_bytes = row_bytes;
    rows.rows = packed.data();
    rows.palette = &image.palette;
    const std::optional<std::vector<uint8_t>> idat =
            DeflateRows(packed.data(), row_bytes, image.height, row_bytes, options.zlib_level);
    // Checked before libpng starts, since EncodeRows would take a null idat as a request to
    // compress the rows itself.
    if (!idat) {
        SetError(error, "compression failed");
        return std::nullopt;
    }
    // Points into the local idat, which outlives the call to Encode.
    rows.idat = &*idat;
    std::vector<uint8_t> bytes;
    std::string message;
    if (!Encode(rows, options, bytes, message)) {
        SetError(error, message);
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::vector<uint8_t>>
EncodePng(const RgbImage& image, const PngOptions& options, std::string* error)
{
    EncodedRows rows;
    rows.width = image.width;
    rows.height = image.height;
    // Three bytes a pixel without padding; bit depth and colour type keep the defaults of
    // EncodedRows, and idat stays null, so libpng does the filtering and compression.
    rows.row_bytes = static_cast<std::size_t>(image.width) * 3;
    rows.rows = image.rgb.data();
    std::vector<uint8_t> bytes;
    std::string message;
    if (!Encode(rows, options, bytes, message)) {
        SetError(error, message);
        return std::nullopt;
    }
    return bytes;
}

bool WritePng(const RgbImage& image, const std::string& path, std::string* error)
{
    std::string message;
    const std::optional<std::vector<uint8_t>> bytes = EncodePng(image, PngOptions{}, &message);
    if (!bytes) {
        // Encoding messages know nothing of the file, so the path is added here; WriteBytes puts
        // it in its own.
        SetError(error, "cannot write " + path + ": " + message);
        return false;
    }
    return WriteBytes(*bytes, path, error);
}

bool WritePng(const pc::Machine& machine, const std::string& path, std::string* error)
{
    PngOptions options;
    // The screen's pixels are not square, so the file asks to be shown at 4:3; the pixels
    // themselves are not scaled.
    options.display_width = 4;
    options.display_height = 3;
    std::string message;
    const std::optional<std::vector<uint8_t>> bytes =
            EncodePng(CaptureFrame(machine), options, &message);
    if (!bytes) {
        SetError(error, "cannot write " + path + ": " + message);
        return false;
    }
    return WriteBytes(*bytes, path, error);
}

std::optional<RgbImage> ReadPng(const std::string& path, std::string* error)
{
    // Binary mode, closed by FilePtr on each way out; errno explains a failed open, and libpng's
    // message a failed read.
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        SetError(error, "cannot open " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    RgbImage image;
    std::string message;
    if (!ReadRows(file.get(), image, message)) {
        SetError(error, "cannot read " + path + ": " + message);
        return std::nullopt;
    }
    return image;
}

std::optional<IndexedImage> ReadIndexedPng(const std::string& path, std::string* error)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        SetError(error, "cannot open " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    IndexedImage image;
    std::string message;
    // message also covers a valid PNG that is no palette image or has more than 16 colours.
    if (!ReadIndexedRows(file.get(), image, message)) {
        SetError(error, "cannot read " + path + ": " + message);
        return std::nullopt;
    }
    return image;
}

} // namespace frontends
