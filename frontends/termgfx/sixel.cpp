/*
 * Encodes a palette image as a sixel string. Palette entries of equal colour are first merged into
 * one register, and the registers are defined up front. The image is then cut into bands of six
 * rows; for each band the pixels are gathered into one row of bit masks per register, and each
 * register in use is written over the same band in turn. EncodeSixel only scales the frame before
 * handing it to EncodeSixelImage.
 */
#include "sixel.h"

#include <array>
#include <cstdio>

namespace frontends {

namespace {

void AppendNumber(std::string& out, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    out += text;
}

// One colour's row of sixels, each the character 63 + its six-bit mask. Trailing empty sixels
// are left out and runs of four or more are written as "!" count character.
void AppendSixelRow(std::string& out, const uint8_t* masks, int width)
{
    // Trailing empties can go because every pixel belongs to exactly one register: what this
    // colour leaves blank, another paints.
    int end = width;
    while (end > 0 && masks[end - 1] == 0) {
        --end;
    }
    int x = 0;
    while (x < end) {
        const uint8_t mask = masks[x];
        int run = 1;
        while (x + run < end && masks[x + run] == mask) {
            ++run;
        }
        const char sixel = static_cast<char>(63 + mask);
        // A run of three takes three characters either way, so counting pays from four on. Masks
        // 1,1,1,1,1,0,3,0,0 become "!5@?B".
        if (run >= 4) {
            out.push_back('!');
            AppendNumber(out, run);
            out.push_back(sixel);
        } else {
            out.append(static_cast<std::size_t>(run), sixel);
        }
        x += run;
    }
}

} // namespace

int SixelPercent(uint8_t intensity8)
{
    // Adding 127 rounds to the nearest percent: 170 is 66.67 and gives 67, where plain division
    // would give 66.
    return (intensity8 * 100 + 127) / 255;
}

std::string EncodeSixelImage(const IndexedImage& image, const Palette16& palette)
{
    std::string out = "\033P0;1;0q\"1;1;";
    AppendNumber(out, image.width);
    out.push_back(';');
    AppendNumber(out, image.height);

    // The register each colour index draws with: the first index that shows the same colour.
    std::array<int, 16> register_of{};
    for (int i = 0; i < 16; ++i) {
        register_of[static_cast<std::size_t>(i)] = i;
        // The search runs upwards, so j is the lowest index with this colour. It has no earlier
        // equal itself, which means its register has already been defined.
        for (int j = 0; j < i; ++j) {
            if (palette[static_cast<std::size_t>(j)] == palette[static_cast<std::size_t>(i)]) {
                register_of[static_cast<std::size_t>(i)] = j;
                break;
            }
        }
        if (register_of[static_cast<std::size_t>(i)] == i) {
            const pc::Rgb888& c = palette[static_cast<std::size_t>(i)];
            out.push_back('#');
            AppendNumber(out, i);
            out += ";2;";
            AppendNumber(out, SixelPercent(c.red8));
            out.push_back(';');
            AppendNumber(out, SixelPercent(c.green8));
            out.push_back(';');
            AppendNumber(out, SixelPercent(c.blue8));
        }
    }

    const auto width = static_cast<std::size_t>(image.width);
    // One row of masks per register: the sixel of register reg in column x is at reg * width + x.
    std::vector<uint8_t> masks(16 * width);
    for (int band_top = 0; band_top < image.height; band_top += 6) {
        // Without clearing, pixels of the band above would be drawn again in this one.
        std::fill(masks.begin(), masks.end(), uint8_t{0});
        std::array<bool, 16> used{};
        // The last band may be short: at height 350 it starts at row 348 and has two rows, so bits
        // 2 to 5 stay zero.
        for (int k = 0; k < 6 && band_top + k < image.height; ++k) {
            const uint8_t* row = &image.pixels[static_cast<std::size_t>(band_top + k) * width];
            for (std::size_t x = 0; x < width; ++x) {
                const auto reg = static_cast<std::size_t>(register_of[row[x] & 15]);
                // The top row of the band is bit 0, the lowest bit of the sixel.
                masks[reg * width + x] = static_cast<uint8_t>(masks[reg * width + x] | (1 << k));
                used[reg] = true;
            }
        }
        bool first = true;
        for (std::size_t reg = 0; reg < 16; ++reg) {
            if (!used[reg]) {
                continue;
            }
            if (!first) {
                out.push_back('$'); // back to the start of the band for the next colour
            }
            first = false;
            out.push_back('#');
            AppendNumber(out, static_cast<int>(reg));
            AppendSixelRow(out, &masks[reg * width], image.width);
        }
        if (band_top + 6 < image.height) {
            out.push_back('-'); // the next band
        }
    }
    out += "\033\\";
    return out;
}

std::string EncodeSixel(const IndexedImage& frame, const Palette16& palette, Size target)
{
    return EncodeSixelImage(ScaleNearest(frame, target.width, target.height), palette);
}

} // namespace frontends
