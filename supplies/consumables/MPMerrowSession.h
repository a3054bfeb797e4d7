#pragma once
// One supplies re-ordering session for a printer, under one request
// reference: it posts the "LOI" event (the payload generator's body, with
// the application's key) to the re-ordering service and builds the
// printer's supplies landing-page address for its caller. The post runs on
// by itself: its answer is not examined and a failure shows nothing. No
// event leaves unless the user allows the printer's information to be sent
// ("MPPrinterInformationAllowKey"); the landing page is built either way.
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "core/http/MPFetchSession.h"

class MPDevice;
class MPMerrowSessionPayloadGenerator;
class MPSupplyLandingPageURLBuilder;

class MPMerrowSession : public MPFetchSession, public std::enable_shared_from_this<MPMerrowSession> {
public:
    // Null without a device.
    [[nodiscard]] static std::shared_ptr<MPMerrowSession> create(std::shared_ptr<MPDevice> device);
    ~MPMerrowSession() override;

    // Posts the event, then (without waiting for it) builds the landing
    // page; the completion gets the address or the error
    // ("kMPFetchSessionInitiatorErrorDomain" 1 when no builder can be made).
    void startSessionWithCompletion(Completion completion) override;
    // Stops the landing-page build; a post under way goes on.
    void cancel() override;
    void sendAnalyticMessage();

    // The configured ones unless set.
    const std::string& serviceRootURL() const { return m_serviceRootURL; }
    void setServiceRootURL(std::string url) { m_serviceRootURL = std::move(url); }
    const std::string& apiKey() const { return m_apiKey; }
    void setAPIKey(std::string key) { m_apiKey = std::move(key); }
    // "<root>/MNS/API/v2/events/buildwithpreferenceid".
    [[nodiscard]] std::string eventEndpoint() const;

    const std::shared_ptr<MPSupplyLandingPageURLBuilder>& SLPURLBuilder();
    const std::shared_ptr<MPMerrowSessionPayloadGenerator>& generator() const { return m_generator; }

private:
    explicit MPMerrowSession(std::shared_ptr<MPDevice> device);

    std::shared_ptr<MPDevice> m_merrowDevice;
    std::string m_serviceRootURL;
    std::string m_apiKey;
    std::shared_ptr<MPSupplyLandingPageURLBuilder> m_builder;
    std::shared_ptr<MPMerrowSessionPayloadGenerator> m_generator;
};
