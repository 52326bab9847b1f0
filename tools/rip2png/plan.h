#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "streams.h"

// From the command line to the list of pictures to convert, with every check that has to pass
// before anything is written.
namespace rip2png {

struct Job {
    std::string input;      // the path read (empty for standard input)
    std::string input_name; // as messages show it
    std::string output;     // a path, or "-" for standard output
    bool keep = false;      // --no-clobber and the output exists: nothing to do
    // Standard input, read whole while planning; null for a file.
    std::shared_ptr<const std::vector<uint8_t>> standard_input;
    // A failure found while planning (a folder without pictures, standard input unreadable),
    // reported in its place among the pictures.
    std::optional<std::string> error;
};

struct Plan {
    std::vector<Job> jobs;
    // Reasons to refuse the whole run, one line each. When there are any, nothing is written:
    // an output would replace an input of the run or a file that is not a PNG image, or two
    // inputs would give the same output.
    std::vector<std::string> refusals;
};

// The jobs in input order: a folder stands for its *.rip files (any case) in name order, each
// that is not a regular file a failure in its place; "-" for standard input, read whole here.
// Standard output is refused when it is a file that is an input. Looks at the file system but
// writes nothing.
Plan PlanJobs(const Settings& settings, const StandardStreams& streams);

// Creates the -o folder and its parents; a sentence on failure.
std::optional<std::string> CreateOutputFolder(const std::string& folder);

} // namespace rip2png
