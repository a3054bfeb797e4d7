#pragma once
// Sends one feedback message the user wrote as an analytics event
// ("Feedback", the input language, the text, 0) with the unique user
// identifier. Feedback is always handed over, whatever the opt-in; it
// passes the client's opt-out switch without changing it, so a user who
// opted out stays opted out for every later hit. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/analytics/MPGANEnvironment.h"

class MPFeedbackSender {
public:
    // The process's environment unless another is given (tests).
    explicit MPFeedbackSender(MPGANEnvironment& environment = MPGANEnvironment::environment());

    void sendFeedbackMessage(const std::string& message, const std::optional<std::string>& inputLanguage);
    // The client's default tracker, configured on first use when the client has none yet.
    [[nodiscard]] std::shared_ptr<MPGANTracker> sender();

private:
    MPGANEnvironment& m_environment;
    std::shared_ptr<MPGANTracker> m_sender;
};
