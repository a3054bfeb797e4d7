/*
 * Fits two workflow controllers to the step interface of the out-of-box workflow, and installs the
 * makers that create those steps and two extra pages. A step shares ownership of its controller,
 * becomes its delegate in start, hands the controller's pages to the Present callback and reports
 * the end through Finished. The delegate link is weak and is cleared when the step dies, so
 * neither side keeps the other alive through it. MPInstallSetupSteps has to run before the
 * workflow asks for a step, because the makers are looked up in static slots.
 */
#include "app/wiring/MPSetupSteps.h"

#include <utility>

#include "devices/MPDevice.h"
#include "platform/foundation/ThreadAffinity.h"
#include "setup/complete/MPMOOBESetupCompleteWorkflowController.h"
#include "setup/complete/MPSetupCompleteSeams.h"
#include "setup/onboarding/MPULMWorkflowController.h"
#include "setup/share/MPMOOBESharzAdadeerViewController.h"
#include "setup/zizur/MPNeatPages.h"

namespace setup_steps {

namespace {

// Runs the onboarding session for the printer's addresses; the session's
// end (finished, failed, or skipped by the user) ends the step.
class OnboardingStep final : public MPMOOBEWorkflowStep,
                             public IMPULMControllerDelegate,
                             public std::enable_shared_from_this<OnboardingStep> {
public:
    // Registering as delegate waits for start: weak_from_this gives an empty pointer until a
    // shared_ptr owns the step, which is not yet so in a constructor.
    explicit OnboardingStep(std::shared_ptr<MPULMWorkflowController> controller) : m_controller(std::move(controller)) { }
    ~OnboardingStep() override
    {
        // The controller can outlive the step, because controller() hands out shared ownership of
        // it.
        if (m_controller)
            m_controller->setDelegate({});
    }

    void start(Present present, Finished finished) override
    {
        m_thread.check();
        // Both callbacks are stored before the controller starts, so that a page or an end
        // reported from within its start still reaches the workflow.
        m_present = std::move(present);
        m_finished = std::move(finished);
        m_controller->setDelegate(weak_from_this());
        m_controller->start();
    }

    void ULMControllerWantsPresentViewController(MPULMWorkflowController&, const std::shared_ptr<platform::ViewController>& page) override
    {
        m_thread.check();
        if (m_present)
            m_present(page, {});
    }

    void ULMControllerDidFinish(MPULMWorkflowController&) override
    {
        m_thread.check();
        // The member is emptied before the call. A second report of the end then finds nothing to
        // call, and the callback may release this step or replace m_finished without destroying
        // the function that is running.
        if (auto finished = std::exchange(m_finished, nullptr))
            finished();
    }

    const std::shared_ptr<MPULMWorkflowController>& controller() const { return m_controller; }

private:
    std::shared_ptr<MPULMWorkflowController> m_controller;
    Present m_present;
    Finished m_finished;
    platform::ThreadAffinity m_thread;
};

// Runs the set-up-complete workflow with what the out-of-box workflow
// hands it; its end ends the step, and its test-print choice is the step's.
class SetupCompleteStep final : public MPMOOBEWorkflowStep,
                                public IMPSetupCompleteWorkflowControllerDelegate,
                                public std::enable_shared_from_this<SetupCompleteStep> {
public:
    // Keeps its own copy of the request, because start reads it later. The controller is fetched
    // here rather than in start, so controller() and requiresTestPrint() can be used on a step
    // that has not started.
    explicit SetupCompleteStep(MPMOOBESetupCompleteRequest request)
        : m_request(std::move(request)), m_controller(MPMOOBESetupCompleteWorkflowBaseController::setupCompleteWorkflowController())
    {
    }
    ~SetupCompleteStep() override { m_controller->setDelegate({}); }

    void start(Present present, Finished finished) override
    {
        m_thread.check();
        m_present = std::move(present);
        m_finished = std::move(finished);
        // Delegate, device and app name go in first, because the controller may present its first
        // page before the start call returns; the exit form in the test does so.
        m_controller->setDelegate(weak_from_this());
        m_controller->setDevice(m_request.device);
        m_controller->setAppName(m_request.appName);
        m_controller->startWithSetupCompleteScreenType(m_request.screenType, m_request.registrationOptions, m_request.registrationResult,
            m_request.scanToNCCapable, m_request.presentTindleInfo);
    }

    // Asks the controller at each call instead of keeping a copy, so the answer reflects its state
    // at that moment, also after the step has finished.
    bool requiresTestPrint() const override { return m_controller->requiresTestPrint(); }

    void setupCompleteWorkflowControllerWantsPresentViewController(MPMOOBESetupCompleteWorkflowBaseController&,
        const std::shared_ptr<platform::ViewController>& page) override
    {
        m_thread.check();
        if (m_present)
            m_present(page, {});
    }

    void setupCompleteWorkflowControllerDidFinish(MPMOOBESetupCompleteWorkflowBaseController&) override
    {
        m_thread.check();
        // Same one-time hand-over as in the onboarding step: the callback is moved out before it
        // runs.
        if (auto finished = std::exchange(m_finished, nullptr))
            finished();
    }

    const std::shared_ptr<MPMOOBESetupCompleteWorkflowBaseController>& controller() const { return m_controller; }

private:
    MPMOOBESetupCompleteRequest m_request;
    std::shared_ptr<MPMOOBESetupCompleteWorkflowBaseController> m_controller;
    Present m_present;
    Finished m_finished;
    platform::ThreadAffinity m_thread;
};

} // namespace

// Only creates the session; nothing runs until the workflow calls start on the step.
std::shared_ptr<MPMOOBEWorkflowStep> onboardingStep(const MPMOOBEOnboardingRequest& request)
{
    // No usable printer address: no session, and the workflow goes on.
    auto controller = MPULMWorkflowController::initWithDeviceURIs(request.deviceURIs, request.agreementsOptions);
    if (!controller)
        return nullptr;
    return std::make_shared<OnboardingStep>(std::move(controller));
}

std::shared_ptr<MPMOOBEWorkflowStep> setupCompleteStep(const MPMOOBESetupCompleteRequest& request)
{
    return std::make_shared<SetupCompleteStep>(request);
}

// The step classes are local to this source file, so callers get at the controller through this
// cast. A null step, or a step of the other kind, gives null.
std::shared_ptr<MPULMWorkflowController> onboardingController(const std::shared_ptr<MPMOOBEWorkflowStep>& step)
{
    auto onboarding = std::dynamic_pointer_cast<OnboardingStep>(step);
    return onboarding ? onboarding->controller() : nullptr;
}

std::shared_ptr<MPMOOBESetupCompleteWorkflowBaseController> setupCompleteController(const std::shared_ptr<MPMOOBEWorkflowStep>& step)
{
    auto complete = std::dynamic_pointer_cast<SetupCompleteStep>(step);
    return complete ? complete->controller() : nullptr;
}

} // namespace setup_steps

// The slots are static and keep their makers until something overwrites them. Calling this again
// just stores the same makers, while the tests set each slot back to null.
void MPInstallSetupSteps()
{
    MPMOOBEWorkflowSteps::onboardingStepMaker() = &setup_steps::onboardingStep;
    MPMOOBEWorkflowSteps::setupCompleteStepMaker() = &setup_steps::setupCompleteStep;
    MPSetupCompleteSeams::setSharePrinterPageMaker([](const std::optional<std::string>& printerName) -> std::shared_ptr<platform::ViewController> {
        return MPMOOBESharzAdadeerViewController::sharzAdadeerControllerWithDeviceName(printerName);
    });
    MPSetupCompleteSeams::setPartnerAppPageMaker(
        [](const std::optional<std::string>& modelName, const std::string& message) -> std::shared_ptr<platform::ViewController> {
            // The partner's own app.
            auto page = std::make_shared<MPNeatGetAppViewController>();
            page->deviceName = modelName;
            page->setMessage(message);
            page->advertisedApp = 0;
            return page;
        });
}
