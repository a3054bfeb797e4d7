/*
 * Answers questions about the device mainly from settings: where a test's value or an environment
 * variable exists it wins, and a built-in default follows. Model, machine name and screen size
 * fall back on the interface idiom. The variables are looked up again at each call that needs
 * them, while the vendor identifier is kept in a file in the container and cached.
 */
#include "platform/foundation/Device.h"

#include <cstdlib>

#include <glib.h>

#include "platform/foundation/Container.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UUID.h"

namespace platform {

namespace {

// An unset variable and an empty one look alike to the callers, which then use their defaults.
std::string variable(const char* name)
{
    return environment::value(name).value_or(std::string());
}

} // namespace

std::shared_ptr<Device> Device::currentDevice()
{
    static const std::shared_ptr<Device> device = std::make_shared<Device>();
    return device;
}

UserInterfaceIdiom Device::userInterfaceIdiom() const
{
    {
        std::lock_guard lock(m_mutex);
        if (m_idiom)
            return *m_idiom;
    }
    // ASCII folding ignores the locale: "iPad" becomes "ipad" and matches, and an unset or unknown
    // value means a phone.
    std::string setting = variable("STEWARD_IDIOM");
    for (char& c : setting)
        c = g_ascii_tolower(c);
    return setting == "tablet" || setting == "pad" || setting == "ipad" ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone;
}

void Device::setUserInterfaceIdiom(std::optional<UserInterfaceIdiom> idiom)
{
    std::lock_guard lock(m_mutex);
    m_idiom = idiom;
}

std::string Device::model() const
{
    std::string setting = variable("STEWARD_DEVICE_MODEL");
    if (!setting.empty())
        return setting;
    // `userInterfaceIdiom` takes `m_mutex` itself, so it must not be held here.
    return userInterfaceIdiom() == UserInterfaceIdiom::Pad ? "iPad" : "iPhone";
}

std::string Device::machine() const
{
    std::string setting = variable("STEWARD_DEVICE_MACHINE");
    if (!setting.empty())
        return setting;
    return userInterfaceIdiom() == UserInterfaceIdiom::Pad ? "iPad2,5" : "iPhone7,2";
}

std::string Device::name() const
{
    // The host name belongs to GLib and is not freed.
    const char* host = g_get_host_name();
    return host && *host ? host : "Steward";
}

std::string Device::systemVersion() const
{
    {
        std::lock_guard lock(m_mutex);
        if (m_systemVersion)
            return *m_systemVersion;
    }
    std::string setting = variable("STEWARD_SYSTEM_VERSION");
    return setting.empty() ? "9.3.0" : setting;
}

void Device::setSystemVersionForTesting(std::optional<std::string> version)
{
    std::lock_guard lock(m_mutex);
    m_systemVersion = std::move(version);
}

// The mutex is held through the file work, so two threads cannot each make an identifier. The
// cache counts only for the root it was filled under; another container root leads to its own
// file.
std::string Device::identifierForVendor() const
{
    std::lock_guard lock(m_mutex);
    std::string root = Container::root();
    if (root == m_vendorRoot && !m_vendorIdentifier.empty())
        return m_vendorIdentifier;
    std::string path = FileManager::appendingPathComponent(Container::libraryDirectory(), "identifierForVendor");
    std::optional<UUID> stored;
    if (auto data = FileManager::contentsOfFile(path))
        stored = UUID::fromString(stringFromData(*data));
    if (!stored) {
        // Missing or damaged: a new identifier, kept for next time when the
        // container is writable.
        stored = UUID::create();
        FileManager::writeAtomically(path, dataFromString(stored->string()))
            .ignore("best effort: this process keeps the identifier either way");
    }
    m_vendorRoot = root;
    m_vendorIdentifier = stored->string();
    return m_vendorIdentifier;
}

ScreenSize Device::screenSize() const
{
    if (userInterfaceIdiom() == UserInterfaceIdiom::Pad)
        return { 768, 1024 };
    return { 320, 568 };
}

} // namespace platform
