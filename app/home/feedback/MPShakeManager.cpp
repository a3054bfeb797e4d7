/*
 * Turns an observed shake into one prompt at a time, and the prompt's answer into the feedback
 * form. The steps share m_shakeController: it is set when a prompt goes up, makes further shakes
 * be refused while set, and is reset once the choice has been handled. Managers have to come from
 * create(), because the constructor alone doesn't connect them to the observer.
 */
#include "app/home/feedback/MPShakeManager.h"

#include "app/home/feedback/MPSendFeedbackManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Responder.h"
#include "ui/MPMailComposeViewController.h"
#include "ui/MPMessageComposeViewController.h"
#include "ui/UIApplication+Additions.h"

MPShakeManager::MPShakeManager(std::shared_ptr<IMPShakeEventsObserver> observer)
    : m_shakeEventsObserver(std::move(observer))
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    if (defaults->objectForKey(kMPShakeToSendFeedbackIsEnabledKey).isNull())
        defaults->setBool(true, kMPShakeToSendFeedbackIsEnabledKey);
}

std::shared_ptr<MPShakeManager> MPShakeManager::create(std::shared_ptr<IMPShakeEventsObserver> observer)
{
    auto manager = std::make_shared<MPShakeManager>(std::move(observer));
    // This can't move into the constructor: no shared_ptr owns the manager until make_shared has
    // returned.
    manager->m_shakeEventsObserver->setDelegate(std::static_pointer_cast<IMPShakeEventObserverDelegate>(manager));
    manager->m_shakeEventsObserver->setDataSource(std::static_pointer_cast<IMPShakeEventObserverDataSource>(manager));
    return manager;
}

MPShakeManager::~MPShakeManager()
{
    m_shakeEventsObserver->stopObserving();
}

bool MPShakeManager::shakeEventObserverShouldObserveShakeEvent(IMPShakeEventsObserver&)
{
    return platform::UserDefaults::standardUserDefaults()->boolForKey(kMPShakeToSendFeedbackIsEnabledKey) && !m_shakeController;
}

void MPShakeManager::shakeEventObserverDidObserveShakeEvent(IMPShakeEventsObserver&)
{
    if (m_shakeController || MPSendFeedbackManager::defaultManager()->isDialogPresented())
        return;
    auto top = UIApplication_Additions::topViewController();
    if (top && (top->isKindOfClass(MPMailComposeViewController::staticClass()) || top->isKindOfClass(MPMessageComposeViewController::staticClass())))
        return;
    if (auto* editing = platform::Responder::firstResponder())
        (void)editing->resignFirstResponder();
    m_shakeController = std::make_shared<MPShakeToSendFeedbackViewController>();
    std::weak_ptr<MPShakeManager> weakSelf = weak_from_this();
    // The manager owns the prompt and the prompt stores this closure, so a strong capture would
    // keep both alive for good.
    m_shakeController->setCompletion([weakSelf](int choice) {
        if (auto self = weakSelf.lock())
            self->promptDidChoose(choice);
    });
    m_shakeController->showAnimated(true, nullptr);
}

void MPShakeManager::promptDidChoose(int choice)
{
    // The local copy keeps the prompt alive to the end of this method, although afterHiding may
    // reset the member before that.
    auto prompt = m_shakeController;
    if (!prompt)
        return;
    std::weak_ptr<MPShakeManager> weakSelf = weak_from_this();
    auto afterHiding = [weakSelf, choice] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (choice == MPShakeToSendFeedbackViewController::SendFeedback)
            MPSendFeedbackManager::defaultManager()->presentSendFeedbackDialogWithCompletion(nullptr);
        self->m_shakeController.reset();
    };
    // An interruption has hidden the prompt already.
    if (!prompt->hasModalActivity()) {
        // Hiding again here would begin a second disappearance for a view that has already left
        // its window.
        afterHiding();
        return;
    }
    prompt->hideAnimated(true, afterHiding);
}
