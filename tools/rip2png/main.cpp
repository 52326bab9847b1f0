// rip2png: renders RIPscrip pictures to 640 x 350 PNG images through the viewer's own reader and
// command code, on a headless machine, without a display or a key wait.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "dos/dos.h"
#include "headless/headless_host.h"
#include "pc/machine.h"
#include "png/png_writer.h"
#include "rip2png/animate.h"
#include "ripshow/ripshow.h"

namespace {

constexpr const char* Usage =
        "usage: rip2png INPUT OUTPUT.png\n"
        "       rip2png INPUT... -o DIR\n"
        "       rip2png --animate INPUT OUTPUT.gif [--baud N] [--fps F]   (--animate --help)\n"
        "\n"
        "Draws each RIPscrip file as the ripshow viewer does and writes the 640 x 350 screen as a\n"
        "PNG image, in the colours of the palette as the picture leaves it. With -o, each image "
        "is\n"
        "named after its input with the extension .png and written into DIR. INPUT is a Linux "
        "path\n"
        "taken as it is.\n"
        "\n"
        "Exit code: 0 when every picture was written, 1 when any input or output failed, 2 for a\n"
        "wrong command line.\n";

struct Job {
    std::string input;
    std::string output;
};

std::string BaseNameWithoutExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return name;
}

bool Readable(const std::string& path, std::string& reason)
{
    // A directory, a FIFO or a device is refused before it is opened: opening a FIFO would wait
    // for a writer that may never come.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    std::fclose(file);
    return true;
}

bool Convert(const Job& job, const std::string& program_path)
{
    std::string reason;
    if (!Readable(job.input, reason)) {
        std::fprintf(stderr, "rip2png: cannot read %s: %s\n", job.input.c_str(), reason.c_str());
        return false;
    }
    auto machine = std::make_unique<pc::Machine>();
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    machine->host = &host;
    const int code = ripshow::RenderPicture(*machine, program_path, job.input);
    machine->host = nullptr;
    if (code != 0) {
        std::string console = host.ConsoleOutput();
        while (!console.empty() && (console.back() == '\n' || console.back() == '\r')) {
            console.pop_back();
        }
        std::fprintf(stderr,
                     "rip2png: cannot read %s: %s (exit code %d)\n",
                     job.input.c_str(),
                     console.empty() ? "the run time stopped" : console.c_str(),
                     code);
        return false;
    }
    if (!frontends::WritePng(*machine, job.output, &reason)) {
        std::fprintf(stderr, "rip2png: %s\n", reason.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--animate") {
        return rip2png::AnimateMain(std::vector<std::string>(argv + 2, argv + argc),
                                    dos::RunningProgramPath());
    }
    std::vector<std::string> inputs;
    std::string output_dir;
    bool have_dir = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (argument == "-o") {
            if (i + 1 >= argc || have_dir) {
                std::fputs(Usage, stderr);
                return 2;
            }
            output_dir = argv[++i];
            have_dir = true;
            continue;
        }
        inputs.push_back(argument);
    }

    std::vector<Job> jobs;
    if (have_dir) {
        if (inputs.empty()) {
            std::fputs(Usage, stderr);
            return 2;
        }
        for (const std::string& input : inputs) {
            std::string dir = output_dir;
            if (!dir.empty() && dir.back() != '/') {
                dir += '/';
            }
            jobs.push_back(Job{input, dir + BaseNameWithoutExtension(input) + ".png"});
        }
    } else {
        if (inputs.size() != 2) {
            std::fputs(Usage, stderr);
            return 2;
        }
        jobs.push_back(Job{inputs[0], inputs[1]});
    }

    const std::string program_path = dos::RunningProgramPath();
    bool all_written = true;
    for (const Job& job : jobs) {
        if (!Convert(job, program_path)) {
            all_written = false;
        }
    }
    return all_written ? 0 : 1;
}
