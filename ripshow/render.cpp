// ripshow::Render: one picture drawn on a headless machine of its own.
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

std::span<const uint8_t> FrameOf(const pc::Machine& machine)
{
    return std::span<const uint8_t>(machine.ega.Pixels(),
                                    static_cast<std::size_t>(RenderWidth * RenderHeight));
}

} // namespace

Rendering Render(std::span<const std::uint8_t> picture, const RenderOptions& options)
{
    Rendering rendering;
    auto machine = std::make_unique<pc::Machine>();
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    machine->host = &host;
    Viewer viewer(*machine, options);
    viewer.on_warning = [&rendering](const std::string& warning) {
        rendering.warnings.push_back(warning);
    };
    const PlaybackSchedule schedule(options.baud, options.frame_period_us);
    std::unique_ptr<FrameSampler> sampler;
    if (options.baud > 0 && options.on_frame) {
        sampler = std::make_unique<FrameSampler>(schedule, [&](uint64_t first, uint64_t) {
            RenderFrame frame;
            frame.number = first;
            frame.time_us = schedule.TimeUs(first);
            frame.pixels = FrameOf(*machine);
            frame.palette = PaletteOf(*machine);
            return options.on_frame(frame);
        });
        viewer.read_observer = sampler.get();
    }
    rendering.error = RenderPicture(viewer, picture);
    if (rendering.error == 0 && sampler) {
        sampler->Finish(viewer.bytes_read);
    }
    machine->host = nullptr;
    if (rendering.error != 0) {
        rendering.error_line = host.ConsoleOutput();
        while (!rendering.error_line.empty() &&
               (rendering.error_line.back() == '\n' || rendering.error_line.back() == '\r')) {
            rendering.error_line.pop_back();
        }
    }
    rendering.had_rip_commands = viewer.commands_read > 0;
    const std::span<const uint8_t> frame = FrameOf(*machine);
    rendering.pixels.assign(frame.begin(), frame.end());
    for (uint8_t& index : rendering.pixels) {
        index &= 15;
    }
    rendering.palette = PaletteOf(*machine);
    return rendering;
}

} // namespace ripshow
