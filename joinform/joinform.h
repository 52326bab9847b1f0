#pragma once

#include <string>
#include <vector>

#include "joinform/comment_box.h"
#include "joinform/fader.h"
#include "joinform/platform.h"
#include "joinform/program_flow.h"
#include "joinform/questionnaire.h"
#include "joinform/screen_services.h"

namespace joinform {

// One run of the application generator on a machine: its console, its run time (holding the
// command line it is given) and the program's own state, all fresh. Runs on different machines
// share nothing, so they may run in different threads at once.
struct Program {
    Program(pc::Machine& machine, std::vector<std::string> arguments);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Runs the program and returns its exit code. Once per Program.
    int Run();

    Console console;
    RunTime run_time;
    ScreenServices screen;
    Fader fader;
    Questionnaire questionnaire;
    CommentBox comments;
    ProgramFlow flow;
};

// Runs the application generator once on a machine, with a fresh Program, and returns its exit
// code. Safe to call many times in one process.
int Run(pc::Machine& machine, std::vector<std::string> arguments);

} // namespace joinform
