// The application's entry point.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/foundation/Application.h"
#include "platform/foundation/RunLoop.h"

namespace {

class StewardDelegate final : public platform::ApplicationDelegate {
public:
    explicit StewardDelegate(std::optional<double> exitAfter) : m_exitAfter(exitAfter) { }

    bool didFinishLaunching(platform::Application&, const platform::Value&) override
    {
        std::puts("Steward: the platform foundation (run loops, threads, queues, notifications, the application) "
                  "is built; the application shell is not yet.");
        std::fflush(stdout);
        if (m_exitAfter) {
            auto application = platform::Application::sharedApplication();
            platform::RunLoop::main()->performAfterDelay(*m_exitAfter, this, [application] { application->terminate(); });
        }
        return true;
    }

private:
    std::optional<double> m_exitAfter;
};

std::optional<double> parseSeconds(const char* text)
{
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    double seconds = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<double> exitAfter;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("steward 0.1");
            return 0;
        }
        if (std::strcmp(argv[i], "--exit-after") == 0) {
            exitAfter = parseSeconds(i + 1 < argc ? argv[i + 1] : nullptr);
            if (!exitAfter) {
                std::fputs("usage: steward [--version] [--exit-after SECONDS]\n", stderr);
                return 2;
            }
            ++i;
        }
    }
    return platform::Application::main(argc, argv, [exitAfter] { return std::make_shared<StewardDelegate>(exitAfter); });
}
