/*
 * Builds the event for a feedback message and hands it to the client's default tracker.
 */
#include "app/home/feedback/MPFeedbackSender.h"

#include "app/analytics/MPGANVocabulary.h"

MPFeedbackSender::MPFeedbackSender(MPGANEnvironment& environment)
    : m_environment(environment)
{
}

std::shared_ptr<MPGANTracker> MPFeedbackSender::sender()
{
    // Cached after the first use. A tracker the client already has is reused, so its configuration
    // is not run again.
    if (!m_sender) {
        const auto& client = m_environment.client();
        if (!client->defaultTracker())
            m_environment.configureDefaultTracker();
        m_sender = client->defaultTracker();
    }
    return m_sender;
}

void MPFeedbackSender::sendFeedbackMessage(const std::string& message, const std::optional<std::string>& inputLanguage)
{
    auto hit = MPGANHitBuilder::event(std::string(MPGANVocabularyText(MPGANText::Feedback)), inputLanguage, message, 0);
    // Custom dimension 1 carries the user identifier and is set on this hit alone, not on the
    // tracker.
    hit[MPGANHitBuilder::customDimensionKey(1)] = MPGANUniqueUserIdentifier();
    if (auto tracker = sender())
        tracker->sendUserMessage(hit);
}
