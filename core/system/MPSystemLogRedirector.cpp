/*
 * Changes what the standard error descriptor refers to with dup2, so code that writes to stderr
 * follows without being told.
 */
#include "core/system/MPSystemLogRedirector.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

std::shared_ptr<MPSystemLogRedirector> MPSystemLogRedirector::redirector()
{
    // Destroyed at exit, which restores the stream.
    static auto shared = std::make_shared<MPSystemLogRedirector>();
    return shared;
}

MPSystemLogRedirector::~MPSystemLogRedirector()
{
    restoreLog();
}

bool MPSystemLogRedirector::redirectLog(const std::string& path)
{
    const std::string target = path.empty() ? "/dev/null" : path;
    int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Saved only when nothing is held; otherwise a second redirection would keep the first log
    // file as the original. The 3 keeps the copy clear of the standard descriptors 0 to 2.
    if (m_originalLogDescriptor < 0)
        m_originalLogDescriptor = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    std::fflush(stderr);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    return true;
}

void MPSystemLogRedirector::restoreLog()
{
    if (m_originalLogDescriptor < 0)
        return;
    std::fflush(stderr);
    ::dup2(m_originalLogDescriptor, STDERR_FILENO);
    ::close(m_originalLogDescriptor);
    // Makes a repeated restore, or the destructor after one, do nothing.
    m_originalLogDescriptor = -1;
}
