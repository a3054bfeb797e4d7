/*
 * Hosts one task view at a time and lays progress, a back item and error alerts around it. The
 * task side drives it: transitionToView swaps the content, startProgress and stopProgress bracket
 * a wait, and showBackButtonWithHandler and hideBackButton switch the left bar item between a back
 * item and the delegate's own. The progress overlay is created lazily and shared by both ways of
 * showing progress. The delegate is held weakly, so it is looked up at each use and may be gone.
 */
#include "setup/onboarding/MPULMContentViewController.h"

#include "onboarding/framework/ULMQRBError.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "ui/MPProgressView.h"
#include "ui/UIView+MPExtension.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPULMContentViewController);

namespace {

constexpr unsigned kGreyIndicator = 2;

} // namespace

MPULMContentViewController::~MPULMContentViewController()
{
    // Tests the member directly, because progressViewController() would create an overlay just to
    // dismiss it.
    if (m_progressViewController)
        m_progressViewController->dismiss();
}

void MPULMContentViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setFrame(platform::Screen::main().bounds());
    view()->setBackgroundColor(platform::Color::whiteColor());
    if (auto d = delegate()) {
        navigationItem().setLeftBarButtonItem(d->leftBarButtonItemForZIZURContentViewController(*this));
        navigationItem().setRightBarButtonItem(d->rightBarButtonItemForZIZURContentViewController(*this));
    }
}

void MPULMContentViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    wsow_screens::trackScreenView("/zizur/start-ulm");
}

unsigned MPULMContentViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

const std::shared_ptr<MPProgressViewController>& MPULMContentViewController::progressViewController()
{
    if (!m_progressViewController) {
        m_progressViewController = std::make_shared<MPProgressViewController>(kGreyIndicator);
        auto builder = UIViewController_UIAdditions::UIBuilder(*this);
        m_progressViewController->setTextFont(builder ? builder->regularCustomFontWithSize(20) : wsow_screens::regularFont(20));
        m_progressViewController->setTextColor(platform::Color::black());
        m_progressViewController->setBackgroundColor(platform::Color::whiteColor());
    }
    return m_progressViewController;
}

void MPULMContentViewController::showProgressTitle(const std::string& title)
{
    // Only the first call presents the overlay; while it is up, later calls just change the text.
    // Unlike startProgress, this leaves the task view visible and the left bar item enabled.
    auto& progress = progressViewController();
    if (!progress->isPresented()) {
        progress->showInView(*view());
        progress->setShowsActivity(true);
    }
    progress->setMessage(title);
}

void MPULMContentViewController::transitionToView(const std::shared_ptr<platform::View>& taskView)
{
    // Done before the same-view check, so a transition to the view already shown still takes the
    // overlay down.
    if (m_progressViewController && m_progressViewController->isPresented())
        m_progressViewController->dismiss();
    if (taskView == m_taskContentView)
        return;
    if (m_taskContentView)
        m_taskContentView->removeFromSuperview();
    // A null view leaves the page empty. The view has to be added before it is fitted to its
    // superview, and its autoresizing mask must not turn into constraints that compete with that
    // layout.
    if (taskView) {
        view()->addSubview(taskView);
        taskView->setTranslatesAutoresizingMaskIntoConstraints(false);
        UIView_MPExtension::fillInSuperview(*taskView);
    }
    m_taskContentView = taskView;
}

// The fraction, stop title and handler are ignored, so the handler is never called. The task view
// stays hidden and the left bar item disabled until stopProgress.
void MPULMContentViewController::startProgress(double, const std::string& title, const std::optional<std::string>&, std::function<void(int)>)
{
    auto& progress = progressViewController();
    progress->setMessage(title);
    progress->showInView(*view());
    if (m_taskContentView)
        m_taskContentView->setHidden(true);
    if (auto left = navigationItem().leftBarButtonItem())
        left->setEnabled(false);
}

void MPULMContentViewController::stopProgress()
{
    auto& progress = progressViewController();
    progress->setMessage(std::nullopt);
    progress->dismiss();
    if (m_taskContentView)
        m_taskContentView->setHidden(false);
    // Looked up afresh, so the item enabled is the one in place now, even if it was replaced
    // during the wait.
    if (auto left = navigationItem().leftBarButtonItem())
        left->setEnabled(true);
}

// Buttons are added in the order of the recovery options, so a button's index is also its option's
// index. Two options give buttons 0 and 1, with 0 as cancel; no options give the single fallback
// button at 0.
std::shared_ptr<platform::AlertView> MPULMContentViewController::alertForError(const platform::Error& error)
{
    auto alert = std::make_shared<platform::AlertView>(error.localizedDescription(), ULMQRBError::recoverySuggestion(error),
        std::weak_ptr<platform::AlertViewDelegate> {}, std::string());
    for (const auto& option : ULMQRBError::recoveryOptions(error))
        alert->addButtonWithTitle(option);
    // Without any option the alert could never be dismissed.
    if (alert->numberOfButtons() == 0)
        alert->addButtonWithTitle(wsow_screens::localized("cOk"));
    alert->setCancelButtonIndex(0);
    return alert;
}

void MPULMContentViewController::runAlertWithError(const platform::Error& error, std::function<void(int optionIndex)> completionHandler)
{
    auto alert = alertForError(error);
    // The page never shows the alert itself. The delegate is stored under its other interface,
    // hence the cast to reach the queue.
    if (auto queue = std::dynamic_pointer_cast<IMPULMContentViewControllerDelegate>(delegate()))
        queue->presentAlertView(alert, std::move(completionHandler));
}

void MPULMContentViewController::showBackButtonWithHandler(std::function<void()> handler)
{
    // Cleared first, so every early return below leaves no left item. The handler is stored before
    // those returns, so back() works even on the first page of a stack.
    navigationItem().setLeftBarButtonItem(nullptr);
    m_actionHandler = std::move(handler);
    auto* navigation = navigationController();
    if (!navigation || navigation->viewControllers().empty() || navigation->viewControllers().front().get() == this)
        return; // the first page of its stack: no back item
    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    if (!builder)
        return;
    // The page's navigation item holds the button, so a strong capture would keep the page alive
    // through its own button.
    std::weak_ptr<MPULMContentViewController> weak = std::static_pointer_cast<MPULMContentViewController>(shared_from_this());
    auto item = builder->backNavigationBarButtonItemWithTarget([weak] {
        if (auto self = weak.lock())
            self->back();
    });
    if (!item)
        return;
    item->setTag(UIViewController_UIAdditions::kThemedBackItemTag);
    navigationItem().setLeftBarButtonItem(item);
}

void MPULMContentViewController::hideBackButton()
{
    // Dropping the handler turns back() into a no-op; the left slot returns to the delegate's
    // item, or to nothing without a delegate.
    m_actionHandler = nullptr;
    auto d = delegate();
    navigationItem().setLeftBarButtonItem(d ? d->leftBarButtonItemForZIZURContentViewController(*this) : nullptr);
}

void MPULMContentViewController::back()
{
    // Called through a copy, since the handler may itself hide or replace the back button and so
    // overwrite the member while running.
    if (auto handler = m_actionHandler)
        handler();
}
