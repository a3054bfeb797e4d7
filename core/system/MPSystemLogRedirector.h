#pragma once
// Sends the standard error stream to a file and back. The first
// redirection keeps a duplicate of the original standard error; later ones
// only move the stream again; restoreLog() brings the original back. The
// shared instance restores the stream at process exit. Not thread-safe.

#include <memory>
#include <string>

class MPSystemLogRedirector {
public:
    static std::shared_ptr<MPSystemLogRedirector> redirector();
    ~MPSystemLogRedirector();

    // Appends to the file (made when absent); "/dev/null" for an empty
    // path. False, with nothing changed, when it cannot be opened.
    bool redirectLog(const std::string& path);
    void restoreLog();

    int originalLogDescriptor() const { return m_originalLogDescriptor; }

private:
    int m_originalLogDescriptor { -1 };
};
