#pragma once

#include <string>

#include "command_line.h"
#include "pc/machine.h"
#include "plan.h"

// One picture: drawn on a headless machine, encoded and written.
namespace rip2png {

enum class Outcome { Written, Kept, Failed };

struct JobResult {
    Outcome outcome = Outcome::Failed;
    bool warned = false;
    std::string messages; // lines for standard error, each with the program name and a line end
};

// Draws job's input with the viewer's reader and commands and writes its image as settings
// say. machine is reused from one picture to the next; nothing of one picture's state reaches
// the next. program_path locates the fonts.
JobResult ConvertJob(const Job& job,
                     const Settings& settings,
                     const std::string& program_path,
                     pc::Machine& machine);

} // namespace rip2png
