#pragma once

#include <string>

namespace frontends {

// A file written under a temporary name beside its target and given the target's name only
// when complete, so that a failed write leaves neither a partial file nor a harmed old one.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile(); // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file, with the permissions a new file gets; returns its
    // descriptor, or -1 with a sentence in error.
    int Create(const std::string& path, std::string& error);
    // Renames the written (and closed) temporary file to the target.
    bool Commit(std::string& error);
    // Removes the temporary file now.
    void Discard();

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::string m_temporary;
};

} // namespace frontends
