#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "headless/stdio_host.h"
#include "pc/machine.h"
#include "ripshow/ripshow.h"

namespace {

// The front end that shows the viewer: for now console text on standard output and one key
// from standard input.
std::unique_ptr<pc::Host> ChooseHost()
{
    return std::make_unique<frontends::StdioHost>();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv, argv + argc);
    if (arguments.empty()) {
        arguments.emplace_back();
    }
    arguments[0] = dos::RunningProgramPath();
    auto machine = std::make_unique<pc::Machine>();
    std::unique_ptr<pc::Host> host = ChooseHost();
    machine->host = host.get();
    const int exit_code = ripshow::Run(*machine, std::move(arguments));
    machine->host = nullptr;
    return exit_code;
}
