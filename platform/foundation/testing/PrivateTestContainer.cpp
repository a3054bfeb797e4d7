// Every test program runs in a container of its own, made empty when the
// program starts and removed when it ends. Without it a test that reads the
// settings before choosing a container of its own gets the user's real ones
// (~/.local/share/steward), which other test programs running at the same
// time rewrite when they exit; and tests would leave their settings and
// documents in the user's container.
//
// A container named by STEWARD_CONTAINER when the program starts is kept:
// whoever runs the program chose it. Child programs the tests start inherit
// the variable and so share the test program's container.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/foundation/Environment.h"

namespace {

class PrivateTestContainer {
public:
    PrivateTestContainer()
    {
        if (platform::environment::value("STEWARD_CONTAINER"))
            return;
        std::error_code error;
        auto base = std::filesystem::temp_directory_path(error);
        if (error)
            base = "/tmp";
        std::string pattern = (base / "steward-test-container-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        m_path = pattern;
        platform::environment::set("STEWARD_CONTAINER", m_path.c_str());
    }
    ~PrivateTestContainer()
    {
        if (m_path.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    PrivateTestContainer(const PrivateTestContainer&) = delete;
    PrivateTestContainer& operator=(const PrivateTestContainer&) = delete;

private:
    std::string m_path;
};

const PrivateTestContainer container;

} // namespace
