// The Facebook client's sign-in screen wears the application's bar Cancel
// (the grey text button of colour type 1 the other services' sign-in
// screens and the application's Close and Cancel buttons use), installed
// when the library loads.

#include <memory>

#include "platform/cloud/CloudSignInViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "ui/MPBarItemButton.h"

namespace facebook_sign_in_screen_style_detail {

[[maybe_unused]] const bool kInstalled = [] {
    platform::cloud::CloudSignInViewController::setCancelItemMaker([](std::function<void()> cancel) {
        auto button = MPBarItemButton::create(1, platform::localized("cCancel"), std::move(cancel));
        return std::make_shared<platform::BarButtonItem>(button);
    });
    return true;
}();

} // namespace facebook_sign_in_screen_style_detail
