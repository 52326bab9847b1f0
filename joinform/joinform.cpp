/*
 * Wires the services of one run together and starts the flow, turning a pc::ProgramExit thrown
 * anywhere below it into a plain exit code.
 */
#include "joinform/joinform.h"

#include <utility>

namespace joinform {

// Members are built in declaration order, so each may take references to those before it.
Program::Program(pc::Machine& machine, std::vector<std::string> arguments)
    : console(machine)
    , run_time(machine, console)
    , screen(machine, run_time)
    , fader(machine, console)
    , questionnaire(console, run_time, screen)
    , comments(console, run_time, screen, questionnaire)
    , flow(console, fader, screen, questionnaire, comments)
{
    run_time.SetCommandLine(std::move(arguments));
}

int Program::Run()
{
    try {
        return flow.RunProgram();
    } catch (const pc::ProgramExit& exit) {
        return exit.code;
    }
}

int Run(pc::Machine& machine, std::vector<std::string> arguments)
{
    Program program(machine, std::move(arguments));
    return program.Run();
}

} // namespace joinform
