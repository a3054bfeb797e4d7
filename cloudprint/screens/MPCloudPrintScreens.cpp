/*
 * Fills the hooks that lower layers expose with closures that create the cloud print screens on
 * demand, so those layers need not know the screen classes. Each maker builds a new object
 * whenever it is called. For the portal sign-in, the login screen passes its result to a relay,
 * which forwards it to the centre that asked for the screen.
 */
#include "cloudprint/screens/MPCloudPrintScreens.h"

#include "app/analytics/MPGANEnvironment.h"
#include "app/settings/MPSettingsSeams.h"
#include "cloudprint/account/MPOAuth2Center.h"
#include "cloudprint/screens/MPOAuthLoginViewController.h"
#include "cloudprint/screens/MPSettingsWendraSection.h"
#include "cloudprint/screens/MPWendraRegistrationController.h"
#include "cloudprint/screens/MPeDeviceInfoViewController.h"
#include "devices/screens/MPDeviceInfoViewController.h"

namespace cloudprint_screens_install {

// Hands the login screen's answer to the portal centre.
class PortalRelay final : public IMPBrowserLoginControllerDelegate {
public:
    // Held weakly, so an open login screen does not keep its centre alive.
    explicit PortalRelay(std::weak_ptr<MPOAuthCenter> center) : m_center(std::move(center)) { }
    void loginControllerDidFinishWithAuthCode(MPOAuthLoginViewController&, const std::optional<std::string>& code) override
    {
        // Locking a centre that is gone gives null, and so does the cast for a centre of another
        // type; in both cases the answer is dropped. An absent code is forwarded like any other,
        // leaving its meaning to the centre.
        if (auto center = std::dynamic_pointer_cast<MPOAuth2Center>(m_center.lock()))
            center->loginControllerDidFinishWithAuthCode(code);
    }

private:
    std::weak_ptr<MPOAuthCenter> m_center;
};

} // namespace cloudprint_screens_install

void MPInstallCloudPrintScreens(std::function<void(const platform::URL&)> openEntry)
{
    MPSettingsSeams::emailPrintingSectionMaker() = []() -> std::shared_ptr<MPTableViewSection> {
        return std::make_shared<MPSettingsWendraSection>();
    };
    MPOAuth2Center::setLoginScreenMaker([](MPOAuth2Center& center) -> platform::ViewControllerRef {
        auto screen = std::make_shared<MPOAuthLoginViewController>();
        // The relay has no other owner here, so the screen must hold it for as long as it can
        // answer.
        screen->addOwnedDelegate(std::make_shared<cloudprint_screens_install::PortalRelay>(center.weak_from_this()));
        return screen;
    });
    MPOAuthAnalytics::Sink sink;
    // The environment is looked up on each call rather than captured once. Events carry no value
    // of their own, hence the constant 0.
    sink.event = [](const std::string& category, const std::optional<std::string>& action, const std::optional<std::string>& label) {
        MPGANEnvironment::environment().trackEvent(category, action, label, 0);
    };
    sink.screenView = [](const std::string& screen) { MPGANEnvironment::environment().trackScreenView(screen); };
    sink.savedView = [](const std::string& screen) { MPGANEnvironment::environment().saveView(screen); };
    MPOAuthAnalytics::setSink(std::move(sink));
    MPWendraRegistrationController::setEntryOpener(std::move(openEntry));
    MPDeviceInfoViewController::setEmailPrintingPanelFactory(
        []() -> std::shared_ptr<platform::ViewController> { return MPeDeviceInfoViewController::create(); });
}
