/*
 * Replaces the process-wide sign-in centre, cloud printer favourites and device idiom for as long
 * as a Stage lives. A test builds a Stage, sets the flags of its centre, shows a screen and then
 * plays the service's part with mailSent, fail or finish, which change the state and call the
 * delegates at once. What the screen asked for is left in the vectors and counters to be checked.
 * Since the replaced objects are global, two Stages must not overlap: the first one destroyed
 * clears them for the other as well.
 */
#pragma once
// What the cloud print screens' tests share: a sign-in centre whose state
// the test sets and whose steps it records, registered cloud printers that
// count being forgotten, and a container of their own.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloudprint/account/MPOAuthCenter.h"
#include "devices/MPPrintInterface.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace cloudprint_screens_testing {

class FakeCenter : public MPOAuthCenter {
public:
    bool authorized { false };
    bool webLogin { false };
    bool verificationNeeded { false };
    // None of the methods below changes this flag; a test sets it to show a screen while a check
    // is already running.
    bool underVerification { false };
    std::vector<std::string> emails;
    std::vector<std::string> codes;
    int lastCodeRequests { 0 };
    int cancels { 0 };
    int discards { 0 };
    platform::ViewControllerRef login;

    std::uint32_t version() const override { return 1; }
    std::string userDefaultsKey() const override { return "FakeOAuth"; }
    bool isAuthorized() const override { return authorized; }
    bool isWebLoginSupported() const override { return webLogin; }
    bool isVerificationNeeded() const override { return verificationNeeded; }
    bool isUnderVerification() const override { return underVerification; }
    void signRequest(platform::URLRequest&) override { }
    // The address is recorded before the delegates are told, and no outcome follows until the test
    // calls mailSent or fail.
    void initiateAuthorizationWithEmail(const std::string& address) override
    {
        emails.push_back(address);
        forEachDelegate([this](MPOAuthCenterDelegate& d) { d.OAuthCenterWillInitiateAuthorization(*this); });
    }
    void continueAuthorizationWithVerificationCode(const std::string& code) override
    {
        codes.push_back(code);
        forEachDelegate([this](MPOAuthCenterDelegate& d) { d.OAuthCenterWillContinueAuthorization(*this); });
    }
    // Only counted: unlike the call that takes a code, it tells the delegates nothing.
    void continueAuthorizationWithLastVerificationCode() override { ++lastCodeRequests; }
    void cancel() override { ++cancels; }
    void discardAuthorization() override
    {
        // The state changes first, so a delegate that asks isAuthorized in its callback already
        // gets false.
        ++discards;
        authorized = false;
        forEachDelegate([this](MPOAuthCenterDelegate& d) { d.OAuthCenterDidDiscardAuthorization(*this); });
    }
    platform::ViewControllerRef loginViewController() override { return login; }

    void mailSent()
    {
        verificationNeeded = true;
        forEachDelegate([this](MPOAuthCenterDelegate& d) { d.OAuthCenterRequiredVerificationCode(*this); });
    }
    // Leaves verificationNeeded as it was, so a code can be sent again after the failure.
    void fail(const platform::Error& error)
    {
        forEachDelegate([&](MPOAuthCenterDelegate& d) { d.OAuthCenterDidFailWithError(*this, error); });
    }
    void finish()
    {
        // Both flags are set before the inherited finishing step, so whatever it calls finds the
        // signed-in state.
        authorized = true;
        verificationNeeded = false;
        onAuthorizationDidFinish();
    }
};

class CountingFavorites : public MPCloudPrintFavorites {
public:
    int forgotten { 0 };
    bool isPrinterRegisteredWithSerialNumber(const std::string&) const override { return false; }
    std::optional<std::string> registeredEmailForPrinterSerialNumber(const std::string&) const override { return std::nullopt; }
    void unregisterAllPrintServices() override { ++forgotten; }
};

// A container, a fake default centre with an address and counting favourites.
class Stage {
public:
    explicit Stage(platform::UserInterfaceIdiom idiom = platform::UserInterfaceIdiom::Phone)
    {
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        center->setEmailAddress(std::string("user@example.com"));
        MPOAuthCenter::setDefaultCenter(center);
        MPPrintInterface::setCloudPrintFavorites(favorites);
    }
    // The body runs before the members are destroyed, so the globals are reset while the centre
    // and the favourites still exist.
    ~Stage()
    {
        MPPrintInterface::setCloudPrintFavorites(nullptr);
        MPOAuthCenter::setDefaultCenter(nullptr);
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Declared first, so it is created before the centre and the favourites and removed after
    // them.
    platform::testing::TemporaryContainer container;
    std::shared_ptr<FakeCenter> center = std::make_shared<FakeCenter>();
    std::shared_ptr<CountingFavorites> favorites = std::make_shared<CountingFavorites>();
};

} // namespace cloudprint_screens_testing
