#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "clipboard.h"
#include "complete/state.h"
#include "console/console.h"
#include "dos/dos.h"
#include "graph/graph.h"
#include "options.h"
#include "pc/machine.h"
#include "reader.h"

// One run of the viewer: everything a picture changes while it is drawn, beside what the
// machine holds. The run owns the console, the run time and the graphics context it draws
// through; every operation of the viewer is handed the run.
namespace ripshow {

struct Viewer {
    Viewer(pc::Machine& machine_in, RenderOptions options)
        : machine(machine_in)
        , console(machine_in)
        , run_time(machine_in, console)
        , graphics(machine_in)
        , render_options(std::move(options))
    {}
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    pc::Machine& machine;
    console::Console console;
    dos::RunTime run_time;
    graph::Graph graphics;
    RenderOptions render_options;
    // The command being carried out, shared by the picture's reader and its scenes.
    Command command;
    Clipboard clipboard;
    // The complete command set's state between commands.
    complete::State complete;
    // The picture file, as the program opens it.
    dos::TextFile picture_file;
    // The argument as typed, then the full upper-cased file name.
    std::string PictureName;
    // Sees each byte the reader takes (paced playback); null for none.
    ReadObserver* read_observer = nullptr;
    // Where the run's warnings go (one sentence each, without a program name).
    std::function<void(const std::string&)> on_warning;
    // For tests of the adapter check: when set, the EGA information call reports this BL.
    std::optional<uint8_t> ega_information_override;
    // For tests of the driver registration: when not null, this pointer is registered in place
    // of the linked-in driver.
    const void* driver_override = nullptr;
    // Commands the top-level reader found, and the bytes it took.
    int commands_read = 0;
    uint64_t bytes_read = 0;
    // The picture's reader while it reads.
    const Reader* reading = nullptr;

    // The bytes of the scenes the picture played, each counted when its play begins.
    uint64_t scene_bytes_read = 0;
    // Set once the work passed render_options.max_work; every later command is ignored.
    bool work_limit_reached = false;

    // The bytes taken from the picture so far.
    uint64_t PictureBytesRead() const
    {
        return reading != nullptr ? reading->BytesRead() : bytes_read;
    }
    // The work so far: the bytes read from the picture and its scenes and the pixel work of the
    // graphics context.
    uint64_t Work() const { return PictureBytesRead() + scene_bytes_read + graphics.PixelWork(); }
    // False once the work has passed the limit, when nothing more may be drawn; the first time,
    // warns through on_warning, naming the picture and the limit.
    bool WithinWorkLimit();
};

// Hands what a reader finds to the run's command set: the viewer's table, or the complete set
// with its raw text. count_commands adds each command to the run's commands_read.
class ViewerExecutor : public CommandExecutor {
public:
    ViewerExecutor(Viewer& viewer, bool count_commands)
        : m_viewer(viewer)
        , m_count(count_commands)
    {}
    void Execute(Command& command) override;
    void Text(uint8_t c) override;
    void TextLineEnd() override;

private:
    Viewer& m_viewer;
    bool m_count;
};

// The framing of the run's command set.
Framing FramingOf(const RenderOptions& options);

// Reads and executes every command of the picture file (opened in viewer.picture_file) through
// the run time, a character at a time, as the program reads it.
void RunCommands(Viewer& viewer);
// The same on bytes in memory.
void RunCommands(Viewer& viewer, std::span<const uint8_t> picture);

} // namespace ripshow
