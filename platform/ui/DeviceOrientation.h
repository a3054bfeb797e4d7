#pragma once
// The device's physical orientation, kept apart from the interface's: the
// device turns whatever the screens allow, and every observer of
// UIDeviceOrientationDidChangeNotification hears it (a portrait-only screen
// too); the windows then follow it only where their controllers allow.
// Lives on the main thread with the views it serves.

#include "platform/ui/Screen.h"

namespace platform {

// The platform's numbers. The device's landscape left (its top turned to
// the left) shows the interface in landscape right, and the other way
// round, so the four upright orientations have the interface orientations'
// numbers.
enum class DeviceOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, FaceUp = 5, FaceDown = 6 };

// The interface orientation a device orientation shows; Unknown when it
// shows none (face up or down, unknown).
[[nodiscard]] InterfaceOrientation interfaceOrientationFor(DeviceOrientation orientation);

[[nodiscard]] DeviceOrientation currentDeviceOrientation();
// Turns the device (the window host's F6, or a test): records the
// orientation, posts UIDeviceOrientationDidChangeNotification when it
// changed, then lets the key window follow it (Window::followDeviceOrientation).
void setDeviceOrientation(DeviceOrientation orientation);
// Lets the windows follow the device again, for example after a screen that
// held the orientation has gone.
void attemptRotationToDeviceOrientation();

} // namespace platform
