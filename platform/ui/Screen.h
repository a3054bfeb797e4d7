#pragma once
// The device the application believes it runs on: phone or tablet, its
// screen in points, its orientation and scale, and the status bar.

#include <string>

#include "platform/graphics/Geometry.h"

namespace platform {

enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };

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

class Device {
public:
    static Device& current();

    UserInterfaceIdiom userInterfaceIdiom() const { return m_idiom; }
    // Set once at start-up (command line or STEWARD_IDIOM=pad|phone).
    void setUserInterfaceIdiom(UserInterfaceIdiom idiom);
    bool isPad() const { return m_idiom == UserInterfaceIdiom::Pad; }
    std::string model() const { return isPad() ? "iPad" : "iPhone"; }
    std::string localizedModel() const { return model(); }
    std::string name() const { return m_name; }
    std::string systemName() const { return "iOS"; }
    std::string systemVersion() const { return m_systemVersion; }
    void setSystemVersion(std::string v) { m_systemVersion = std::move(v); }

private:
    Device();
    UserInterfaceIdiom m_idiom { UserInterfaceIdiom::Phone };
    std::string m_name { "Steward" };
    std::string m_systemVersion { "9.0" };
};

class Screen {
public:
    static Screen& main();

    // Portrait size of the idiom: 320x568 on a phone, 768x1024 on a tablet.
    Size portraitSize() const;
    // The bounds in the current orientation.
    Rect bounds() const;
    double scale() const { return m_scale; }
    void setScale(double s) { m_scale = s > 0 ? s : 1; }
    InterfaceOrientation orientation() const { return m_orientation; }
    void setOrientation(InterfaceOrientation o) { m_orientation = o; }
    double statusBarHeight() const { return m_statusBarHidden ? 0 : 20; }
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden) { m_statusBarHidden = hidden; }
    // The status bar in screen coordinates.
    Rect statusBarFrame() const { return { 0, 0, bounds().width(), statusBarHeight() }; }

private:
    Screen() = default;
    double m_scale { 2 };
    InterfaceOrientation m_orientation { InterfaceOrientation::Portrait };
    bool m_statusBarHidden { false };
};

} // namespace platform
