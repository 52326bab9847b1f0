/*
 * Tests the PNG encoder and the image helpers beside it: packing rows into a zlib stream, working
 * out the pixel aspect, scaling by area and stretching rows. The encoder tests take the bytes in
 * memory and walk the chunk list themselves, so that depth, palette, aspect and text are checked
 * apart from the project's own reader. One test also writes the PNG to a temporary file and reads
 * it back through both readers. The helper tests use small inputs whose results can be worked out
 * by hand.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include "png/png_writer.h"

namespace {

// The data of the first chunk of that type in a PNG, empty when there is none.
std::vector<uint8_t> Chunk(const std::vector<uint8_t>& png, const std::string& type)
{
    // The first chunk follows the eight-byte PNG signature.
    std::size_t at = 8;
    while (at + 8 <= png.size()) {
        const uint32_t length = (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) |
                                (uint32_t{png[at + 2]} << 8) | uint32_t{png[at + 3]};
        if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                        png.begin() + static_cast<std::ptrdiff_t>(at + 8)) == type) {
            return std::vector<uint8_t>(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                        png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        }
        // Four bytes each of length, type and CRC surround the data. The 13 bytes of IHDR take the
        // position from 8 to 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    return {};
}

// The caller makes sure that four bytes are there from at onwards; nothing is checked here.
uint32_t BigEndian(const std::vector<uint8_t>& bytes, std::size_t at)
{
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
           (uint32_t{bytes[at + 2]} << 8) | uint32_t{bytes[at + 3]};
}

// Writes the bytes to the temporary directory and returns the path; the caller removes the file.
// The process id in the name keeps test processes that run at the same time apart.
std::string Save(const std::vector<uint8_t>& bytes, const std::string& name)
{
    const std::string path =
            (std::filesystem::temp_directory_path() / (name + std::to_string(getpid()) + ".png"))
                    .string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the path is returned.
    std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(PngWriter, PaletteImageKeepsEveryIndexAndColourInFourBitsWithThePixelAspect)
{
    frontends::IndexedImage image;
    image.width = 641; // an odd width leaves half a byte at the end of each row
    image.height = 350;
    // A fixed seed gives the same picture on every run. The unsigned arithmetic wraps, and the top
    // four bits become the index: the first step gives 1025555898, whose top four bits are 3.
    uint32_t seed = 7;
    for (int i = 0; i < image.width * image.height; ++i) {
        seed = seed * 1664525u + 1013904223u;
        image.indexes.push_back(static_cast<uint8_t>(seed >> 28));
    }
    for (uint8_t i = 0; i < 16; ++i) {
        // Runs from 63 down to 3 in steps of four, so the sixteen entries come from sixteen
        // different EGA colours and a swapped entry shows.
        image.palette[i] = pc::EgaColorToRgb888(static_cast<uint8_t>(63 - i * 4));
    }
    frontends::PngOptions options;
    options.display_width = 4;
    options.display_height = 3;
    std::string error;
    const auto png = frontends::EncodePng(image, options, &error);
    ASSERT_TRUE(png) << error;
    const std::vector<uint8_t> header = Chunk(*png, "IHDR");
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(header[8], 4); // bit depth
    EXPECT_EQ(header[9], 3); // palette
    // Sixteen entries of three bytes.
    EXPECT_EQ(Chunk(*png, "PLTE").size(), 48u);
    const std::vector<uint8_t> phys = Chunk(*png, "pHYs");
    ASSERT_EQ(phys.size(), 9u);
    // 641 x 350 at 4:3: 3 * 641 across to 4 * 350 down.
    EXPECT_EQ(BigEndian(phys, 0), 1923u);
    // 1923 and 1400 have no common factor, so the ratio stays as it is.
    EXPECT_EQ(BigEndian(phys, 4), 1400u);
    EXPECT_EQ(phys[8], 0); // no unit: an aspect only

    const std::string path = Save(*png, "palette");
    const auto read = frontends::ReadIndexedPng(path, &error);
    const auto rgb = frontends::ReadPng(path, &error);
    // Removed before the assertion, which would leave the test and the file behind if a read
    // failed.
    std::filesystem::remove(path);
    ASSERT_TRUE(read && rgb) << error;
    EXPECT_EQ(read->width, 641);
    EXPECT_EQ(read->height, 350);
    EXPECT_TRUE(read->indexes == image.indexes);
    EXPECT_TRUE(read->palette == image.palette);
    // The RGB reader has to expand the palette to the same pixels as the direct conversion.
    EXPECT_TRUE(rgb->rgb == frontends::IndexedToRgb(image).rgb);
}

TEST(PngWriter, DeflateRowsPutsFilterNoneBeforeEachRowOfAStridedImageAtEveryLevel)
{
    // Three rows of five bytes, seven bytes apart: the last two bytes of each row stay out.
    const std::vector<uint8_t> pixels = {
            1, 2, 3, 4, 5, 99, 99, 6, 7, 8, 9, 10, 99, 99, 11, 12, 13, 14, 15};
    const std::vector<uint8_t> expected = {
            0, 1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10, 0, 11, 12, 13, 14, 15};
    // The level may change the packing but not the bytes that come out, so one expected result
    // serves for all of them.
    for (int level = 0; level <= 12; ++level) {
        const auto stream = frontends::DeflateRows(pixels.data(), 5, 3, 7, level);
        ASSERT_TRUE(stream) << "level " << level;
        std::vector<uint8_t> raw(64);
        // Goes in as the room in the buffer and comes back as the number of bytes inflated, here 3
        // * (1 + 5) = 18.
        uLongf size = raw.size();
        ASSERT_EQ(uncompress(raw.data(), &size, stream->data(), stream->size()), Z_OK)
                << "level " << level;
        raw.resize(size);
        EXPECT_TRUE(raw == expected) << "level " << level;
    }
}

TEST(PngWriter, PixelsPerUnitGiveTheDisplayAspect)
{
    // Across to down is 3 * width to 4 * height in lowest terms: 640 x 350 gives 1920 to 1400, and
    // dividing by 40 leaves 48 to 35.
    const struct {
        int width, height, across, down;
    } cases[] = {
            {640, 350, 48, 35}, // the EGA screen: pixels 35:48
            {640, 480,  1,  1},
            {160, 120,  1,  1},
            {320, 350, 24, 35},
    };
    for (const auto& c : cases) {
        const std::array<uint32_t, 2> ppu = frontends::PixelsPerUnit(c.width, c.height, 4, 3);
        EXPECT_EQ(ppu[0], static_cast<uint32_t>(c.across)) << c.width << "x" << c.height;
        EXPECT_EQ(ppu[1], static_cast<uint32_t>(c.down)) << c.width << "x" << c.height;
    }
}

TEST(PngWriter, ScaleByAreaWeighsEachOldPixelByTheAreaItCovers)
{
    frontends::RgbImage image;
    image.width = 3;
    image.height = 2;
    // Red 0, 90, 180 in both rows; green 0 in the top row and 200 in the bottom one.
    image.rgb = {0, 0, 7, 90, 0, 7, 180, 0, 7, 0, 200, 7, 90, 200, 7, 180, 200, 7};
    // Each new pixel covers one and a half old pixels across and two down.
    const frontends::RgbImage half = frontends::ScaleByArea(image, 2, 1);
    ASSERT_EQ(half.rgb.size(), 6u);
    // The first new pixel covers old pixel 0 whole and half of pixel 1: (0 + 45) / 1.5.
    EXPECT_EQ(half.rgb[0], 30);
    EXPECT_EQ(half.rgb[3], 150); // (45 + 180) / 1.5
    // Both rows weigh the same: (0 + 200) / 2.
    EXPECT_EQ(half.rgb[1], 100);
    EXPECT_EQ(half.rgb[4], 100);
    // A channel that is 7 everywhere must stay 7, which holds only if the weights are divided out
    // exactly.
    EXPECT_EQ(half.rgb[2], 7);
    // At the same size each new pixel covers one old pixel, so nothing may change.
    const frontends::RgbImage same = frontends::ScaleByArea(image, 3, 2);
    EXPECT_TRUE(same.rgb == image.rgb);
}

TEST(PngWriter, StretchRowsTakesTheRowUnderEachNewRowsCentre)
{
    frontends::IndexedImage image;
    image.width = 2;
    image.height = 350;
    for (int y = 0; y < 350; ++y) {
        // The two pixels of a row spell its number, low four bits first: row 37 holds 5 and 2.
        // Rows 256 apart look alike, since just eight bits fit.
        image.indexes.push_back(static_cast<uint8_t>(y & 15));
        image.indexes.push_back(static_cast<uint8_t>((y >> 4) & 15));
    }
    const frontends::IndexedImage tall = frontends::StretchRows(image, 480);
    ASSERT_EQ(tall.indexes.size(), 960u);
    // Starting at -1 makes the step check below demand old row 0 for the first new row.
    int previous = -1;
    for (int y = 0; y < 480; ++y) {
        // The half takes the centre of the new row: row 0 falls at 0.36 in old row 0, and row 479
        // at 349.6 in old row 349.
        const int source = static_cast<int>((y + 0.5) * 350.0 / 480.0);
        EXPECT_EQ(tall.indexes[static_cast<std::size_t>(y * 2)], source & 15) << y;
        EXPECT_EQ(tall.indexes[static_cast<std::size_t>(y * 2 + 1)], (source >> 4) & 15) << y;
        // Every old row is kept: a stretch drops none.
        EXPECT_LE(source - previous, 1) << y;
        previous = source;
    }
    // Together with the step check this shows that the stretch reaches the last old row.
    EXPECT_EQ(previous, 349);
}

} // namespace

namespace {

// The types and data of every chunk, in file order.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Chunks(const std::vector<uint8_t>& png)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> chunks;
    std::size_t at = 8;
    // A chunk takes at least 12 bytes, even with no data, so a shorter rest ends the walk.
    while (at + 12 <= png.size()) {
        const uint32_t length = BigEndian(png, at);
        const auto begin = png.begin() + static_cast<std::ptrdiff_t>(at);
        chunks.emplace_back(std::string(begin + 4, begin + 8),
                            std::vector<uint8_t>(begin + 8, begin + 8 + length));
        at += 12 + length;
    }
    return chunks;
}

TEST(PngWriter, TextPairsBecomeTextChunksInOrderBeforeTheImageData)
{
    frontends::IndexedImage image;
    image.width = 4;
    image.height = 2;
    image.indexes.assign(8, 3);
    frontends::PngOptions options;
    options.text = {
            {  "Title",        "Dusk"},
            {"Comment",  "two\nlines"},
            { "Source", "caf\xE9.rip"}, // Latin-1, as tEXt holds it
    };
    // Both overloads of the encoder, RGB and palette, have to write the same text chunks.
    for (const bool rgb : {false, true}) {
        const std::optional<std::vector<uint8_t>> png =
                rgb ? frontends::EncodePng(frontends::IndexedToRgb(image), options, nullptr)
                    : frontends::EncodePng(image, options, nullptr);
        ASSERT_TRUE(png.has_value());
        std::vector<std::string> texts;
        bool image_data_seen = false;
        for (const auto& [type, data] : Chunks(*png)) {
            if (type == "IDAT") {
                image_data_seen = true;
            } else if (type == "tEXt") {
                EXPECT_FALSE(image_data_seen) << "a text chunk after the image data";
                texts.emplace_back(data.begin(), data.end());
            }
        }
        // A text chunk is the keyword, a zero byte and the text. The lengths are given because a
        // string built from the literal alone would stop at the zero: 5 + 1 + 4 = 10 for the
        // first.
        EXPECT_EQ(texts,
                  (std::vector<std::string>{std::string("Title\0Dusk", 10),
                                            std::string("Comment\0two\nlines", 17),
                                            std::string("Source\0caf\xE9.rip", 15)}))
                << (rgb ? "RGB" : "palette");
    }
    // Without pairs, no text chunk.
    const std::optional<std::vector<uint8_t>> plain =
            frontends::EncodePng(image, frontends::PngOptions{}, nullptr);
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(Chunk(*plain, "tEXt").empty());
}

TEST(PngWriter, KeywordThatPngDoesNotAllowFailsTheEncoding)
{
    frontends::IndexedImage image;
    image.width = 1;
    image.height = 1;
    image.indexes.assign(1, 0);
    // A keyword must have 1 to 79 characters and no leading space; each of these breaks one of
    // those rules.
    for (const std::string& key : {std::string(), std::string(80, 'k'), std::string(" lead")}) {
        frontends::PngOptions options;
        options.text = {
                {key, "text"}
        };
        std::string error;
        const std::optional<std::vector<uint8_t>> png =
                frontends::EncodePng(image, options, &error);
        EXPECT_FALSE(png.has_value()) << '"' << key << '"';
        EXPECT_FALSE(error.empty());
    }
    // The longest keyword that is allowed, with an empty text, which is allowed as well.
    frontends::PngOptions longest;
    longest.text = {
            {std::string(79, 'k'), ""}
    };
    EXPECT_TRUE(frontends::EncodePng(image, longest, nullptr).has_value());
}

} // namespace
