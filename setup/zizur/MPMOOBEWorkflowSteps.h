#pragma once
// The two steps of the out-of-box set-up that other parts of the set-up
// build: the onboarding session (which enables the printer's web
// services and usage data) and the set-up-complete workflow (sharing,
// test print, partner offers). Each is made through a maker installed by
// the library that builds it; without a maker the workflow goes straight
// on to its next step, as if the step had finished at once.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/ui/ViewController.h"

class MPDevice;

// A step as the workflow runs it: it presents its pages through `present`
// (animated, the completion after the page has shown) and calls `finished`
// once when it is done.
class MPMOOBEWorkflowStep {
public:
    using Present = std::function<void(const platform::ViewControllerRef& page, std::function<void()> completion)>;
    using Finished = std::function<void()>;
    virtual ~MPMOOBEWorkflowStep() = default;
    virtual void start(Present present, Finished finished) = 0;
    // Whether the user asked for a test print (the set-up-complete step).
    [[nodiscard]] virtual bool requiresTestPrint() const { return false; }
};

// What the onboarding session starts with: one "http://<address>/" per
// address of the printer, in the printer's order, and the agreed options
// (1 and 2 device and application data, 4 web services, 8 partner
// scanning service, 16 product registration).
struct MPMOOBEOnboardingRequest {
    std::vector<platform::URL> deviceURIs;
    unsigned agreementsOptions { 0 };
};

// What the set-up-complete workflow starts with: screen type 7 is the
// normal end, 0 the exit form.
struct MPMOOBESetupCompleteRequest {
    std::shared_ptr<MPDevice> device;
    std::string appName;
    unsigned screenType { 0 };
    unsigned registrationOptions { 0 };
    unsigned registrationResult { 0 };
    bool scanToNCCapable { false };
    bool presentTindleInfo { false };
};

struct MPMOOBEWorkflowSteps {
    using OnboardingStepMaker = std::function<std::shared_ptr<MPMOOBEWorkflowStep>(const MPMOOBEOnboardingRequest&)>;
    using SetupCompleteStepMaker = std::function<std::shared_ptr<MPMOOBEWorkflowStep>(const MPMOOBESetupCompleteRequest&)>;
    static OnboardingStepMaker& onboardingStepMaker();
    static SetupCompleteStepMaker& setupCompleteStepMaker();
};
