/*
 * Makes a file with mkstemp, hands its descriptor to the caller and renames the file over the
 * target on Commit; a non-empty m_temporary marks a file still to be removed.
 */
#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace frontends {

OutputFile::~OutputFile()
{
    Discard();
}

int OutputFile::Create(const std::string& path, std::string& error)
{
    Discard();
    m_path = path;
    std::string name = path + ".XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return -1;
    }
    m_temporary = name;
    // mkstemp makes the file private to its owner; umask tells the mask only by replacing it, so
    // it is set and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
    return fd;
}

bool OutputFile::Commit(std::string& error)
{
    if (std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        error = "cannot write " + m_path + ": " + std::strerror(errno);
        Discard();
        return false;
    }
    m_temporary.clear();
    return true;
}

void OutputFile::Discard()
{
    if (!m_temporary.empty()) {
        std::remove(m_temporary.c_str());
        m_temporary.clear();
    }
}

} // namespace frontends
