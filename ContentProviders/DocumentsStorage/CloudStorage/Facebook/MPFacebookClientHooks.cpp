// The Facebook client's three application hooks, installed on the
// application delegate when the library loads: at launch the kept sign-in
// comes back; an opened URL that is the sign-in's redirect address is
// taken (and so never reaches the request manager); on activation an
// expired sign-in is dropped.

#include "app/launch/MPStewardAppDelegate.h"
#include "platform/cloud/facebook/FacebookLoginManager.h"

namespace facebook_client_hooks_detail {

[[maybe_unused]] const bool kInstalled = [] {
    MPFacebookClientHooks hooks;
    hooks.didFinishLaunching = [](platform::Application&, const platform::Value&) { platform::facebook::LoginManager::restoreSignIn(); };
    hooks.openURL = [](platform::Application&, const platform::URL& url, const std::string&, const platform::Value&) {
        return platform::facebook::LoginManager::handleOpenURL(url);
    };
    hooks.didBecomeActive = [](platform::Application&) { platform::facebook::LoginManager::applicationDidBecomeActive(); };
    MPStewardAppDelegate::setFacebookClientHooks(std::move(hooks));
    return true;
}();

} // namespace facebook_client_hooks_detail
