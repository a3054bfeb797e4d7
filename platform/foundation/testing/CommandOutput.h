#pragma once
// Runs a shell command for a test and hands back all it wrote to standard
// output (empty if it could not be started). Used on the test's thread.

#include <cstdio>
#include <string>

namespace platform::testing {

[[nodiscard]] inline std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[1024];
        while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, read);
        ::pclose(pipe);
    }
    return output;
}

} // namespace platform::testing
