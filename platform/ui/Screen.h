#pragma once
// The screen: its size in points by the device's idiom (a phone or a
// tablet), its orientation and scale, and the status bar.
// Lives on the main thread with the views it serves.

#include <string>

#include "platform/foundation/Device.h"
#include "platform/graphics/Geometry.h"

namespace platform {

// Interface orientations and their masks, with the platform's numbers.
enum class InterfaceOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };
enum InterfaceOrientationMask : unsigned {
    OrientationMaskPortrait = 1 << 1,
    OrientationMaskPortraitUpsideDown = 1 << 2,
    OrientationMaskLandscapeRight = 1 << 3,
    OrientationMaskLandscapeLeft = 1 << 4,
    OrientationMaskLandscape = (1 << 3) | (1 << 4),
    OrientationMaskAll = 30,
    OrientationMaskAllButUpsideDown = 26,
};
inline bool isLandscape(InterfaceOrientation o)
{
    return o == InterfaceOrientation::LandscapeLeft || o == InterfaceOrientation::LandscapeRight;
}
inline unsigned maskFor(InterfaceOrientation o) { return 1u << static_cast<unsigned>(o); }

// The status bar's text: dark on a light bar (default) or light on a dark one.
enum class StatusBarStyle { Default = 0, LightContent = 1 };

// True when the device answers the tablet idiom.
bool isPadIdiom();

class Screen {
public:
    static Screen& main();

    // Portrait size of the idiom: 320x568 on a phone, 768x1024 on a tablet.
    Size portraitSize() const;
    // The bounds in the current orientation.
    Rect bounds() const;
    double scale() const { return m_scale; }
    // Artwork drawn from then on (Image::named) follows the new scale.
    void setScale(double s);
    InterfaceOrientation orientation() const { return m_orientation; }
    void setOrientation(InterfaceOrientation o) { m_orientation = o; }
    double statusBarHeight() const { return m_statusBarHidden ? 0 : 20; }
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden) { m_statusBarHidden = hidden; }
    // Kept for the host, which draws the strip; the toolkit draws no status text.
    StatusBarStyle statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(StatusBarStyle style) { m_statusBarStyle = style; }
    // The status bar in screen coordinates.
    Rect statusBarFrame() const { return { 0, 0, bounds().width(), statusBarHeight() }; }

private:
    Screen() = default;
    double m_scale { 2 };
    InterfaceOrientation m_orientation { InterfaceOrientation::Portrait };
    bool m_statusBarHidden { false };
    StatusBarStyle m_statusBarStyle { StatusBarStyle::Default };
};

} // namespace platform
