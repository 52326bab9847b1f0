#include "png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <png.h>

#include "pc/ega_colors.h"

namespace frontends {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr) {
        *error = text;
    }
}

// libpng reports errors by longjmp; the handler stores the message first.
void OnPngError(png_structp png, png_const_charp message)
{
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error != nullptr) {
        *error = message;
    }
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

bool WriteRows(std::FILE* file, const RgbImage& image, std::string& message)
{
    png_structp png =
            png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, OnPngError, OnPngWarning);
    if (png == nullptr) {
        message = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png,
                 info,
                 static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height),
                 8,
                 PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png,
                      &image.rgb[static_cast<std::size_t>(y) *
                                 static_cast<std::size_t>(image.width) * 3]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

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
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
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

} // namespace

RgbImage FrameToRgb(const pc::Machine& machine)
{
    RgbImage image;
    image.width = pc::EgaGraphics::Width;
    image.height = pc::EgaGraphics::Height;
    image.rgb.resize(static_cast<std::size_t>(image.width * image.height) * 3);
    pc::Rgb888 colors[16];
    for (int i = 0; i < 16; ++i) {
        colors[i] = pc::EgaColorToRgb888(
                static_cast<uint8_t>(machine.attribute.PaletteRegister(i) & 0x3F));
    }
    const uint8_t* pixels = machine.ega.Pixels();
    for (std::size_t i = 0; i < static_cast<std::size_t>(image.width * image.height); ++i) {
        const pc::Rgb888& c = colors[pixels[i] & 15];
        image.rgb[i * 3] = c.red8;
        image.rgb[i * 3 + 1] = c.green8;
        image.rgb[i * 3 + 2] = c.blue8;
    }
    return image;
}

bool WritePng(const RgbImage& image, const std::string& path, std::string* error)
{
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        SetError(error, "cannot create " + path + ": " + std::strerror(errno));
        return false;
    }
    std::string message;
    if (!WriteRows(file.get(), image, message)) {
        SetError(error, "cannot write " + path + ": " + message);
        return false;
    }
    if (std::fclose(file.release()) != 0) {
        SetError(error, "cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

bool WritePng(const pc::Machine& machine, const std::string& path, std::string* error)
{
    return WritePng(FrameToRgb(machine), path, error);
}

std::optional<RgbImage> ReadPng(const std::string& path, std::string* error)
{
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

} // namespace frontends
