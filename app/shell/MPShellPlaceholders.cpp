#include "app/shell/MPShellPlaceholders.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

PLATFORM_DEFINE_CLASS(MPPlaceholderHomeScreen);
PLATFORM_DEFINE_CLASS(MPPlaceholderSetupDeviceViewController);

MPPlaceholderHomeScreen::MPPlaceholderHomeScreen() { setTitle(platform::localized("cHomeScreenTitle")); }

void MPPlaceholderSetupDeviceViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::whiteColor());
    auto button = platform::Button::withType(platform::ButtonType::System);
    button->setTitle(platform::localized("cContinue"), platform::ControlStateNormal);
    button->setFrame(platform::Rect { 20, view()->bounds().size.height / 2 - 22, view()->bounds().size.width - 40, 44 });
    button->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleTopMargin
        | platform::AutoresizingFlexibleBottomMargin);
    std::weak_ptr<platform::ViewController> weak = selfRef();
    button->addAction(
        [weak](platform::Control&) {
            if (auto self = std::static_pointer_cast<MPPlaceholderSetupDeviceViewController>(weak.lock()))
                self->finish();
        },
        platform::ControlEventTouchUpInside);
    view()->addSubview(button);
}

void MPPlaceholderSetupDeviceViewController::finish()
{
    if (auto delegate = this->delegate())
        delegate->setupDeviceViewControllerShouldDismiss(*this, false);
}
