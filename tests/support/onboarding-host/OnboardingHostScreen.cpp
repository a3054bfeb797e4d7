/*
 * Hosts one task view at a time and switches between it, a progress view and a closing message,
 * printing each change to standard output so that another process can follow along. A flag records
 * whether progress is on screen, and the methods use it to show the progress view once and to hide
 * and restore the task view around it. The left bar button is either the cancel item or the back
 * item, swapped as needed. Subviews are made when the view loads, so methods that depend on them
 * first ask for the view.
 */
#include "tests/support/onboarding-host/OnboardingHostScreen.h"

#include <cstdio>
#include <vector>

#include "onboarding/framework/ULMQRBError.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "ui/MPBarItemButton.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(OnboardingHostScreen);

OnboardingHostScreen::OnboardingHostScreen(std::function<void()> leftAction)
    : m_leftAction(std::move(leftAction))
{
}

void OnboardingHostScreen::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::whiteColor());
    setTitle(platform::localized("cSetup"));
    // The manager, the builder and the navigation controller may each be absent; the bar then
    // keeps its default look.
    auto manager = MPUIManaging::sharedManager();
    auto builder = manager ? manager->defaultUIBuilder() : nullptr;
    if (builder && navigationController())
        builder->setupNavigationBar(navigationController()->navigationBar());

    // The screen keeps the button through its item, so a strong pointer in the handler would form
    // a cycle and the screen would never be freed.
    std::weak_ptr<platform::ViewController> weak = selfRef();
    auto cancel = MPBarItemButton::create(1, platform::localized("cCancel"), [weak] {
        auto self = std::static_pointer_cast<OnboardingHostScreen>(weak.lock());
        if (self && self->m_leftAction)
            self->m_leftAction();
    });
    m_leftItem = std::make_shared<platform::BarButtonItem>(cancel);
    navigationItem().setLeftBarButtonItem(m_leftItem);

    m_message = platform::makeView<platform::Label>();
    m_message->setNumberOfLines(0);
    m_message->setTextAlignment(platform::TextAlignment::Center);
    m_message->setHidden(true);
    view()->addSubview(m_message);
}

void OnboardingHostScreen::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    const auto bounds = view()->bounds();
    if (m_taskView)
        m_taskView->setFrame(bounds);
    // Inset by 20 points on each side: a width of 320 leaves 280 for the text.
    m_message->setFrame({ bounds.origin.x + 20, bounds.origin.y, bounds.size.width - 40, bounds.size.height });
    // The flag is set only after the progress controller exists, so the pointer needs no test of
    // its own.
    if (m_progressShown && m_progress->isViewLoaded())
        m_progress->view()->setFrame(bounds);
}

void OnboardingHostScreen::report(const std::string& what) const
{
    // Standard output is usually fully buffered when it goes to a pipe; without the flush a reader
    // would get these lines late.
    std::printf("onboarding-host: %s\n", what.c_str());
    std::fflush(stdout);
}

// The text stays hidden while a task view is present, and removing that view later does not reveal
// it, so the task view has to go first. An empty text hides the label.
void OnboardingHostScreen::showClosingMessage(const std::string& text)
{
    m_message->setText(text);
    m_message->setHidden(text.empty() || m_taskView != nullptr);
    setLeftButtonEnabled(false);
    report("message \"" + text + "\"");
}

// The item in the bar may be the back item, so the cancel item is set too and has the right state
// when it returns.
void OnboardingHostScreen::setLeftButtonEnabled(bool enabled)
{
    if (auto item = navigationItem().leftBarButtonItem())
        item->setEnabled(enabled);
    if (m_leftItem)
        m_leftItem->setEnabled(enabled);
}

// A null view removes the current one and leaves the screen without a task view.
void OnboardingHostScreen::transitionToView(const std::shared_ptr<platform::View>& view)
{
    (void)this->view();
    // Comes before the comparison below, so that passing the same view again still ends the
    // progress and makes that view visible.
    if (m_progressShown)
        stopProgress();
    if (view == m_taskView)
        return;
    if (m_taskView)
        m_taskView->removeFromSuperview();
    m_taskView = view;
    if (m_taskView) {
        m_taskView->setFrame(this->view()->bounds());
        m_taskView->setHidden(false);
        this->view()->addSubview(m_taskView);
        m_message->setHidden(true);
    }
    report(m_taskView ? "task view shown" : "task view removed");
}

// Uses only the title of its arguments. A further call while progress is on screen changes the
// title without showing the view a second time, and the controller is kept for later runs.
void OnboardingHostScreen::startProgress(double, const std::string& title, const std::optional<std::string>&, std::function<void(int)>)
{
    (void)view();
    if (!m_progress)
        m_progress = std::make_shared<MPDecoratedProgressViewController>();
    m_progress->setMessage(title);
    m_progress->setAnimating(true);
    if (m_taskView)
        m_taskView->setHidden(true);
    m_message->setHidden(true);
    setLeftButtonEnabled(false);
    if (!m_progressShown) {
        m_progressShown = true;
        m_progress->showInView(view());
    }
    report("progress \"" + title + "\"");
}

// Brings back the task view that progress had hidden. Called with no progress running, it still
// enables the left button and prints its line.
void OnboardingHostScreen::stopProgress()
{
    if (m_progress) {
        m_progress->setMessage({});
        m_progress->setAnimating(false);
        m_progress->dismissAnimated(false, {});
    }
    m_progressShown = false;
    if (m_taskView)
        m_taskView->setHidden(false);
    setLeftButtonEnabled(true);
    report("progress stopped");
}

void OnboardingHostScreen::runAlertWithError(const platform::Error& error, std::function<void(int)> completionHandler)
{
    auto alert = platform::AlertController::make(error.localizedDescription(), ULMQRBError::recoverySuggestion(error), platform::AlertControllerStyle::Alert);
    // Each option's action needs the same handler, so they share one copy. The handler receives
    // the option's position: with two options, the second one answers 1.
    auto shared = std::make_shared<std::function<void(int)>>(std::move(completionHandler));
    const std::vector<std::string> options = ULMQRBError::recoveryOptions(error);
    for (std::size_t index = 0; index < options.size(); ++index) {
        // The first option is the cancel button.
        auto style = index == 0 ? platform::AlertActionStyle::Cancel : platform::AlertActionStyle::Default;
        alert->addAction(platform::AlertAction::make(options[index], style, [this, shared, index](platform::AlertAction&) {
            report("alert answered " + std::to_string(index));
            if (*shared)
                (*shared)(int(index));
        }));
    }
    // Presents from the navigation controller when there is one, otherwise from this screen.
    auto* presenter = navigationController() ? static_cast<platform::ViewController*>(navigationController()) : this;
    presenter->presentViewController(alert, true);
    report("alert \"" + error.localizedDescription() + "\"");
}

// The item is built once and looks up the handler at the time of the tap, so later calls only
// replace the handler.
void OnboardingHostScreen::showBackButtonWithHandler(std::function<void()> handler)
{
    m_backHandler = std::move(handler);
    if (!m_backItem) {
        auto manager = MPUIManaging::sharedManager();
        auto builder = manager ? manager->defaultUIBuilder() : nullptr;
        std::weak_ptr<platform::ViewController> weak = selfRef();
        auto tapped = [weak] {
            auto self = std::static_pointer_cast<OnboardingHostScreen>(weak.lock());
            if (self && self->m_backHandler)
                self->m_backHandler();
        };
        // Without a builder, a plain item with the localized back title runs the same closure.
        m_backItem = builder ? builder->backNavigationBarButtonItemWithTarget(tapped)
                             : std::make_shared<platform::BarButtonItem>(platform::localized("cBack"), platform::BarButtonItemStyle::Plain,
                                   [tapped](platform::BarButtonItem&) { tapped(); });
    }
    navigationItem().setLeftBarButtonItem(m_backItem);
    report("back button shown");
}

// Clearing the handler also releases whatever it captured; the cancel item then returns to the
// bar.
void OnboardingHostScreen::hideBackButton()
{
    m_backHandler = nullptr;
    navigationItem().setLeftBarButtonItem(m_leftItem);
    report("back button hidden");
}
