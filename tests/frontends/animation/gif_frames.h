/*
 * Decodes a GIF with giflib and composes it onto one RGB screen that starts black. The file is
 * slurped whole; then each image is painted in file order over what the earlier ones left, and the
 * screen as it stands is stored with that image's delay and rectangle. ok turns true at the very
 * end, so a file that fails to open or decode gives a result with ok false and no frames.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gif_lib.h>

// Reads an animated GIF back for tests: every image composed over the ones before it, as a
// viewer shows them, in 8-bit RGB, with each image's delay and rectangle.
namespace animation_test {

struct ShownFrame {
    std::vector<uint8_t> rgb; // the whole screen after this image
    int delay_cs = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool local_palette = false;
};

struct ReadGif {
    bool ok = false;
    int width = 0;
    int height = 0;
    bool loops = false; // a NETSCAPE2.0 looping block is present
    std::vector<ShownFrame> frames;
};

inline ReadGif ReadAnimatedGif(const std::string& path)
{
    ReadGif result;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        return result;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        // A failed slurp leaves the file open, so it is closed here too.
        DGifCloseFile(gif, &error);
        return result;
    }
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    std::vector<uint8_t> screen(static_cast<std::size_t>(result.width * result.height) * 3, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE) {
                result.loops = true;
            }
        }
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        const GifImageDesc& desc = image.ImageDesc;
        // An image's own palette takes precedence over the one shared by the file.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[y * desc.Width + x];
                // giflib gives -1 for a control block without a transparent colour, which no index
                // equals. A skipped pixel keeps the colour of the earlier images.
                if (index == control.TransparentColor) {
                    continue;
                }
                const GifColorType& c = map->Colors[index];
                // On a screen 10 wide, pixel (1, 2) of an image at (3, 4) starts at ((4 + 2) * 10
                // + 3 + 1) * 3 = 192.
                const std::size_t at = static_cast<std::size_t>(
                        ((desc.Top + y) * result.width + desc.Left + x) * 3);
                screen[at] = c.Red;
                screen[at + 1] = c.Green;
                screen[at + 2] = c.Blue;
            }
        }
        ShownFrame frame;
        // Copied, not moved: the next image paints on the same screen.
        frame.rgb = screen;
        frame.delay_cs = control.DelayTime;
        frame.x = desc.Left;
        frame.y = desc.Top;
        frame.width = desc.Width;
        frame.height = desc.Height;
        frame.local_palette = desc.ColorMap != nullptr;
        result.frames.push_back(std::move(frame));
    }
    DGifCloseFile(gif, &error);
    result.ok = true;
    return result;
}

} // namespace animation_test
