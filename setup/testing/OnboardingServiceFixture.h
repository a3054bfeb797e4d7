#pragma once
// The onboarding service simulator as the set-up tests use it: started on
// loopback with the application's client credentials, its configuration
// answered, its certificate trusted by the URL session and its address
// the application's service root. Null when it cannot start.

#include <memory>

#include "onboarding/session/ULMSettings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLSession.h"
#include "tests/support/onboarding-simulator/OnboardingSimulator.h"

namespace onboardingtest {

inline std::unique_ptr<testsupport::OnboardingSimulator> startedOnboardingService()
{
    testsupport::OnboardingSimulator::Options options;
    options.clientIdentifier = ULMSettings::text(ULMSettings::kClientIdentifier);
    options.clientSecret = ULMSettings::text(ULMSettings::kClientSecret);
    auto service = std::make_unique<testsupport::OnboardingSimulator>(options);
    if (!service->start())
        return nullptr;
    service->setConfiguration("20", "60");
    platform::URLSession::setAdditionalTrustedCertificatesForTesting(service->server().certificatePEM());
    platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(service->rootURL()), ULMSettings::kServiceRootURL);
    return service;
}

} // namespace onboardingtest
