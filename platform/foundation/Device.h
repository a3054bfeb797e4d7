#pragma once
// Facts about the device the application runs on. This platform has no
// phone hardware, so they come from settings:
// - interface idiom: STEWARD_IDIOM = "phone" (default) or "tablet"/"pad",
//   or setUserInterfaceIdiom for tests; both kinds of screen can be run;
// - model: "iPhone" or "iPad" by idiom (STEWARD_DEVICE_MODEL overrides);
// - machine name: "iPhone7,2" or "iPad2,5" by idiom (STEWARD_DEVICE_MACHINE
//   overrides);
// - system version: STEWARD_SYSTEM_VERSION, default "9.3.0";
// - screen: 320 × 568 points on a phone, 768 × 1024 on a tablet, scale 2;
// - identifierForVendor: a UUID made once per installation and kept in
//   "<container>/Library/identifierForVendor".
// Safe from any thread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

enum class UserInterfaceIdiom : int { Phone = 0, Pad = 1 };

struct ScreenSize {
    double width { 0 };
    double height { 0 };
};

class Device {
public:
    static std::shared_ptr<Device> currentDevice();

    UserInterfaceIdiom userInterfaceIdiom() const;
    // A test's choice; none goes back to the environment's.
    void setUserInterfaceIdiom(std::optional<UserInterfaceIdiom> idiom);

    std::string model() const;
    std::string localizedModel() const { return model(); }
    std::string name() const;
    // The hardware's machine name ("iPhone7,2").
    std::string machine() const;
    std::string systemName() const { return "Linux"; }
    std::string systemVersion() const;
    void setSystemVersionForTesting(std::optional<std::string> version);

    // The same text for the life of the installation (the container).
    std::string identifierForVendor() const;

    // Portrait size in points.
    ScreenSize screenSize() const;
    double screenScale() const { return 2.0; }

private:
    mutable std::mutex m_mutex;
    std::optional<UserInterfaceIdiom> m_idiom;
    std::optional<std::string> m_systemVersion;
    mutable std::string m_vendorRoot;
    mutable std::string m_vendorIdentifier;
};

} // namespace platform
