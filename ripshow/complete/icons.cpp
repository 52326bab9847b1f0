// Icons (.ICN files), the icon command 1I, and scenes played from local files (1R, $>file$).
//
// Files are read only from the picture's own folder and then from the icon folder given at
// start, with names compared without regard to case; a picture with no folder of its own searches
// the icon folder alone. A name that holds a path (a slash, a backslash, a drive colon, or the
// names "." and "..") is refused. Only regular files are opened, each opened within its folder
// after its type is known: a link is followed only to a name of the same folder, and a link out
// of the folder, a folder, a device, a FIFO or a socket is passed over with a warning, as is a
// file too large (icons of at most 128 KB, enough for a full-screen icon, and scenes of at most
// 1 MB). Scenes nest at most four deep and at most 64 are played in a run; the decoded icons of a
// run hold at most 16 MB. Nothing here writes a file.
//
// An icon file: width - 1 and height - 1 as 16-bit little-endian numbers, then for each row the
// bit planes 3, 2, 1 and 0, each padded to whole bytes with the leftmost pixel in bit 7; any
// bytes after the last row (one is usual) are ignored.
//
// An icon that cannot be read draws a 32 x 32 box instead: colour 0 inside, a white (15) frame
// and a light red (12) cross from corner to corner; a warning of the run names it, once per
// name and run.
#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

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

// A full-screen icon, 640 x 350 pixels, is 4 + 80 * 4 * 350 = 112,004 bytes with its header.
constexpr std::uintmax_t MaxIconBytes = 128 * 1024;
constexpr std::uintmax_t MaxSceneBytes = 1024 * 1024;
// The most the decoded icons of one run may hold, at a byte a pixel: 74 full-screen icons.
constexpr std::size_t MaxIconMemory = 16 * 1024 * 1024;
// Links followed from a name to the regular file it stands for, all within one folder.
constexpr int MaxLinkSteps = 4;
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

// A file descriptor, closed when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd)
    {}
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd = -1;
};

std::string KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

// What one folder gave for a name.
struct FolderFile {
    FileDescriptor file;                // open on a regular file of the folder, or not open
    std::uintmax_t size = 0;            // its size
    std::optional<std::string> refusal; // why the entry of that name was not opened
};

// Opens the entry of the folder open as `folder` when it is a regular file, or a link that
// leads, by names of the same folder and in at most MaxLinkSteps links, to one. The type is
// known before anything is opened, so a FIFO, a device, a socket or a folder is never opened,
// and nothing outside the folder is looked at. A name that is not there gives neither file nor
// refusal; `shown` is the entry as warnings show it.
FolderFile OpenInFolder(int folder, std::string entry, const std::string& shown)
{
    FolderFile result;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (fstatat(folder, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return result;
        }
        const std::string via = links == 0 ? shown + " is " : shown + " links to " + entry + ", ";
        if (S_ISLNK(info.st_mode)) {
            if (links == MaxLinkSteps) {
                result.refusal = shown + " is a chain of more than " +
                                 std::to_string(MaxLinkSteps) + " links";
                return result;
            }
            std::string target(PATH_MAX, '\0');
            const ssize_t length = readlinkat(folder, entry.c_str(), target.data(), target.size());
            if (length < 0) {
                return result;
            }
            target.resize(static_cast<std::size_t>(length));
            if (target.empty() || target == "." || target == ".." ||
                target.find('/') != std::string::npos) {
                result.refusal = shown + " links to " + target + ", not to a name in its folder";
                return result;
            }
            entry = target;
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            result.refusal = via + KindOf(info.st_mode);
            return result;
        }
        FileDescriptor file(
                openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {};
        if (file.Get() < 0 || fstat(file.Get(), &opened) != 0) {
            return result;
        }
        // The entry changed between the look and the open.
        if (!S_ISREG(opened.st_mode) || opened.st_ino != info.st_ino ||
            opened.st_dev != info.st_dev) {
            result.refusal = via + KindOf(opened.st_mode);
            return result;
        }
        result.size = static_cast<std::uintmax_t>(opened.st_size);
        result.file = std::move(file);
        return result;
    }
}

// The file of that name in the picture's folder or the icon folder, read whole. An entry of
// that name that is not read (too large, not a regular file, a link out of its folder) is named
// in `refused` and the search goes on; when a later folder gives the file, one warning names
// what was passed over. Nothing when neither folder gives one.
std::optional<std::string>
ReadLocalFile(Viewer& viewer, std::string_view name, std::uintmax_t limit, std::string& refused)
{
    if (HasPath(name)) {
        Warn(viewer, "refused the file name \"" + std::string(name) + "\": it holds a path");
        return std::nullopt;
    }
    std::vector<std::string> folders;
    // A picture with no folder of its own (from standard input, or bytes handed to Render)
    // searches only the icon folder.
    if (!viewer.complete.picture_dir.empty()) {
        folders.push_back(viewer.complete.picture_dir);
    }
    if (!viewer.render_options.icon_dir.empty()) {
        folders.push_back(viewer.render_options.icon_dir);
    }
    for (const std::string& folder : folders) {
        const std::optional<std::string> entry = Listing(viewer, folder).Find(name);
        if (!entry) {
            continue;
        }
        const FileDescriptor folder_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder_fd.Get() < 0) {
            continue;
        }
        const std::string shown = (fs::path(folder) / *entry).string();
        FolderFile found = OpenInFolder(folder_fd.Get(), *entry, shown);
        if (found.file.Get() >= 0 && found.size > limit) {
            found.refusal = shown + " is larger than " + std::to_string(limit) + " bytes";
        }
        if (found.refusal) {
            refused += (refused.empty() ? "" : "; ") + *found.refusal;
            continue;
        }
        if (found.file.Get() < 0) {
            continue;
        }
        std::string bytes(static_cast<std::size_t>(found.size), '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = read(found.file.Get(), bytes.data() + got, bytes.size() - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        if (!refused.empty()) {
            Warn(viewer, refused + "; " + shown + " is read instead");
        }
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
    State& s = viewer.complete;
    const std::string key = UpperCase(name);
    auto found = s.icons.find(key);
    if (found == s.icons.end()) {
        std::optional<Icon> icon;
        std::string refused;
        if (s.icons_full) {
            // The warning was given when the first icon did not fit.
        } else if (const std::optional<std::string> bytes =
                           ReadLocalFile(viewer, name, MaxIconBytes, refused)) {
            icon = DecodeIcon(std::vector<uint8_t>(bytes->begin(), bytes->end()));
            if (!icon) {
                Warn(viewer,
                     "icon " + std::string(name) + " is not an icon file; a box is drawn instead");
            } else if (icon->pixels.size() > MaxIconMemory - s.icon_bytes) {
                icon.reset();
                s.icons_full = true;
                Warn(viewer,
                     "icon " + std::string(name) + " and the new icons after it are drawn as " +
                             "boxes: the icons of a picture may hold at most " +
                             std::to_string(MaxIconMemory / (1024 * 1024)) + " MB decoded");
            } else {
                s.icon_bytes += icon->pixels.size();
            }
        } else if (!refused.empty()) {
            Warn(viewer,
                 "icon " + std::string(name) + " not drawn: " + refused +
                         "; a box is drawn instead");
        } else {
            Warn(viewer, "icon " + std::string(name) + " not found; a box is drawn instead");
        }
        found = s.icons.emplace(key, std::move(icon)).first;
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
        graph::CombinePixels(
                mode,
                icon.pixels.data() + static_cast<std::ptrdiff_t>(r * icon.width + c_lo),
                pixels + static_cast<std::ptrdiff_t>((top + r) * ScreenWidth + left + c_lo),
                static_cast<std::ptrdiff_t>(c_hi - c_lo + 1));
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
    viewer.graphics.AddPixelWork(static_cast<uint64_t>(icon->width) *
                                 static_cast<uint64_t>(icon->height) * (to_clipboard == 1 ? 2 : 1));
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
    std::string refused;
    const std::optional<std::string> text = ReadLocalFile(viewer, name, MaxSceneBytes, refused);
    if (!text) {
        Warn(viewer,
             refused.empty() ? "scene " + name + " not found"
                             : "scene " + name + " not played: " + refused);
        return;
    }
    // The scene's bytes count against the picture's work limit, which it shares.
    viewer.scene_bytes_read += text->size();
    if (!viewer.WithinWorkLimit()) {
        return;
    }
    ++s.scenes_played;
    ++s.scene_depth;
    // The scene uses the command buffer; the command that asked for it is finished already.
    RunSceneText(viewer, *text);
    --s.scene_depth;
}

} // namespace ripshow::complete
