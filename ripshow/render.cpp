// ripshow::Render and ripshow::Renderer: pictures drawn from bytes, each on a headless machine of
// its own.
#include "render.h"

#include <memory>

#include "headless/headless_host.h"
#include "pc/ega_colors.h"
#include "pc/machine.h"
#include "playback.h"
#include "ripshow.h"
#include "viewer.h"

namespace ripshow {

namespace {

// Each of the 16 palette registers is cut to its low 6 bits, the width of an EGA colour, before it
// is converted: a register holding 0xC7 gives colour 0x07.
std::array<Rgb8, 16> PaletteOf(const pc::Machine& machine)
{
    std::array<Rgb8, 16> palette{};
    for (int i = 0; i < 16; ++i) {
        const pc::Rgb888 c = pc::EgaColorToRgb888(
                static_cast<uint8_t>(machine.attribute.PaletteRegister(i) & 0x3F));
        palette[static_cast<std::size_t>(i)] = Rgb8{c.red8, c.green8, c.blue8};
    }
    return palette;
}

// Nothing is copied: the span points at what the machine's Pixels returns, so it must not outlive
// the machine, and a caller that keeps the picture has to copy it.
std::span<const uint8_t> FrameOf(const pc::Machine& machine)
{
    return std::span<const uint8_t>(machine.ega.Pixels(),
                                    static_cast<std::size_t>(RenderWidth * RenderHeight));
}

} // namespace

// One picture's run: the machine and its host, the viewer's run on it, the reader that the
// bytes are fed to, and the pacing when frames are asked for.
struct Renderer::Run {
    explicit Run(const RenderOptions& options)
        : viewer(machine, options)
        , executor(viewer, true)
        , reader(FramingOf(options), viewer.command, executor)
        , schedule(options.baud, options.frame_period_us)
    {
        machine.host = &host;
        viewer.reading = &reader;
        viewer.on_warning = [this](const std::string& warning) {
            rendering.warnings.push_back(warning);
        };
        // Without a sampler the reader has no observer and the bytes are drawn as soon as they are
        // fed. The lambda captures only this, since options is a reference whose object need not
        // outlive the constructor.
        if (options.baud > 0 && options.on_frame) {
            sampler = std::make_unique<FrameSampler>(schedule, [this](uint64_t first, uint64_t) {
                RenderFrame frame;
                frame.number = first;
                frame.time_us = schedule.TimeUs(first);
                frame.pixels = FrameOf(machine);
                frame.palette = PaletteOf(machine);
                return viewer.render_options.on_frame(frame);
            });
            reader.SetObserver(sampler.get());
        }
    }
    ~Run() { machine.host = nullptr; }
    // The lambdas capture this, and the reader refers to the viewer's command and the executor, so
    // a copy would still point into the object it was made from.
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Runs a step of the drawing; a run-time error stops the drawing where it got to.
    template<typename Step> void Draw(Step&& step)
    {
        // After one run-time error no later step runs, so the screen and the recorded error stay
        // as that error left them.
        if (stopped) {
            return;
        }
        try {
            step();
        } catch (const pc::ProgramExit& exit) {
            stopped = true;
            rendering.error = exit.code;
            rendering.error_line = host.ConsoleOutput();
            // Line ends are stripped in either order, so text ending in CR LF loses both
            // characters.
            while (!rendering.error_line.empty() &&
                   (rendering.error_line.back() == '\n' || rendering.error_line.back() == '\r')) {
                rendering.error_line.pop_back();
            }
        }
    }

    // Declaration order is construction order: the viewer is built on the machine, the executor on
    // the viewer, and the reader on both. Destruction runs backwards, so the host outlives the
    // machine that points at it.
    frontends::HeadlessHost host{frontends::HeadlessHost::EndOfInput::Enter};
    pc::Machine machine;
    Viewer viewer;
    ViewerExecutor executor;
    Reader reader;
    PlaybackSchedule schedule;
    std::unique_ptr<FrameSampler> sampler;
    Rendering rendering;
    bool stopped = false; // by a run-time error
    bool finished = false;
    uint64_t bytes_fed = 0;
};

Renderer::Renderer(const RenderOptions& options)
    : m_run(std::make_unique<Run>(options))
{
    Viewer& viewer = m_run->viewer;
    // Setup goes through Draw too, so a run-time error here does not leave the constructor; Finish
    // reports it in the result.
    m_run->Draw([&viewer] { BeginDrawingBytes(viewer); });
}

Renderer::~Renderer() = default;

void Renderer::Feed(std::span<const std::uint8_t> bytes)
{
    Run& run = *m_run;
    // Counted before the checks, so bytes that are ignored after Finish or after an error still
    // show in BytesFed.
    run.bytes_fed += bytes.size();
    if (!run.finished) {
        run.Draw([&run, bytes] { run.reader.Feed(bytes); });
    }
}

Rendering Renderer::Finish()
{
    Run& run = *m_run;
    // A second call must not finish the reader or the sampler again, so it returns the stored
    // result.
    if (run.finished) {
        return run.rendering;
    }
    run.finished = true;
    run.Draw([&run] { run.reader.Finish(); });
    run.viewer.bytes_read = run.reader.BytesRead();
    // This has to follow the reader's Finish, which draws the last commands and settles the byte
    // count. After a run-time error no closing frames are taken.
    if (!run.stopped && run.sampler) {
        run.sampler->Finish(run.viewer.bytes_read);
    }
    Rendering& rendering = run.rendering;
    rendering.had_rip_commands = run.viewer.commands_read > 0;
    rendering.work = run.viewer.Work();
    rendering.work_limit_reached = run.viewer.work_limit_reached;
    const std::span<const uint8_t> frame = FrameOf(run.machine);
    // The pixels are copied out of the machine, so the result stays valid once the renderer is
    // gone.
    rendering.pixels.assign(frame.begin(), frame.end());
    for (uint8_t& index : rendering.pixels) {
        // Keeps each value a valid index into the 16-entry palette: 0x1F becomes 15.
        index &= 15;
    }
    rendering.palette = PaletteOf(run.machine);
    return rendering;
}

std::span<const std::uint8_t> Renderer::Pixels() const
{
    return FrameOf(m_run->machine);
}

std::array<Rgb8, 16> Renderer::Palette() const
{
    return PaletteOf(m_run->machine);
}

std::uint64_t Renderer::BytesFed() const
{
    return m_run->bytes_fed;
}

Rendering Render(std::span<const std::uint8_t> picture, const RenderOptions& options)
{
    Renderer renderer(options);
    renderer.Feed(picture);
    return renderer.Finish();
}

} // namespace ripshow
