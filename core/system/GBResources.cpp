/*
 * Maps each public image function to one resource name and loads it through one of two helpers:
 * image() for plain pictures, buttonImage() for those that stretch. Nothing is stored here, so
 * each call goes back to platform::Image. The colour space takes a separate path, from a profile
 * file in the main bundle.
 */
#include "core/system/GBResources.h"

#include <string>

#include "platform/foundation/Bundle.h"

namespace {

// The inset edges keep their size when a button is resized: an image 20 points wide keeps 7 at
// each side, and the 6 between them stretch.
constexpr platform::EdgeInsets kButtonCapInsets { 5, 7, 5, 7 };

} // namespace

GBResources::ImageRef GBResources::image(std::string_view name)
{
    // A string view need not end in a null character, so the name is passed on as a string of its
    // own.
    return platform::Image::named(std::string(name));
}

GBResources::ImageRef GBResources::buttonImage(std::string_view name)
{
    // The null check is needed because resizable() is called on the loaded image; a missing button
    // image therefore stays null.
    auto plain = image(name);
    return plain ? plain->resizable(kButtonCapInsets, platform::ImageResizingMode::Stretch) : nullptr;
}

GBResources::ImageRef GBResources::greenBubbleImage() { return image("Status_Green"); }
GBResources::ImageRef GBResources::redBubbleImage() { return image("Status_Red"); }
GBResources::ImageRef GBResources::blueButtonImage() { return buttonImage("button-blue-normal"); }
GBResources::ImageRef GBResources::pressedBlueButtonImage() { return buttonImage("button-blue-pressed"); }
GBResources::ImageRef GBResources::disabledBlueButtonImage() { return buttonImage("button-blue-disabled"); }
GBResources::ImageRef GBResources::redButtonImage() { return buttonImage("button-red-normal"); }
GBResources::ImageRef GBResources::disabledRedButtonImage() { return buttonImage("button-red-disabled"); }
GBResources::ImageRef GBResources::pressedRedButtonImage() { return buttonImage("button-red-pressed"); }
GBResources::ImageRef GBResources::grayButtonImage() { return buttonImage("button-outline-grey-small-normal"); }
GBResources::ImageRef GBResources::pressedGrayButtonImage() { return buttonImage("button-outline-grey-small-pressed"); }
// The name follows another pattern, but this is loaded as a button too and stretches with the same
// insets.
GBResources::ImageRef GBResources::blackRoundButtonImage() { return buttonImage("Btn_L_Standart_Nrml"); }
// From here on the images are loaded plain, with no cap insets added.
GBResources::ImageRef GBResources::configurationImage() { return image("Configuration"); }
GBResources::ImageRef GBResources::portraitOrientationImage() { return image("Icon_Orientation_P_Nrml"); }
GBResources::ImageRef GBResources::pressedPortraitOrientationImage() { return image("Icon_Orientation_P_Prsd"); }
GBResources::ImageRef GBResources::landscapeOrientationImage() { return image("Icon_Orientation_L_Nrml"); }
GBResources::ImageRef GBResources::pressedLandscapeOrientationImage() { return image("Icon_Orientation_L_Prsd"); }
GBResources::ImageRef GBResources::leftOrientationBackgroundImage() { return image("Ctrl_Tab_Left_Nrml"); }
GBResources::ImageRef GBResources::pressedLeftOrientationBackgroundImage() { return image("Ctrl_Tab_Left_Prsd"); }
GBResources::ImageRef GBResources::rightOrientationBackgroundImage() { return image("Ctrl_Tab_Right_Nrml"); }
GBResources::ImageRef GBResources::pressedRightOrientationBackgroundImage() { return image("Ctrl_Tab_Right_Prsd"); }
GBResources::ImageRef GBResources::segmentedControlDividerImage() { return image("Ctrl_Tab_Center"); }
GBResources::ImageRef GBResources::stepperPlusImage() { return image("Ctrl_S_Plus"); }
GBResources::ImageRef GBResources::stepperMinusImage() { return image("Ctrl_S_Minus"); }
GBResources::ImageRef GBResources::stepperBackgroundImage() { return image("Ctrl_S_Stepper_Nrml"); }
GBResources::ImageRef GBResources::pressedStepperBackgroundImage() { return image("Ctrl_S_Stepper_Prsd"); }
GBResources::ImageRef GBResources::stepperDividerImage() { return image("Ctrl_S_Stepper_Center_Nrml"); }
GBResources::ImageRef GBResources::pressedStepperDividerImage() { return image("Ctrl_S_Stepper_Center_Prsd"); }
GBResources::ImageRef GBResources::cancelJobImage() { return image("CancelJobIcon"); }

std::shared_ptr<const platform::ColorSpace> GBResources::newDefaultTargetColorSpace()
{
    // Name and extension are passed apart; an empty path is taken below to mean that the resource
    // was not found.
    std::string path = platform::Bundle::mainBundle()->pathForResource("sRGB Color Space Profile", "icc");
    auto alternate = platform::ColorSpace::deviceRGB();
    if (path.empty() || !alternate)
        return nullptr;
    // The 3 is the component count, one each for red, green and blue, which the device RGB
    // alternate shares.
    return platform::ColorSpace::iccBasedFromFile(path, 3, alternate);
}
