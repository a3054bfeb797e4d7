#pragma once
// The named images of the print screens (status bubbles, buttons,
// orientation and stepper controls, job cancelling), loaded from the
// application's resources; the button images stretch between cap insets of
// 5 points (top, bottom) and 7 points (left, right). Null when the image
// is missing. Asked for by views, on the main thread. Also the colour space
// pages are rendered in, from the sRGB profile among the resources.

#include <memory>
#include <string_view>

#include "platform/graphics/ColorSpace.h"
#include "platform/graphics/Image.h"

class GBResources {
public:
    using ImageRef = std::shared_ptr<platform::Image>;

    static ImageRef greenBubbleImage();
    static ImageRef redBubbleImage();
    static ImageRef blueButtonImage();
    static ImageRef pressedBlueButtonImage();
    static ImageRef disabledBlueButtonImage();
    static ImageRef redButtonImage();
    static ImageRef disabledRedButtonImage();
    static ImageRef pressedRedButtonImage();
    static ImageRef grayButtonImage();
    static ImageRef pressedGrayButtonImage();
    static ImageRef blackRoundButtonImage();
    static ImageRef configurationImage();
    static ImageRef portraitOrientationImage();
    static ImageRef pressedPortraitOrientationImage();
    static ImageRef landscapeOrientationImage();
    static ImageRef pressedLandscapeOrientationImage();
    static ImageRef leftOrientationBackgroundImage();
    static ImageRef pressedLeftOrientationBackgroundImage();
    static ImageRef rightOrientationBackgroundImage();
    static ImageRef pressedRightOrientationBackgroundImage();
    static ImageRef segmentedControlDividerImage();
    static ImageRef stepperPlusImage();
    static ImageRef stepperMinusImage();
    static ImageRef stepperBackgroundImage();
    static ImageRef pressedStepperBackgroundImage();
    static ImageRef stepperDividerImage();
    static ImageRef pressedStepperDividerImage();
    static ImageRef cancelJobImage();

    // A new ICC-based RGB space (3 components, each 0 to 1) read from the
    // resource "sRGB Color Space Profile.icc", with device RGB as its
    // alternate. Null when the resource is missing or is no usable profile.
    [[nodiscard]] static std::shared_ptr<const platform::ColorSpace> newDefaultTargetColorSpace();

private:
    static ImageRef image(std::string_view name);
    static ImageRef buttonImage(std::string_view name);
};
