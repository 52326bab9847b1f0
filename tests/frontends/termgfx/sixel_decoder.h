/*
 * Decodes one sixel image from the front of a byte string into a grid of register numbers and a
 * table of register colours. The introducer and the raster attributes are read first and fix the
 * size; the data is then taken byte by byte, with a column, a band and a current register as its
 * state. The first byte that breaks the accepted form ends the decoding with a message. Bytes
 * after the terminator are not looked at, but the length taken is returned, so a caller can notice
 * them.
 */
#pragma once

#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A small sixel decoder for the tests: enough of the format to read back what the encoder
// writes, strict about everything else, so that a stray byte fails the test.
struct DecodedSixel {
    int width = 0;
    int height = 0;
    std::map<int, std::array<int, 3>> registers; // colour register -> percent red, green, blue
    std::vector<int> pixels;                     // register drawn at each pixel, -1 where none
    std::size_t length = 0;                      // bytes taken, terminator included
};

// Returns nothing on failure, with the reason in error unless that is null. On success error is
// left as it was.
inline std::optional<DecodedSixel> DecodeSixel(std::string_view bytes, std::string* error)
{
    auto fail = [error](const std::string& why) -> std::optional<DecodedSixel> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    std::size_t i = 0;
    if (bytes.substr(0, 2) != "\033P") {
        return fail("no device control string");
    }
    i = 2;
    // The introducer's parameters are skipped: digits and semicolons pass, their values are not
    // used.
    while (i < bytes.size() && bytes[i] != 'q') {
        if (!((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
            return fail("bad byte in the introducer");
        }
        ++i;
    }
    if (i >= bytes.size()) {
        return fail("no q");
    }
    ++i;
    // Reads a decimal number at i and stops at the first other byte. It returns -1 when there is
    // no digit, so a missing number is not taken for 0.
    auto number = [&bytes, &i]() {
        int value = 0;
        bool any = false;
        while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
            value = value * 10 + (bytes[i] - '0');
            ++i;
            any = true;
        }
        return any ? value : -1;
    };
    DecodedSixel image;
    if (i >= bytes.size() || bytes[i] != '"') {
        return fail("no raster attributes");
    }
    ++i;
    // Pixel aspect as two numbers, then width and height, as in "1;1;640;480 after the opening
    // quote. No separator follows the fourth number.
    int values[4] = {};
    for (int k = 0; k < 4; ++k) {
        values[k] = number();
        if (k < 3) {
            if (i >= bytes.size() || bytes[i] != ';') {
                return fail("short raster attributes");
            }
            ++i;
        }
    }
    if (values[0] != 1 || values[1] != 1) {
        return fail("pixels are not square");
    }
    image.width = values[2];
    image.height = values[3];
    if (image.width <= 0 || image.height <= 0) {
        return fail("no size");
    }
    image.pixels.assign(static_cast<std::size_t>(image.width * image.height), -1);
    int x = 0;
    int band = 0;
    int current = -1;
    // Draws one column of six pixels count times, moving x on. Bit 0 is the top row, so '~' - '?'
    // = 63 fills the column and 'A' - '?' = 2 sets its second row alone.
    auto put = [&](int mask, int count) -> bool {
        for (int n = 0; n < count; ++n, ++x) {
            for (int k = 0; k < 6; ++k) {
                if ((mask & (1 << k)) == 0) {
                    continue;
                }
                const int y = band * 6 + k;
                // Checked for set bits alone, so the last band of a 13-row image may use its top
                // row, y = 12, and must leave the other five blank.
                if (x >= image.width || y >= image.height || current < 0) {
                    return false;
                }
                image.pixels[static_cast<std::size_t>(y * image.width + x)] = current;
            }
        }
        return true;
    };
    while (i < bytes.size()) {
        const char c = bytes[i];
        // ESC followed by a backslash is the one way to succeed; another ESC is an error.
        if (c == '\033') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\\') {
                image.length = i + 2;
                return image;
            }
            return fail("escape inside the image");
        }
        ++i;
        if (c == '#') {
            const int reg = number();
            if (reg < 0 || reg > 255) {
                return fail("bad register");
            }
            // With parameters '#' defines a register and leaves the current one alone; without
            // them it selects a register, which must have been defined.
            if (i < bytes.size() && bytes[i] == ';') {
                ++i;
                // System 2 is RGB in percent. It is judged after the channels have been read, so a
                // bad channel is reported first.
                const int system = number();
                std::array<int, 3> rgb{};
                for (int& channel : rgb) {
                    if (i >= bytes.size() || bytes[i] != ';') {
                        return fail("short colour");
                    }
                    ++i;
                    channel = number();
                    if (channel < 0 || channel > 100) {
                        return fail("colour out of range");
                    }
                }
                if (system != 2) {
                    return fail("not an RGB colour");
                }
                image.registers[reg] = rgb;
            } else {
                if (image.registers.count(reg) == 0) {
                    return fail("register used before it is defined");
                }
                current = reg;
            }
        } else if (c == '!') {
            // The repeated sixel follows the count directly, as in !100~. A missing count is -1
            // and fails with zero.
            const int count = number();
            if (count <= 0 || i >= bytes.size() || bytes[i] < '?' || bytes[i] > '~') {
                return fail("bad repeat");
            }
            if (!put(bytes[i] - '?', count)) {
                return fail("repeat past the image");
            }
            ++i;
        } else if (c == '$') {
            // Back to column 0 in the same band, so that another colour can be laid over it; '-'
            // also goes down six rows.
            x = 0;
        } else if (c == '-') {
            x = 0;
            ++band;
        } else if (c >= '?' && c <= '~') {
            if (!put(c - '?', 1)) {
                return fail("sixel past the image");
            }
        } else {
            return fail(std::string("unexpected byte ") +
                        std::to_string(static_cast<unsigned char>(c)));
        }
    }
    return fail("no string terminator");
}
