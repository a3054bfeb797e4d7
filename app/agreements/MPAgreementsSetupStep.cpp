#include "app/agreements/MPAgreementsSetupStep.h"

#include "platform/foundation/Bundle.h"
#include "ui/MPNavigationController.h"

std::shared_ptr<MPAgreementsSetupStep> MPAgreementsSetupStep::create()
{
    return std::shared_ptr<MPAgreementsSetupStep>(new MPAgreementsSetupStep());
}

void MPAgreementsSetupStep::runFromController(const platform::ViewControllerRef& presenter, bool animated, Completion completion)
{
    if (!presenter || m_running)
        return;
    m_completion = std::move(completion);
    m_running = shared_from_this();
    m_screen = std::make_shared<MPAgreementsViewController>();
    m_screen->setDelegate(shared_from_this());
    auto navigation = std::make_shared<MPNavigationController>(m_screen);
    navigation->setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
    m_shown = navigation;
    presenter->presentViewController(navigation, animated);
}

void MPAgreementsSetupStep::ZIZURContentViewControllerDidFinish(platform::ViewController&)
{
    finish(true, m_screen ? m_screen->agreementsOptions() : 0, true);
}

void MPAgreementsSetupStep::ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool animated)
{
    finish(false, 0, animated);
}

platform::BarButtonItemRef MPAgreementsSetupStep::leftBarButtonItemForZIZURContentViewController(platform::ViewController&)
{
    std::weak_ptr<MPAgreementsSetupStep> weak = weak_from_this();
    return std::make_shared<platform::BarButtonItem>(platform::localized("cClose"), platform::BarButtonItemStyle::Plain, [weak](platform::BarButtonItem&) {
        if (auto step = weak.lock())
            step->close();
    });
}

// The close item of the agreements screen leaves set-up; on a page opened
// from a link it only closes that page.
void MPAgreementsSetupStep::close()
{
    if (m_screen && m_screen->presentedViewController()) {
        m_screen->dismissViewController(true);
        return;
    }
    finish(false, 0, true);
}

void MPAgreementsSetupStep::finish(bool accepted, unsigned options, bool animated)
{
    if (!m_running)
        return;
    auto keep = std::move(m_running);
    auto completion = std::move(m_completion);
    auto done = [completion, accepted, options] {
        if (completion)
            completion(accepted, options);
    };
    // A full-window presentation goes from the outermost container, which
    // need not be the presenter the step was given: whoever presents the
    // navigation dismisses it (with anything shown over it).
    auto shown = m_shown.lock();
    if (auto* presenter = shown ? shown->presentingViewController() : nullptr)
        presenter->dismissViewController(animated, done);
    else
        done();
}
