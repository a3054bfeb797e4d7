/*
 * Answers the base no-access screen's questions with the camera's texts, each looked up in the
 * localized strings on every call, and with a top offset chosen by device idiom. It keeps no
 * state; its one action is to set up the back button before each appearance, after the base class
 * has done its own work.
 */
#include "capture/screens/MPNoAccessToCameraViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPNoAccessToCameraViewController);

std::string MPNoAccessToCameraViewController::mainMessage() const { return platform::localized("cNoAccessToCamera"); }
std::string MPNoAccessToCameraViewController::detailMessage() const { return platform::localized("cYouCanEnableAccess"); }
std::string MPNoAccessToCameraViewController::tapPrivacyItemMessage() const { return platform::localized("cTapCamera"); }
std::string MPNoAccessToCameraViewController::screenTitle() const { return platform::localized("cCapture"); }

double MPNoAccessToCameraViewController::topOffset() const
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad ? 122.0 : 9.0;
}

void MPNoAccessToCameraViewController::viewWillAppear(bool animated)
{
    MPNoAccessToPrivacyItemViewController::viewWillAppear(animated);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}
