#pragma once
// Test helpers of the selection screens: a private container and defaults,
// Wi-Fi on a test network, a devices manager of the test's own that the
// screens use, printers listed as discovery would list them, a window at
// phone or tablet size, and taps on views. Main thread only.

#include <filesystem>
#include <memory>
#include <string>

#include "devices/MPDevicesManager.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Window.h"

namespace selection_testing {

class SelectionEnvironment {
public:
    explicit SelectionEnvironment(const std::string& name);
    ~SelectionEnvironment();
    const std::shared_ptr<MPDevicesManager>& manager() const { return m_manager; }
    // Loses or regains Wi-Fi and tells the reachability's delegates.
    void setWiFi(bool on);
    // A printer listed by the manager, available at the address.
    std::shared_ptr<MPDevice> discover(const std::string& serial, const std::string& name, const std::string& address,
        const std::string& model = "Example Laser 5");
    // A printer listed by the manager that has no address (not available).
    std::shared_ptr<MPDevice> remember(const std::string& serial, const std::string& name, const std::string& model = "Example Laser 5");

private:
    std::filesystem::path m_root;
    std::shared_ptr<MPDevicesManager> m_manager;
};

// The idiom for the life of the object.
class IdiomScope {
public:
    explicit IdiomScope(bool pad);
    ~IdiomScope();
};

// A key window the size of the screen: phone portrait or tablet landscape.
[[nodiscard]] std::shared_ptr<platform::Window> makeWindow(bool pad);
// Taps the middle of a view in its window.
void tapView(platform::Window& window, platform::View& view);

} // namespace selection_testing
