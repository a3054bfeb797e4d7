#pragma once
// A fresh application container for one test: a temporary folder set as the
// container root, with the standard defaults reloaded from it. At the end the
// defaults are dropped, the root is cleared and the folder removed, in that
// order, so nothing the test saved leaks into the next one.
// Used on the test's thread.

#include <string>

#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace platform::testing {

class TemporaryContainer {
public:
    TemporaryContainer()
    {
        platform::Container::setRoot(m_folder.path());
        platform::UserDefaults::resetStandardUserDefaults();
    }
    ~TemporaryContainer()
    {
        platform::UserDefaults::resetStandardUserDefaults();
        platform::Container::setRoot("");
        // m_folder removes the folder after this.
    }
    TemporaryContainer(const TemporaryContainer&) = delete;
    TemporaryContainer& operator=(const TemporaryContainer&) = delete;

    const std::string& path() const { return m_folder.path(); }
    std::string file(const std::string& name) const { return m_folder.file(name); }

private:
    TemporaryFolder m_folder;
};

} // namespace platform::testing
