/*
 * Keeps one device orientation for the whole process and turns a change of it into a notification
 * and a rotation of the key window. setDeviceOrientation() stores the value first, because
 * attemptRotationToDeviceOrientation() takes no argument and reads it back. Without a key window
 * the value is still kept.
 */
#include "platform/ui/DeviceOrientation.h"

#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/UINotifications.h"
#include "platform/ui/Window.h"

namespace platform {

namespace device_orientation_detail {
DeviceOrientation g_orientation = DeviceOrientation::Portrait;
} // namespace device_orientation_detail

InterfaceOrientation interfaceOrientationFor(DeviceOrientation orientation)
{
    switch (orientation) {
    case DeviceOrientation::Portrait: return InterfaceOrientation::Portrait;
    case DeviceOrientation::PortraitUpsideDown: return InterfaceOrientation::PortraitUpsideDown;
    case DeviceOrientation::LandscapeLeft: return InterfaceOrientation::LandscapeRight;
    case DeviceOrientation::LandscapeRight: return InterfaceOrientation::LandscapeLeft;
    default: return InterfaceOrientation::Unknown;
    }
}

DeviceOrientation currentDeviceOrientation() { return device_orientation_detail::g_orientation; }

void setDeviceOrientation(DeviceOrientation orientation)
{
    // Setting the same value again also skips the rotation attempt, not just the notification.
    if (orientation == device_orientation_detail::g_orientation)
        return;
    // Stored before the post, so an observer calling currentDeviceOrientation() gets the new
    // value.
    device_orientation_detail::g_orientation = orientation;
    postUINotification(kDeviceOrientationDidChangeNotification, nullptr);
    attemptRotationToDeviceOrientation();
}

void attemptRotationToDeviceOrientation()
{
    // The key window's controllers decide the interface orientation, which
    // the screen (and so every window) shares.
    if (auto window = ApplicationWindows::shared().keyWindow())
        window->followDeviceOrientation(device_orientation_detail::g_orientation);
}

} // namespace platform
