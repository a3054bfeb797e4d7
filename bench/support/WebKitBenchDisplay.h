#pragma once
// The display a benchmark on the web engine runs on: the one named by
// STEWARD_TEST_DISPLAY_FILE, else DISPLAY, else a private Xvfb started
// through the tests' fixture script (stopped by exitProgram).
// Main thread only.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/foundation/Environment.h"

namespace benchsupport {

class WebKitBenchDisplay {
public:
    explicit WebKitBenchDisplay(std::string fixtureScript) : m_script(std::move(fixtureScript))
    {
        if (std::getenv("STEWARD_TEST_DISPLAY_FILE"))
            return;
        if (const char* display = std::getenv("DISPLAY")) {
            const std::string folder = (std::filesystem::temp_directory_path() / "steward-bench-display").string();
            std::filesystem::create_directories(folder);
            std::ofstream(folder + "/display") << display;
            platform::environment::set("STEWARD_TEST_DISPLAY_FILE", (folder + "/display").c_str());
            return;
        }
        m_fixture = (std::filesystem::temp_directory_path() / "steward-bench-xvfb").string();
        const std::string start = "sh '" + m_script + "' start '" + m_fixture + "' >/dev/null";
        if (std::system(start.c_str()) != 0) {
            std::fprintf(stderr, "could not start Xvfb\n");
            m_failed = true;
            m_fixture.clear();
            return;
        }
        platform::environment::set("STEWARD_TEST_DISPLAY_FILE", (m_fixture + "/display").c_str());
    }
    WebKitBenchDisplay(const WebKitBenchDisplay&) = delete;
    WebKitBenchDisplay& operator=(const WebKitBenchDisplay&) = delete;

    [[nodiscard]] bool failed() const { return m_failed; }

    // Ends the program with `status`: output flushed, then the private
    // Xvfb stopped. The toolkit still holds its connection to that server
    // and ends the process with status 1 (dropping buffered output) once it
    // notices the server gone, so nothing runs after the server stops.
    [[noreturn]] void exitProgram(int status)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        if (!m_fixture.empty()) {
            const std::string stop = "sh '" + m_script + "' stop '" + m_fixture + "'";
            if (std::system(stop.c_str()) != 0) {
                std::fprintf(stderr, "could not stop Xvfb\n");
                std::fflush(stderr);
            }
        }
        std::_Exit(status);
    }

private:
    std::string m_script;
    std::string m_fixture;
    bool m_failed { false };
};

} // namespace benchsupport
