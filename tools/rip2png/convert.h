#pragma once

#include <memory>
#include <string>

#include "command_line.h"
#include "plan.h"
#include "ripshow/render.h"

// One picture: read into memory, drawn through ripshow::Render, encoded and written.
namespace rip2png {

enum class Outcome { Written, Kept, Failed };

struct JobResult {
    Outcome outcome = Outcome::Failed;
    bool warned = false;
    std::string messages; // lines for standard error, each with the program name and a line end
};

// Draws job's input with the viewer's reader and commands and writes its image as settings
// say, with the stroked fonts read once for the batch. Safe to call from several threads at
// once, each drawing and writing its own picture.
JobResult ConvertJob(const Job& job,
                     const Settings& settings,
                     const std::shared_ptr<const ripshow::FontFiles>& fonts);

} // namespace rip2png
