#pragma once
// Connects the out-of-box set-up's steps that its libraries build apart:
// the workflow's onboarding step runs the onboarding host
// (MPULMWorkflowController), its set-up-complete step runs the
// set-up-complete workflow (MPMOOBESetupCompleteWorkflowBaseController),
// and the set-up-complete workflow gets the share-your-printer page
// (MPMOOBESharzAdadeerViewController) and the partner scanning service's
// app offer (MPNeatGetAppViewController). Main thread only.

#include <memory>

#include "setup/zizur/MPMOOBEWorkflowSteps.h"

class MPMOOBESetupCompleteWorkflowBaseController;
class MPULMWorkflowController;

// Installs the four makers above.
void MPInstallSetupSteps();

namespace setup_steps {

// The steps as the workflow runs them, over the controllers they drive;
// each passes the controller's pages on to the workflow and finishes once,
// when the controller tells its delegate it is over.
[[nodiscard]] std::shared_ptr<MPMOOBEWorkflowStep> onboardingStep(const MPMOOBEOnboardingRequest& request);
[[nodiscard]] std::shared_ptr<MPMOOBEWorkflowStep> setupCompleteStep(const MPMOOBESetupCompleteRequest& request);

// The controller a step made (null for another step, or none).
[[nodiscard]] std::shared_ptr<MPULMWorkflowController> onboardingController(const std::shared_ptr<MPMOOBEWorkflowStep>& step);
[[nodiscard]] std::shared_ptr<MPMOOBESetupCompleteWorkflowBaseController> setupCompleteController(
    const std::shared_ptr<MPMOOBEWorkflowStep>& step);

} // namespace setup_steps
