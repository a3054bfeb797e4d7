/*
 * Builds the XML documents a printer serves and gives tests one simulated printer to serve them
 * from. A test derives from OnboardingPrinterTest, makes a document with one of the builders, lets
 * the code under test talk to the simulator, then reads the logged requests through bodies or
 * count and picks values out with elementText. The simulator and the default request scheduler are
 * reached through statics and shared by the whole process, so freshPrinter drops the one and
 * resets the other between cases.
 */
#pragma once
// Test equipment for the onboarding step's printer side: the shared printer
// simulator session, its address, the documents these tests vary (usage
// data setting, web-services configuration, cartridges, offer status) and
// the requests the printer logged. Header only: link printer_simulator and
// tova_testing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "platform/net/NetworkFacts.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace onboardingtest {

inline constexpr const char* kUsageSettingPath = "/Wendra/UsageDataCollectionSetting.xml";
inline constexpr const char* kOfferStatusPath = "/ConsumableSubscription/UnsecureConfig.xml";
inline constexpr const char* kConsumablesPath = "/DevMgmt/ConsumableConfigDyn.xml";
inline constexpr const char* kFirmwareConfigPath = "/FirmwareUpdate/Settings/Config.xml";

// The three texts are pasted in as they stand, with no escaping, so they must already be valid XML
// content. CollectedBy is fixed, and a caller that leaves out the source gets a consent given at
// the printer.
inline std::string usageSetting(const std::string& admin, const std::string& consent, const std::string& source = "printerUI")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ep:UsageDataCollectionSetting "
           "xmlns:ep=\"http://schemas.steward.example/schemas/imaging/con/wendra/2010/04/30\"><ep:AdminSetting>"
        + admin + "</ep:AdminSetting><ep:UserConsent>" + consent + "</ep:UserConsent><ep:UserConsentSource>" + source
        + "</ep:UserConsentSource><ep:CollectedBy>cloud</ep:CollectedBy></ep:UsageDataCollectionSetting>";
}

inline std::string registration(const std::string& state, const std::string& printerID)
{
    std::string record = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ep:WendraConfigDyn "
                         "xmlns:ep=\"http://schemas.steward.example/schemas/imaging/con/wendra/2010/04/30\">";
    // Without an ID the element is left out altogether rather than sent empty:
    // registration("registered", "") holds only the RegistrationState element.
    if (!printerID.empty())
        record += "<ep:PrinterID>" + printerID + "</ep:PrinterID>";
    return record + "<ep:RegistrationState>" + state + "</ep:RegistrationState></ep:WendraConfigDyn>";
}

inline std::string offerStatus(const std::string& status)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cs:ConsumableSubscriptionUnsecureConfig "
           "xmlns:cs=\"http://schemas.steward.example/schemas/imaging/con/tova/consumablesubscription/2012/06/18\">"
           "<cs:TindleOfferStatus>"
        + status + "</cs:TindleOfferStatus></cs:ConsumableSubscriptionUnsecureConfig>";
}

// One cartridge per entry; an empty text leaves its element out.
struct Cartridge {
    // Written even when empty; the other four fields are the ones left out when empty.
    std::string labelCode;
    std::string level;
    std::string state;
    std::string trial;
    std::string setup;
};

inline std::string consumables(const std::vector<Cartridge>& cartridges)
{
    // The root declares all three prefixes, so the elements added in the loop can use them without
    // declarations of their own. An empty list still gives a well-formed document, just the root
    // with nothing in it.
    const char* ns = "xmlns:ccdyn=\"http://schemas.steward.example/schemas/imaging/con/tova/consumableconfigdyn/2007/11/19\" "
                     "xmlns:dd=\"http://schemas.steward.example/schemas/imaging/con/dictionaries/1.0/\" "
                     "xmlns:dd2=\"http://schemas.steward.example/schemas/imaging/con/dictionaries/2008/10/10\"";
    std::string record = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ccdyn:ConsumableConfigDyn ";
    record += ns;
    record += ">";
    for (const auto& cartridge : cartridges) {
        record += "<ccdyn:ConsumableInfo><dd:ConsumableLabelCode>" + cartridge.labelCode + "</dd:ConsumableLabelCode>";
        if (!cartridge.level.empty())
            record += "<dd:ConsumablePercentageLevelRemaining>" + cartridge.level + "</dd:ConsumablePercentageLevelRemaining>";
        // The life state wrapper is written for each cartridge, even when state, trial and setup
        // are all empty. For example { "K", "60", "", "", "" } gives the label code, a level of 60
        // and an empty ConsumableLifeState.
        record += "<ccdyn:ConsumableLifeState>";
        if (!cartridge.state.empty())
            record += "<dd:ConsumableState>" + cartridge.state + "</dd:ConsumableState>";
        if (!cartridge.trial.empty())
            record += "<dd2:IsTrial>" + cartridge.trial + "</dd2:IsTrial>";
        if (!cartridge.setup.empty())
            record += "<dd2:IsSETUP>" + cartridge.setup + "</dd2:IsSETUP>";
        record += "</ccdyn:ConsumableLifeState></ccdyn:ConsumableInfo>";
    }
    return record + "</ccdyn:ConsumableConfigDyn>";
}

// The shared simulator stops (its threads joined) when the test program ends.
class StopPrinterAtExit : public ::testing::Environment {
public:
    void TearDown() override { tovatest::TOVASimulatorSession::printer().stop(); }
};
// Being an inline variable, this is initialised once per program however many test files include
// the header, so the environment is registered once. That happens before main runs the tests, and
// GoogleTest owns and deletes the object. The comma expression only serves to give the constant a
// value.
inline const bool kPrinterStopsAtExit = (::testing::AddGlobalTestEnvironment(new StopPrinterAtExit), true);

class OnboardingPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Wi-Fi network the data-model client keys its printers by,
        // without asking the system.
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
        m_session.setUp();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the session ends while the network name it was
        // started under still holds.
        m_session.tearDown();
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    }

    static testsupport::PrinterSimulator& printer() { return tovatest::TOVASimulatorSession::printer(); }
    static std::vector<std::shared_ptr<MPIPAddress>> addresses() { return { tovatest::TOVASimulatorSession::printerAddress() }; }

    // The bodies sent with `method` to `path`, in order.
    static std::vector<std::string> bodies(const std::string& method, const std::string& path)
    {
        std::vector<std::string> found;
        for (const auto& request : printer().requests())
            if (request.method == method && request.path == path)
                found.push_back(request.body);
        return found;
    }
    // A request without a body counts too, since bodies adds an empty string for it.
    static std::size_t count(const std::string& method, const std::string& path) { return bodies(method, path).size(); }

    // The simulator's shipped documents, and a data-model client that
    // has cached none of the last case's answers.
    static void freshPrinter()
    {
        // The old thread has to be fetched before the default scheduler is reset, as afterwards
        // there is no way to reach it from here.
        auto scheduler = MPTOVARequestScheduler::defaultRequestScheduler();
        auto thread = scheduler->TOVAThread();
        MPTOVARequestScheduler::resetDefaultRequestScheduler();
        if (thread)
            thread->waitUntilFinished();
        // The log and documents are reset only after the old thread has ended and the simulator
        // has been given time to go idle. Reset earlier, a late request of the last case could
        // show up in the next case's log.
        printer().waitUntilIdle(10);
        printer().reset();
    }

private:
    tovatest::TOVASimulatorSession m_session;
};

// The text of the first element with this local name, or "(none)".
inline std::string elementText(const std::string& xml, const std::string& localName)
{
    // The search text includes the closing bracket, so only a tag whose name is directly followed
    // by it matches. The character before must be a colon or an opening bracket, which keeps
    // longer names out: looking for "State" passes over <ep:RegistrationState>, where an "n" comes
    // before it.
    for (std::size_t at = xml.find(localName + ">"); at != std::string::npos; at = xml.find(localName + ">", at + 1)) {
        if (at == 0 || (xml[at - 1] != ':' && xml[at - 1] != '<'))
            continue;
        if (at >= 2 && xml[at - 2] == '/')
            continue;
        const auto start = at + localName.size() + 1;
        // The text ends at the next tag of any kind, so an element that starts with a child gives
        // an empty string, not "(none)". If no tag follows, substr stops at the end of the
        // document.
        const auto end = xml.find('<', start);
        return xml.substr(start, end - start);
    }
    return "(none)";
}

} // namespace onboardingtest
