// Icons (.ICN files), the icon command 1I, and scenes played from local files (1R, $>file$).
//
// Files are read only from the picture's own folder and then from the icon folder given at
// start, with names compared without regard to case. A name that holds a path (a slash, a
// backslash, a drive colon, or the names "." and "..") is refused. Only regular files are
// opened, icons of at most 64 KB and scenes of at most 1 MB; scenes nest at most four deep and
// at most 64 are played in a run. Nothing here writes a file.
//
// An icon file: width - 1 and height - 1 as 16-bit little-endian numbers, then for each row the
// bit planes 3, 2, 1 and 0, each padded to whole bytes with the leftmost pixel in bit 7; any
// bytes after the last row (one is usual) are ignored.
//
// An icon that cannot be read draws a 32 x 32 box instead: colour 0 inside, a white (15) frame
// and a light red (12) cross from corner to corner; a warning of the run names it, once per
// name and run.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../clipboard.h"
#include "../options.h"
#include "../platform.h"
#include "../reader.h"
#include "../startup.h"
#include "../viewer.h"
#include "pc/machine.h"
#include "state.h"

namespace ripshow::complete {

namespace {

constexpr std::uintmax_t MaxIconBytes = 64 * 1024;
constexpr std::uintmax_t MaxSceneBytes = 1024 * 1024;
constexpr int MaxSceneDepth = 4;
constexpr int MaxScenes = 64;
constexpr int MissingIconSize = 32;

namespace fs = std::filesystem;

// One warning of the run, once per text. The names in it come from the picture, so
// control characters and bytes past ASCII are shown as "?": a picture cannot send sequences to
// the terminal this way.
void Warn(Viewer& viewer, std::string message)
{
    for (char& c : message) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code >= 127) {
            c = '?';
        }
    }
    if (viewer.complete.warned.insert(message).second && viewer.on_warning) {
        viewer.on_warning(message);
    }
}

bool HasPath(std::string_view name)
{
    return name.empty() || name == "." || name == ".." ||
           name.find_first_of("/\\:") != std::string_view::npos;
}

// The names of each searched folder, listed once per run.
const dos::FolderNames& Listing(Viewer& viewer, const std::string& folder)
{
    auto found = viewer.complete.listings.find(folder);
    if (found == viewer.complete.listings.end()) {
        found = viewer.complete.listings.emplace(folder, dos::FolderNames(folder)).first;
    }
    return found->second;
}

// The file of that name in the picture's folder or the icon folder, read whole; nothing when
// there is none or it is too large. Only a regular file is read; a FIFO or a device is passed
// over without waiting on it.
std::optional<std::string>
ReadLocalFile(Viewer& viewer, std::string_view name, std::uintmax_t limit)
{
    if (HasPath(name)) {
        Warn(viewer, "refused the file name \"" + std::string(name) + "\": it holds a path");
        return std::nullopt;
    }
    std::vector<std::string> folders{viewer.complete.picture_dir};
    if (!viewer.render_options.icon_dir.empty()) {
        folders.push_back(viewer.render_options.icon_dir);
    }
    for (const std::string& folder : folders) {
        const std::optional<std::string> file = Listing(viewer, folder).Find(name);
        if (!file) {
            continue;
        }
        const fs::path found = fs::path(folder) / *file;
        const int fd = open(found.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(fd);
            continue;
        }
        if (static_cast<std::uintmax_t>(info.st_size) > limit) {
            close(fd);
            Warn(viewer,
                 "ignored " + found.string() + ": larger than " + std::to_string(limit) + " bytes");
            return std::nullopt;
        }
        std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        close(fd);
        bytes.resize(got);
        return bytes;
    }
    return std::nullopt;
}

} // namespace

std::optional<Icon> DecodeIcon(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 4) {
        return std::nullopt;
    }
    Icon icon;
    icon.width = (bytes[0] | (bytes[1] << 8)) + 1;
    icon.height = (bytes[2] | (bytes[3] << 8)) + 1;
    if (icon.width > ScreenWidth || icon.height > ScreenHeight) {
        return std::nullopt;
    }
    const std::size_t row_bytes = static_cast<std::size_t>((icon.width + 7) / 8);
    const std::size_t needed = 4 + row_bytes * 4 * static_cast<std::size_t>(icon.height);
    if (bytes.size() < needed) {
        return std::nullopt;
    }
    icon.pixels.assign(static_cast<std::size_t>(icon.width * icon.height), 0);
    for (int r = 0; r < icon.height; ++r) {
        const uint8_t* row = bytes.data() + 4 + static_cast<std::size_t>(r) * row_bytes * 4;
        for (int c = 0; c < icon.width; ++c) {
            const uint8_t mask = static_cast<uint8_t>(0x80 >> (c & 7));
            uint8_t color = 0;
            for (int plane = 0; plane < 4; ++plane) {
                // Chunk 0 is plane 3.
                if ((row[static_cast<std::size_t>(plane) * row_bytes +
                         static_cast<std::size_t>(c / 8)] &
                     mask) != 0) {
                    color = static_cast<uint8_t>(color | (8 >> plane));
                }
            }
            icon.pixels[static_cast<std::size_t>(r * icon.width + c)] = color;
        }
    }
    return icon;
}

const Icon* FindIcon(Viewer& viewer, std::string_view name)
{
    const std::string key = UpperCase(name);
    auto found = viewer.complete.icons.find(key);
    if (found == viewer.complete.icons.end()) {
        std::optional<Icon> icon;
        if (const std::optional<std::string> bytes = ReadLocalFile(viewer, name, MaxIconBytes)) {
            icon = DecodeIcon(std::vector<uint8_t>(bytes->begin(), bytes->end()));
            if (!icon) {
                Warn(viewer,
                     "icon " + std::string(name) + " is not an icon file; a box is drawn instead");
            }
        } else {
            Warn(viewer, "icon " + std::string(name) + " not found; a box is drawn instead");
        }
        found = viewer.complete.icons.emplace(key, std::move(icon)).first;
    }
    return found->second ? &*found->second : nullptr;
}

void StampIcon(Viewer& viewer, const Icon& icon, int x, int y, int mode)
{
    const Rect vp = ViewportRect(viewer);
    const Rect clip = ClipRect(viewer);
    const int64_t left = int64_t{vp.x0} + x;
    const int64_t top = int64_t{vp.y0} + y;
    // The icon's columns and rows inside the clip rectangle, which lies on the screen.
    const int64_t c_lo = std::max<int64_t>(0, clip.x0 - left);
    const int64_t c_hi = std::min<int64_t>(icon.width - 1, clip.x1 - left);
    const int64_t r_lo = std::max<int64_t>(0, clip.y0 - top);
    const int64_t r_hi = std::min<int64_t>(icon.height - 1, clip.y1 - top);
    uint8_t* pixels = viewer.machine.ega.Pixels();
    for (int64_t r = r_lo; c_lo <= c_hi && r <= r_hi; ++r) {
        graph::CombinePixels(mode,
                             icon.pixels.data() + r * icon.width + c_lo,
                             pixels + (top + r) * ScreenWidth + left + c_lo,
                             c_hi - c_lo + 1);
    }
    FrameChanged(viewer);
}

void DrawMissingIcon(Viewer& viewer, int x, int y)
{
    const Rect vp = ViewportRect(viewer);
    const Rect clip = ClipRect(viewer);
    const Rect box{
            vp.x0 + x, vp.y0 + y, vp.x0 + x + MissingIconSize - 1, vp.y0 + y + MissingIconSize - 1};
    FillRect(viewer, box, 0, clip);
    FrameRect(viewer, box, 15, clip);
    for (int i = 1; i < MissingIconSize - 1; ++i) {
        PutPixel(viewer, box.x0 + i, box.y0 + i, 12, clip);
        PutPixel(viewer, box.x1 - i, box.y0 + i, 12, clip);
    }
    FrameChanged(viewer);
}

void StoreClipboard(Viewer& viewer, const Icon& icon, int x, int y)
{
    const int row_bytes = (icon.width + 7) / 8;
    const long size = 6L + 4L * row_bytes * icon.height;
    if (size > 0xFFFF || !(size < viewer.run_time.MaxAvail())) {
        return;
    }
    ReleaseClipboard(viewer);
    void* block = viewer.run_time.GetMem(static_cast<uint16_t>(size));
    if (block == nullptr) {
        return;
    }
    graph::PixelsToImage(icon.width, icon.height, icon.pixels.data(), block);
    viewer.clipboard.ClipboardImage = block;
    viewer.clipboard.ClipboardSize = static_cast<uint16_t>(size);
    viewer.clipboard.ClipboardHeld = true;
    viewer.clipboard.ClipboardRect = ClipboardRectType{static_cast<int16_t>(x),
                                                       static_cast<int16_t>(y),
                                                       static_cast<int16_t>(x + icon.width - 1),
                                                       static_cast<int16_t>(y + icon.height - 1)};
    viewer.complete.clip_viewport = ViewportRect(viewer);
}

void LoadIcon(Viewer& viewer)
{
    const int x = viewer.command.ReadCoordinate(0);
    const int y = viewer.command.ReadCoordinate(1);
    const int mode = viewer.command.ReadParam(4, 2);
    const int to_clipboard = viewer.command.ReadParam(6, 1);
    std::string name = viewer.command.BufferTextFrom(10);
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    if (name.find('.') == std::string::npos) {
        name += ".ICN";
    }
    const Icon* icon = FindIcon(viewer, name);
    if (icon == nullptr) {
        DrawMissingIcon(viewer, x, y);
        return;
    }
    // An icon that would go past the right or bottom edge of the screen is not drawn.
    const Rect vp = ViewportRect(viewer);
    if (vp.x0 + x + icon->width - 1 >= ScreenWidth ||
        vp.y0 + y + icon->height - 1 >= ScreenHeight) {
        return;
    }
    StampIcon(viewer, *icon, x, y, mode);
    if (to_clipboard == 1) {
        StoreClipboard(viewer, *icon, x, y);
    }
}

void PlayScene(Viewer& viewer, std::string_view requested)
{
    std::string name(requested);
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    if (name.find('.') == std::string::npos) {
        name += ".RIP";
    }
    State& s = viewer.complete;
    if (s.scene_depth >= MaxSceneDepth || s.scenes_played >= MaxScenes) {
        Warn(viewer, "scene " + name + " not played: scenes nest too deep or too many were played");
        return;
    }
    const std::optional<std::string> text = ReadLocalFile(viewer, name, MaxSceneBytes);
    if (!text) {
        Warn(viewer, "scene " + name + " not found");
        return;
    }
    ++s.scenes_played;
    ++s.scene_depth;
    // The scene uses the command buffer; the command that asked for it is finished already.
    RunSceneText(viewer, *text);
    --s.scene_depth;
}

} // namespace ripshow::complete
