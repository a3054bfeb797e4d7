/*
 * Drives the set-up as a chain of stage objects that share one context. start() makes the context
 * and starts the first stage; each stage's finish report comes back into switchToNextStage(),
 * which looks up the stage's name and result in a static table. A hit starts the next stage, and a
 * miss ends the run, as success only if the context also says the printer joined. Stages may
 * finish synchronously, so a whole run can end inside start(); the delegate has to be set before
 * it.
 */
#include "setup/wireless/MPWSOWWorkflowController.h"

#include "core/network/GBNetworkSettings.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"

std::shared_ptr<MPWSOWWorkflowController> MPWSOWWorkflowController::WSOWWorkflowController()
{
    return std::make_shared<MPWSOWDefaultWorkflowController>();
}

MPWSOWDefaultWorkflowController::~MPWSOWDefaultWorkflowController()
{
    for (auto& [name, stage] : m_cachedStages)
        if (stage)
            stage->setDelegate({});
    // The first stage is made by start() and never enters m_cachedStages, because no table entry
    // leads back to its class, so it is cleared here while it is current.
    if (m_currentStageController)
        m_currentStageController->setDelegate({});
}

const MPWSOWDefaultWorkflowController::TransitionTable& MPWSOWDefaultWorkflowController::transitionTable()
{
    // A missing entry is what ends a run. Cancelled from kConnectToPrinterStage has none and ends
    // in failure; Succeeded from kAutoEstablishConnectionStage has none either and can end in
    // success.
    static const TransitionTable table {
        { kConnectToPrinterStage, { { MPWSOWFinishResultSucceeded, kConnectPrinterToNetworkStage } } },
        { kConnectPrinterToNetworkStage, { { MPWSOWFinishResultSucceeded, kConnectingStage } } },
        { kConnectingStage, { { MPWSOWFinishResultSucceeded, kDropSetupNetworkStage }, { MPWSOWFinishResultRetry, kConnectPrinterToNetworkStage } } },
        { kDropSetupNetworkStage,
            { { MPWSOWFinishResultCancelled, kReconnectToNetworkStage }, { MPWSOWFinishResultSucceeded, kAutoEstablishConnectionStage },
                { MPWSOWFinishResultRetry, kReconnectToNetworkStage } } },
        { kAutoEstablishConnectionStage, { { MPWSOWFinishResultCancelled, kReconnectToNetworkStage }, { MPWSOWFinishResultRetry, kReconnectToNetworkStage } } },
        { kReconnectToNetworkStage, {} },
    };
    return table;
}

std::shared_ptr<MPWSOWStageController> MPWSOWDefaultWorkflowController::makeStage(const std::string& className) const
{
    if (m_stageFactory)
        return m_stageFactory(className);
    const auto* cls = platform::ClassObject::named(className);
    if (!cls || !cls->isSubclassOf(MPWSOWStageController::staticClass()))
        return nullptr;
    return std::dynamic_pointer_cast<MPWSOWStageController>(cls->instantiate());
}

void MPWSOWDefaultWorkflowController::start()
{
    m_context = std::make_shared<MPWSOWContext>();
    m_context->setSourceWiFiNetworkSSID(GBNetworkSettings::currentWiFiSSID());
    if (auto first = makeStage(kConnectToPrinterStage))
        startWSOWStage(first);
    MPWSOWStageController::sendDirectEvent(kGANCategory, "Start", std::nullopt);
}

void MPWSOWDefaultWorkflowController::setCurrentStageController(std::shared_ptr<MPWSOWStageController> stage)
{
    if (m_currentStageController)
        m_currentStageController->setDelegate({});
    m_currentStageController = std::move(stage);
    // The pointer shares the workflow's own ownership, so shared_from_this() needs the workflow to
    // be held by a shared_ptr already. The stage keeps it weakly, so the two do not keep each
    // other alive.
    if (m_currentStageController)
        m_currentStageController->setDelegate(std::shared_ptr<IMPWSOWStageDelegate>(shared_from_this(), this));
}

void MPWSOWDefaultWorkflowController::startWSOWStage(const std::shared_ptr<MPWSOWStageController>& stage)
{
    setCurrentStageController(stage);
    (void)stage->startWithContext(m_context);
}

void MPWSOWDefaultWorkflowController::switchToNextStage()
{
    // The local copy keeps the finished stage alive while startWSOWStage() replaces the member,
    // which may hold the last reference to the first stage.
    auto stage = m_currentStageController;
    if (!stage || !stage->isCompleted())
        return;
    const auto result = stage->finishResult();
    const auto& table = transitionTable();
    if (auto row = table.find(stage->stageClassName()); row != table.end()) {
        if (auto next = row->second.find(result); next != row->second.end()) {
            // A std::map reference survives later insertions, so this one stays valid even when
            // the started stage finishes at once and a nested call adds entries.
            auto& cached = m_cachedStages[next->second];
            if (!cached)
                cached = makeStage(next->second);
            if (cached) {
                startWSOWStage(cached);
                return;
            }
            // Drops the null entry that operator[] added; the run then ends as if the table had no
            // entry.
            m_cachedStages.erase(next->second);
        }
    }
    // Keeps the workflow alive while its delegate hears the end.
    auto self = shared_from_this();
    auto delegate = this->delegate();
    // The result alone does not decide: Succeeded from the last stage with
    // wifiSetupedSuccessfully() false is still reported as a failure.
    if (result == MPWSOWFinishResultSucceeded && m_context && m_context->wifiSetupedSuccessfully()) {
        if (delegate)
            delegate->WSOWWorkflowControllerDidFinish(*this, m_context->setupDevice());
        MPWSOWStageController::sendDirectEvent(kGANCategory, "Finish-successfully", std::nullopt);
        return;
    }
    if (delegate)
        delegate->WSOWWorkflowControllerDidFail(*this);
    MPWSOWStageController::sendDirectEvent(kGANCategory, "Fail", std::nullopt);
}

void MPWSOWDefaultWorkflowController::WSOWStageControllerDidFinish(MPWSOWStageController&)
{
    switchToNextStage();
}

void MPWSOWDefaultWorkflowController::WSOWStageControllerWantsPresentContentViewController(MPWSOWStageController&,
    const std::shared_ptr<platform::ViewController>& controller, std::function<void()> completion)
{
    if (auto delegate = this->delegate())
        delegate->WSOWWorkflowControllerWantsPresentViewController(*this, controller, std::move(completion));
}

platform::BarButtonItemRef MPWSOWDefaultWorkflowController::leftButtonItemForContentOfWSOWStageController(MPWSOWStageController&)
{
    std::shared_ptr<platform::View> logo = std::make_shared<platform::ImageView>(platform::Image::named("VQ_logo.png"));
    return std::make_shared<platform::BarButtonItem>(logo);
}

bool MPWSOWDefaultWorkflowController::canWSOWStageControllerNavigateBack(MPWSOWStageController& stage)
{
    return stage.stageClassName() == kConnectToPrinterStage;
}

void MPWSOWDefaultWorkflowController::WSOWStageControllerWantsNavigateBack(MPWSOWStageController&)
{
    auto delegate = this->delegate();
    if (delegate && delegate->implementsWSOWWorkflowControllerWantsNavigateBack())
        delegate->WSOWWorkflowControllerWantsNavigateBack(*this);
}
