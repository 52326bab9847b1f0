/*
 * Feeds a picture's bytes to a Reader, whose findings come back through ViewerExecutor and go to
 * the command set that the options choose. One RunCommands pulls the bytes from the opened file,
 * the other takes them from memory. Commands and text ask WithinWorkLimit first, so past the limit
 * reading goes on but nothing more is drawn.
 */
#include "viewer.h"

#include "commands.h"
#include "platform.h"

namespace ripshow {

Framing FramingOf(const RenderOptions& options)
{
    return options.command_set == CommandSet::Complete ? Framing::Complete : Framing::Viewer;
}

bool Viewer::WithinWorkLimit()
{
    if (work_limit_reached) {
        return false;
    }
    // Work equal to the limit still draws; only more than it stops.
    if (Work() <= render_options.max_work) {
        return true;
    }
    // Set before the warning is sent, so later calls return at the first test and the warning is
    // given once.
    work_limit_reached = true;
    if (on_warning) {
        on_warning((PictureName.empty() ? std::string() : PictureName + ": ") +
                   "stopped drawing after the work limit of " +
                   std::to_string(render_options.max_work) +
                   " units; the image shows what was drawn");
    }
    return false;
}

void ViewerExecutor::Execute(Command& command)
{
    // Counted before the limit is tested, so commands_read includes commands that were not drawn.
    if (m_count) {
        ++m_viewer.commands_read;
    }
    if (!m_viewer.WithinWorkLimit()) {
        return;
    }
    if (m_viewer.render_options.command_set == CommandSet::Complete) {
        complete::ExecuteComplete(m_viewer, command);
    } else {
        ExecuteCommand(m_viewer, command);
    }
}

void ViewerExecutor::Text(uint8_t c)
{
    if (m_viewer.WithinWorkLimit()) {
        complete::TextCharacter(m_viewer, c);
    }
}

void ViewerExecutor::TextLineEnd()
{
    if (m_viewer.WithinWorkLimit()) {
        complete::TextLineEnd(m_viewer);
    }
}

namespace {

// The run's reader, seen by viewer.reading for as long as it reads, whatever ends it.
class ReadingScope {
public:
    ReadingScope(Viewer& viewer, const Reader& reader)
        : m_viewer(viewer)
    {
        m_viewer.reading = &reader;
    }
    ~ReadingScope() { m_viewer.reading = nullptr; }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

private:
    Viewer& m_viewer;
};

} // namespace

void RunCommands(Viewer& viewer)
{
    ViewerExecutor executor(viewer, true);
    Reader reader(FramingOf(viewer.render_options), viewer.command, executor);
    reader.SetObserver(viewer.read_observer);
    // Declared after reader, so it is destroyed first and viewer.reading never points at a dead
    // reader.
    const ReadingScope reading(viewer, reader);
    // The file is read a character at a time, as the reader takes them: at its end the run
    // time hands out byte 26, which the reader takes for the end.
    while (!reader.Done()) {
        const uint8_t byte = viewer.run_time.Read(viewer.picture_file);
        reader.Feed(std::span<const uint8_t>(&byte, 1));
    }
    // Stored while reader is alive, since PictureBytesRead falls back to it afterwards.
    viewer.bytes_read = reader.BytesRead();
}

void RunCommands(Viewer& viewer, std::span<const uint8_t> picture)
{
    ViewerExecutor executor(viewer, true);
    Reader reader(FramingOf(viewer.render_options), viewer.command, executor);
    reader.SetObserver(viewer.read_observer);
    reader.Feed(picture);
    // Bytes in memory bring no closing byte 26, so the reader is told of the end.
    reader.Finish();
    viewer.bytes_read = reader.BytesRead();
}

} // namespace ripshow
