/*
 * Sends a purchase event for a printer and builds its landing-page address, two paths that share
 * one request reference, one device and one service root. The constructor fixes the reference and
 * copies the settings; starting the session sets off the event first and then asks the builder for
 * the address. Only the builder's result reaches the caller's completion, so a failed event never
 * holds up or alters the page. The blocks hold the session weakly, and the base class's
 * background-task bookkeeping brackets the event path alone.
 */
#include "supplies/consumables/MPMerrowSession.h"

#include "app/help/MPInteractiveHelpURLFetchSession.h"
#include "core/http/MPURLSession.h"
#include "core/values/NSString+MPExtension.h"
#include "devices/MPDevice.h"
#include "platform/net/URLRequest.h"
#include "supplies/MPWebServiceUtility.h"
#include "supplies/consumables/MPMerrowServiceConfiguration.h"
#include "supplies/consumables/MPMerrowSessionPayloadGenerator.h"
#include "supplies/consumables/MPSupplyLandingPageURLBuilder.h"

std::shared_ptr<MPMerrowSession> MPMerrowSession::create(std::shared_ptr<MPDevice> device)
{
    if (!isValidDevice(device))
        return nullptr;
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<MPMerrowSession>(new MPMerrowSession(std::move(device)));
}

MPMerrowSession::MPMerrowSession(std::shared_ptr<MPDevice> device)
    : MPFetchSession(device)
    , m_merrowDevice(std::move(device))
{
    // Set before anything else is made, because the builder and the payload generator each take
    // the reference when they are created.
    setRequestReferenceID(NSString_MPExtension::generateUUID());
    auto configuration = MPMerrowServiceConfiguration::current();
    m_serviceRootURL = configuration.rootURL;
    m_apiKey = configuration.apiKey;
}

MPMerrowSession::~MPMerrowSession()
{
    if (m_builder)
        m_builder->cancel();
}

std::string MPMerrowSession::eventEndpoint() const
{
    std::string root = m_serviceRootURL;
    // Strips every trailing slash so the join has exactly one: "root//" gives
    // "root/MNS/API/v2/events/buildwithpreferenceid".
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return root + "/MNS/API/v2/events/buildwithpreferenceid";
}

const std::shared_ptr<MPSupplyLandingPageURLBuilder>& MPMerrowSession::SLPURLBuilder()
{
    // Made on first use with the root of that moment, so setServiceRootURL has to come before the
    // first call. A null result is not remembered: the next call tries again.
    if (!m_builder)
        m_builder = MPSupplyLandingPageURLBuilder::create(m_merrowDevice, requestReferenceID(), m_serviceRootURL);
    return m_builder;
}

void MPMerrowSession::startSessionWithCompletion(Completion completion)
{
    m_threadAffinity.check();
    // Without a completion nothing starts, not even the event.
    if (!completion)
        return;
    auto self = shared_from_this();
    sendAnalyticMessage();
    const auto& builder = SLPURLBuilder();
    if (!builder) {
        completion(self, std::nullopt, platform::Error(kMPFetchSessionInitiatorErrorDomain, 1));
        return;
    }
    // The session owns the builder, so the block keeps only a weak reference. If the session is
    // gone by then, the completion still runs, with a null session.
    std::weak_ptr<MPMerrowSession> weak = self;
    builder->buildSLPURLWithCompletion([weak, completion](const std::optional<platform::URL>& url, const std::optional<platform::Error>& error) {
        completion(weak.lock(), url, error);
    });
}

void MPMerrowSession::cancel()
{
    m_threadAffinity.check();
    if (m_builder)
        m_builder->cancel();
}

void MPMerrowSession::sendAnalyticMessage()
{
    // The event carries the printer's serial number, identity and raw
    // status and usage: only when the user allows it. The landing page
    // opens either way.
    if (!MPWebServiceUtility::isPrinterInformationAllowed()) {
        // Drops the generator of an earlier start, so generator() is null whenever the last
        // attempt was not allowed.
        m_generator.reset();
        return;
    }
    auto generator = MPMerrowSessionPayloadGenerator::create(m_merrowDevice, requestReferenceID());
    m_generator = generator;
    if (!generator)
        return;
    // Registered before the payload is requested: for a printer without an address the generator
    // calls back at once, and finishBackgroundTask must find the task already begun.
    if (auto manager = MPBackgroundTaskManaging::sharedManager())
        manager->addBackgroundTask(this);
    setupBackgroundActivity();
    // Endpoint and key are copied here, so the post needs no live session and later setter calls
    // do not change it.
    auto endpoint = platform::URL::parse(eventEndpoint());
    std::string key = m_apiKey;
    std::weak_ptr<MPMerrowSession> weak = shared_from_this();
    // The blocks keep the generator (and so its ticket) alive; a session
    // released meanwhile still posts, only its bookkeeping is skipped.
    generator->generatePayloadWithCompletion([weak, generator, endpoint, key](const std::optional<platform::Data>& body,
                                                 const std::optional<platform::Error>& error) {
        (void)generator;
        // An endpoint that did not parse is noticed only here, once the payload is done. This
        // early exit has to end the background task too.
        if (!body || error || !endpoint) {
            if (auto session = weak.lock())
                session->finishBackgroundTask();
            return;
        }
        auto request = std::make_shared<platform::URLRequest>(*endpoint);
        request->setHTTPMethod("POST");
        request->setValue(key, "x-Api-Key");
        request->setValue(std::string("application/json; charset=UTF-8"), "Content-Type");
        request->setHTTPBody(*body);
        MPURLSession::performDataTaskWithRequest(request,
            [weak, generator](const platform::Data&, std::shared_ptr<platform::URLResponse>, const std::optional<platform::Error>&) {
                (void)generator;
                // Reached on success and failure alike, which is what ends the background activity
                // after a post.
                if (auto session = weak.lock())
                    session->finishBackgroundTask();
            });
    });
}
