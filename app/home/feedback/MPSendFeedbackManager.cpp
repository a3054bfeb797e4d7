/*
 * Owns the feedback form between its creation and the completion that ends its use. The form calls
 * back as its presenter to be hidden, and runs the completion set here when it is done, after
 * which the next request makes a new form. Presenting and hiding both go through the main toolbar
 * controller and do nothing without it.
 */
#include "app/home/feedback/MPSendFeedbackManager.h"

#include <mutex>

#include "platform/foundation/RunLoop.h"

#include "ui/MPNavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

std::shared_ptr<MPSendFeedbackManager> MPSendFeedbackManager::defaultManager()
{
    static std::mutex lock;
    static std::shared_ptr<MPSendFeedbackManager> shared;
    std::lock_guard guard(lock);
    if (!shared)
        shared = std::make_shared<MPSendFeedbackManager>();
    return shared;
}

const std::shared_ptr<MPSendFeedbackViewController>& MPSendFeedbackManager::sendFeedbackController()
{
    if (!m_sendFeedbackController) {
        m_sendFeedbackController = std::make_shared<MPSendFeedbackViewController>();
        m_sendFeedbackController->setDialogPresenter(std::static_pointer_cast<IMPSendFeedbackDialogPresenter>(shared_from_this()));
        // The manager owns the form and the form owns this completion, so a strong capture would
        // keep both alive for good.
        std::weak_ptr<MPSendFeedbackManager> weakSelf = weak_from_this();
        m_sendFeedbackController->setCompletion([weakSelf] {
            auto self = weakSelf.lock();
            if (!self || !self->m_sendFeedbackController)
                return;
            // Dropped after the current call: the form may be running this completion.
            auto form = std::move(self->m_sendFeedbackController);
            form->setDialogPresenter({});
            // The empty closure exists to hold the last reference until the main run loop runs it.
            platform::RunLoop::main()->perform([form] { });
        });
    }
    return m_sendFeedbackController;
}

bool MPSendFeedbackManager::isDialogPresented() const
{
    if (!m_sendFeedbackController)
        return false;
    // viewIfLoaded avoids loading the form's view merely to answer the question.
    auto view = m_sendFeedbackController->viewIfLoaded();
    return view && view->window();
}

void MPSendFeedbackManager::presentSendFeedbackDialogWithCompletion(std::function<void()> completion)
{
    // A request while the form is showing is ignored, and its completion is not run.
    if (isDialogPresented())
        return;
    auto main = UIViewController_UIAdditions::mainToolbarController();
    if (!main)
        return;
    // Each presentation gets its own navigation controller around the current form.
    auto navigation = std::make_shared<MPNavigationController>(sendFeedbackController());
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*navigation))
        builder->setupNavigationBar(navigation->navigationBar());
    navigation->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    main->showModalController(navigation, true, std::move(completion));
}

void MPSendFeedbackManager::hideSendFeedbackDialogWithCompletion(std::function<void()> completion)
{
    if (!isDialogPresented())
        return;
    if (auto main = UIViewController_UIAdditions::mainToolbarController())
        main->hideModalViewControllerAnimated(true, std::move(completion));
}
