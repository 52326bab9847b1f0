#include "plan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "output_file.h"

namespace rip2png {

namespace {

namespace fs = std::filesystem;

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

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The picture files of a folder in name order: regular files, or links to them, whose names end
// in .rip in any case.
std::vector<std::string> PicturesIn(const std::string& folder, std::string& error)
{
    std::vector<std::string> names;
    std::error_code code;
    fs::directory_iterator it(folder, code);
    if (code) {
        error = code.message();
        return names;
    }
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        std::error_code ignored;
        if (HasRipExtension(name) && entry.is_regular_file(ignored)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    for (std::string& name : names) {
        name = JoinPath(folder, name);
    }
    return names;
}

// Standard input read whole into memory.
std::optional<std::vector<uint8_t>> ReadStandardInput(std::string& error)
{
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) {
            return bytes;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = std::strerror(errno);
            return std::nullopt;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

using FileId = std::pair<dev_t, ino_t>;

std::optional<FileId> IdOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileId{info.st_dev, info.st_ino};
}

} // namespace

Plan PlanJobs(const Settings& settings)
{
    Plan plan;
    for (const std::string& input : settings.inputs) {
        if (input == "-") {
            Job job;
            job.input_name = "standard input";
            std::string error;
            if (std::optional<std::vector<uint8_t>> bytes = ReadStandardInput(error)) {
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
            const std::vector<std::string> pictures = PicturesIn(input, error);
            if (pictures.empty()) {
                Job job;
                job.input = job.input_name = input;
                job.error = error.empty() ? "no RIPscrip files (*.rip) in the folder " + input
                                          : "cannot read the folder " + input + ": " + error;
                plan.jobs.push_back(job);
            }
            for (const std::string& picture : pictures) {
                Job job;
                job.input = job.input_name = picture;
                job.output = JoinPath(*settings.output_dir, StemOf(picture) + ".png");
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

    std::set<FileId> inputs;
    for (const Job& job : plan.jobs) {
        if (!job.error && !job.standard_input) {
            if (const std::optional<FileId> id = IdOf(job.input)) {
                inputs.insert(*id);
            }
        }
    }
    std::map<std::string, const Job*> outputs;
    for (Job& job : plan.jobs) {
        if (job.error || job.output == "-") {
            continue;
        }
        const auto [first, inserted] = outputs.emplace(job.output, &job);
        if (!inserted) {
            plan.refusals.push_back(first->second->input_name + " and " + job.input_name +
                                    " would both be written as " + job.output);
            continue;
        }
        struct stat info {};
        if (::lstat(job.output.c_str(), &info) != 0) {
            continue; // nothing there to lose
        }
        if (settings.no_clobber) {
            job.keep = true;
            continue;
        }
        const std::optional<FileId> id = IdOf(job.output);
        if (id && inputs.count(*id) != 0) {
            plan.refusals.push_back("not writing over " + job.output +
                                    ": it is an input of this run");
        } else if (const std::optional<std::string> reason = ReasonNotToReplace(
                           job.output,
                           settings.animate ? Replaceable::GifOrPng : Replaceable::Png)) {
            plan.refusals.push_back("not writing over " + job.output + ": " + *reason);
        }
    }
    return plan;
}

std::optional<std::string> CreateOutputFolder(const std::string& folder)
{
    std::error_code code;
    fs::create_directories(folder, code);
    if (code && !IsFolder(folder)) {
        return "cannot create the folder " + folder + ": " + code.message();
    }
    if (!IsFolder(folder)) {
        return "cannot create the folder " + folder + ": a file of that name is in the way";
    }
    return std::nullopt;
}

} // namespace rip2png
