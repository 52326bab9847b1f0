/*
 * Turns the inputs of the command line into a list of jobs and finds, before an image is written,
 * what would make the run destroy something. PlanJobs works in passes: it expands the inputs into
 * jobs, records the device and inode of what those jobs read, then checks the outputs against that
 * record, against one another and against what is on disk. A problem with one picture is stored in
 * its job's error and leaves the others alone, while a danger to a file goes into refusals, which
 * concern the whole run. CreateOutputFolder stands apart, since planning changes nothing on disk.
 */
#include "plan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "output_file.h"
#include "streams.h"

namespace rip2png {

namespace {

namespace fs = std::filesystem;

// Only the ASCII letters A to Z are folded, so the locale plays no part. A name that is just
// ".rip" passes too.
bool HasRipExtension(const std::string& name)
{
    if (name.size() < 4) {
        return false;
    }
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension == ".rip";
}

// Cuts the folder and the last extension: "art/b.tar.rip" gives "b.tar". A dot that starts the
// name does not count, so ".rip" stays whole and its image is called ".rip.png", not ".png".
std::string StemOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return name;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// stat follows symbolic links, so a link to a folder counts as one; a path that cannot be looked
// at does not.
bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The names of a folder that end in .rip in any case, in name order, each with why it is not
// read when it is not a regular file or a link to one: a link to nothing, a FIFO (which would
// hold the batch up until something writes to it), a device, a folder.
std::vector<std::pair<std::string, std::optional<std::string>>>
PicturesIn(const std::string& folder, std::string& error)
{
    std::vector<std::pair<std::string, std::optional<std::string>>> pictures;
    std::error_code code;
    fs::directory_iterator it(folder, code);
    // A folder that cannot be opened gives an empty list with error set; an empty list without
    // error means that no name matched. PlanJobs tells the two apart by this.
    if (code) {
        error = code.message();
        return pictures;
    }
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        if (!HasRipExtension(name)) {
            continue;
        }
        const std::string path = JoinPath(folder, name);
        std::optional<std::string> refused;
        struct stat info {};
        // stat looks through a link, so ENOENT for a name just listed points to a link whose
        // target is gone.
        if (::stat(path.c_str(), &info) != 0) {
            refused = errno == ENOENT ? "it is a symbolic link to a file that does not exist"
                                      : std::strerror(errno);
        } else if (S_ISDIR(info.st_mode)) {
            refused = "it is a folder";
        } else if (S_ISFIFO(info.st_mode)) {
            refused = "it is a FIFO; in a folder only regular files are read";
        } else if (!S_ISREG(info.st_mode)) {
            refused = "it is not a regular file";
        }
        pictures.emplace_back(path, refused);
    }
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

using FileId = std::pair<dev_t, ino_t>;

// Device and inode identify the file itself, so another spelling of its path, a symbolic link and
// a hard link all give the same id.
std::optional<FileId> IdOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileId{info.st_dev, info.st_ino};
}

} // namespace

Plan PlanJobs(const Settings& settings, const StandardStreams& streams)
{
    Plan plan;
    // Standard output, when it is a file of its own that an image written there would change.
    struct stat output_info {};
    const bool output_is_file = settings.output == "-" && !streams.output_closed &&
                                ::fstat(STDOUT_FILENO, &output_info) == 0 &&
                                S_ISREG(output_info.st_mode);
    for (const std::string& input : settings.inputs) {
        if (input == "-") {
            Job job;
            job.input_name = "standard input";
            std::string error;
            // The job carries the bytes, because a pipe cannot be read a second time.
            if (std::optional<std::vector<uint8_t>> bytes = ReadStandardInput(streams, error)) {
                job.standard_input =
                        std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
            } else {
                job.error = "cannot read standard input: " + error;
            }
            job.output = settings.output;
            plan.jobs.push_back(job);
            continue;
        }
        if (IsFolder(input)) {
            if (!settings.output_dir) {
                Job job;
                job.input = job.input_name = input;
                job.error = "cannot read " + input +
                            ": it is a folder; to convert the pictures in it, write rip2png " +
                            input + " -o DIR";
                plan.jobs.push_back(job);
                continue;
            }
            std::string error;
            const auto pictures = PicturesIn(input, error);
            if (pictures.empty()) {
                Job job;
                job.input = job.input_name = input;
                job.error = error.empty() ? "no RIPscrip files (*.rip) in the folder " + input
                                          : "cannot read the folder " + input + ": " + error;
                plan.jobs.push_back(job);
            }
            for (const auto& [picture, refused] : pictures) {
                Job job;
                job.input = job.input_name = picture;
                if (refused) {
                    job.error = "cannot read " + picture + ": " + *refused;
                } else {
                    // Names that differ only in the case of the extension meet here: a.rip and
                    // a.RIP both give a.png, which the duplicate check below refuses.
                    job.output = JoinPath(*settings.output_dir, StemOf(picture) + ".png");
                }
                plan.jobs.push_back(job);
            }
            continue;
        }
        Job job;
        job.input = job.input_name = input;
        job.output = settings.output_dir ? JoinPath(*settings.output_dir, StemOf(input) + ".png")
                                         : settings.output;
        plan.jobs.push_back(job);
    }

    // The files read, standard input among them when it is a file.
    std::map<FileId, std::string> inputs;
    for (const Job& job : plan.jobs) {
        if (job.error) {
            continue;
        }
        struct stat info {};
        // A piped standard input has no file that an output could replace, so it is recorded only
        // when it is a regular file.
        if (job.standard_input ? ::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)
                               : ::stat(job.input.c_str(), &info) == 0) {
            inputs.emplace(FileId{info.st_dev, info.st_ino}, job.input_name);
        }
    }
    // Tested apart from the loop below, which skips jobs whose output is "-". With one file
    // redirected to both ends, its id is found among the inputs.
    if (output_is_file) {
        const auto input = inputs.find(FileId{output_info.st_dev, output_info.st_ino});
        if (input != inputs.end()) {
            plan.refusals.push_back("not writing standard output: it is the same file as " +
                                    input->second + ", an input of this run");
        }
    }
    // The map points into plan.jobs, so no job may be added to that vector while it is in use.
    std::map<std::string, const Job*> outputs;
    for (Job& job : plan.jobs) {
        if (!job.error && job.output == "-" && streams.output_closed) {
            job.error = "cannot write standard output: it is closed";
        }
        if (job.error || job.output == "-") {
            continue;
        }
        // When the path is already taken, emplace leaves the earlier job in place, and the message
        // can name both inputs.
        const auto [first, inserted] = outputs.emplace(job.output, &job);
        if (!inserted) {
            plan.refusals.push_back(first->second->input_name + " and " + job.input_name +
                                    " would both be written as " + job.output);
            continue;
        }
        const ExistingFile existing =
                ExamineTarget(job.output,
                              settings.no_clobber ? ExistingTarget::Keep : ExistingTarget::Replace,
                              settings.animate ? Replaceable::GifOrPng : Replaceable::Png);
        if (!existing.exists) {
            continue; // nothing there to lose
        }
        // Comes before the input check: a kept target is not written, so it may even be an input
        // of the run.
        if (existing.keep) {
            job.keep = true;
            continue;
        }
        // Tested before existing.refusal, because being an input is the more exact reason when
        // both apply. A link to nothing has no id and falls through to the refusal.
        const std::optional<FileId> id = IdOf(job.output);
        if (id && inputs.count(*id) != 0) {
            plan.refusals.push_back("not writing over " + job.output +
                                    ": it is an input of this run");
        } else if (existing.refusal) {
            plan.refusals.push_back("not writing over " + job.output + ": " + *existing.refusal);
        }
    }
    return plan;
}

std::optional<std::string> CreateOutputFolder(const std::string& folder)
{
    std::error_code code;
    fs::create_directories(folder, code);
    // An error code is passed over when the folder is there all the same, since that is all the
    // caller needs.
    if (code && !IsFolder(folder)) {
        return "cannot create the folder " + folder + ": " + code.message();
    }
    if (!IsFolder(folder)) {
        return "cannot create the folder " + folder + ": a file of that name is in the way";
    }
    return std::nullopt;
}

} // namespace rip2png
