/*
 * Decodes an animated PNG in one pass over its chunks and keeps every screen a viewer would show.
 * An fcTL sets the rectangle, delay and blending for the fdAT after it; that image is drawn onto a
 * running RGB screen, and a copy of the screen becomes the frame. The IDAT data is gathered on the
 * way and decoded last, as the still. A failed check returns at once with what was read so far,
 * and ok is set only at the very end, so callers must look at ok first.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "gif_frames.h"

// Reads an animated PNG of 8-bit palette pixels back for tests, checking what a strict reader
// checks: the signature, every chunk's CRC, consecutive sequence numbers, the frame count of
// acTL, and frames inside the canvas.
namespace animation_test {

// Derived from ReadGif so that one set of checks can compare the frames of either format.
struct ReadApng : ReadGif {
    std::vector<uint8_t> still; // the image outside the animation, in RGB
    uint32_t plays = 0;
    std::vector<std::string> chunks; // the chunk types in file order
    int declared_frames = -1;        // the frame count of acTL; -1 without one
};

namespace detail {

// PNG stores numbers with the high byte first: 00 00 01 2C is 300. Four bytes must be readable at
// p.
inline uint32_t Get32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Succeeds only if the data unpacks to exactly expected bytes: zlib reports an error when there
// are more, and the size comparison catches fewer.
inline bool
Inflate(const std::vector<uint8_t>& data, std::size_t expected, std::vector<uint8_t>& out)
{
    out.resize(expected);
    uLongf size = static_cast<uLongf>(expected);
    return uncompress(out.data(), &size, data.data(), static_cast<uLong>(data.size())) == Z_OK &&
           size == expected;
}

} // namespace detail

inline ReadApng ReadAnimatedPng(const std::string& path)
{
    ReadApng result;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin())) {
        return result;
    }
    std::vector<uint8_t> palette;
    std::vector<uint8_t> alpha;
    bool blend_over = false;
    std::vector<uint8_t> screen;
    std::vector<uint8_t> still_data;
    uint32_t frame_count = 0;
    uint32_t next_sequence = 0;
    int fx = 0, fy = 0, fw = 0, fh = 0, delay = 0;
    bool have_control = false;
    bool ended = false;
    // Sees palette by reference, so it uses the table that a later PLTE chunk fills in.
    auto to_rgb = [&](uint8_t index, uint8_t* rgb) {
        for (int k = 0; k < 3; ++k) {
            rgb[k] = palette[static_cast<std::size_t>(index) * 3 + static_cast<std::size_t>(k)];
        }
    };
    std::size_t at = 8;
    // A chunk takes at least 12 bytes: four each for length, type and CRC. Bytes after IEND are
    // not looked at.
    while (at + 12 <= bytes.size() && !ended) {
        const uint32_t length = detail::Get32(&bytes[at]);
        if (at + 12 + length > bytes.size()) {
            return result;
        }
        const std::string type(bytes.begin() + static_cast<long>(at) + 4,
                               bytes.begin() + static_cast<long>(at) + 8);
        const uint8_t* data = &bytes[at + 8];
        // The CRC covers the type and the data but not the length field, hence length + 4 bytes
        // from the type on.
        const uLong crc = crc32(0, &bytes[at + 4], length + 4);
        if (crc != detail::Get32(data + length)) {
            return result;
        }
        // Moves on before the chunk is handled, so the continue further down cannot read the same
        // chunk again; data still points into the current one.
        at += 12 + length;
        result.chunks.push_back(type);
        if (type == "IHDR") {
            result.width = static_cast<int>(detail::Get32(data));
            result.height = static_cast<int>(detail::Get32(data + 4));
            // Bit depth 8 and colour type 3, one palette index per byte, which the pixel loops
            // below rely on.
            if (data[8] != 8 || data[9] != 3) {
                return result;
            }
            screen.assign(static_cast<std::size_t>(result.width * result.height) * 3, 0);
        } else if (type == "PLTE") {
            palette.assign(data, data + length);
        } else if (type == "tRNS") {
            alpha.assign(data, data + length);
        } else if (type == "acTL") {
            frame_count = detail::Get32(data);
            result.declared_frames = static_cast<int>(frame_count);
            result.plays = detail::Get32(data + 4);
        } else if (type == "IDAT") {
            // The still may be split over several IDAT chunks that form one zlib stream, so they
            // are joined before unpacking.
            still_data.insert(still_data.end(), data, data + length);
        } else if (type == "fcTL" || type == "fdAT") {
            // Both chunk types share one counter from 0: the first fcTL has 0, its fdAT 1, the
            // next fcTL 2.
            if (detail::Get32(data) != next_sequence++) {
                return result;
            }
            if (type == "fcTL") {
                fw = static_cast<int>(detail::Get32(data + 4));
                fh = static_cast<int>(detail::Get32(data + 8));
                fx = static_cast<int>(detail::Get32(data + 12));
                fy = static_cast<int>(detail::Get32(data + 16));
                const int num = (data[20] << 8) | data[21];
                const int den = (data[22] << 8) | data[23];
                // Delays are compared in hundredths; any other denominator gives -1, which no
                // expected delay matches.
                delay = den == 100 ? num : -1;
                // Byte 24 must be 0, leave the screen as it is after the frame, since nothing here
                // clears or restores it. Byte 25 is 0 to replace pixels or 1 to draw over them.
                if (fx + fw > result.width || fy + fh > result.height || data[24] != 0 ||
                    data[25] > 1) {
                    return result;
                }
                blend_over = data[25] == 1;
                have_control = true;
                continue;
            }
            if (!have_control) {
                return result;
            }
            // An fcTL serves a single fdAT, so a frame has to come whole in one chunk.
            have_control = false;
            std::vector<uint8_t> raw;
            const std::vector<uint8_t> compressed(data + 4, data + length);
            // Each row has one filter byte before its pixels: a 200 x 10 rectangle unpacks to 201
            // * 10 = 2010 bytes.
            if (!detail::Inflate(compressed, static_cast<std::size_t>((fw + 1) * fh), raw)) {
                return result;
            }
            for (int y = 0; y < fh; ++y) {
                for (int x = 0; x < fw; ++x) {
                    const uint8_t index = raw[static_cast<std::size_t>(y * (fw + 1) + 1 + x)];
                    // tRNS may be shorter than the palette; colours beyond its end are opaque.
                    const bool clear = index < alpha.size() && alpha[index] == 0;
                    if (clear && blend_over) {
                        continue; // over: what was there stays
                    }
                    if (clear || static_cast<std::size_t>(index) * 3 >= palette.size()) {
                        return result; // a transparent or missing colour written over the screen
                    }
                    to_rgb(index,
                           &screen[static_cast<std::size_t>(((fy + y) * result.width + fx + x) *
                                                            3)]);
                }
            }
            ShownFrame frame;
            // A copy of the whole screen, not just the rectangle, as later frames go on drawing on
            // it.
            frame.rgb = screen;
            frame.delay_cs = delay;
            frame.x = fx;
            frame.y = fy;
            frame.width = fw;
            frame.height = fh;
            result.frames.push_back(std::move(frame));
        } else if (type == "IEND") {
            ended = true;
        }
    }
    std::vector<uint8_t> raw;
    // Without an acTL the count stays 0, so a file with frames but no acTL is refused here.
    if (!ended || frame_count != result.frames.size() ||
        !detail::Inflate(
                still_data, static_cast<std::size_t>((result.width + 1) * result.height), raw)) {
        return result;
    }
    result.still.resize(static_cast<std::size_t>(result.width * result.height) * 3);
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            to_rgb(raw[static_cast<std::size_t>(y * (result.width + 1) + 1 + x)],
                   &result.still[static_cast<std::size_t>((y * result.width + x) * 3)]);
        }
    }
    result.ok = true;
    return result;
}

} // namespace animation_test
