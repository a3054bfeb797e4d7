/*
 * Shows a title, a message and one button that passes control to the owner. The views are made in
 * loadView, filled in viewDidLoad and placed in each layout pass, which measures their texts, so
 * that order matters. A tap runs setup, which informs the owner first and then records an
 * analytics event.
 */
#include "setup/zizur/MPMOOBEWelcomeViewController.h"

#include <algorithm>

#include "app/analytics/MPGANEnvironment.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/ui/NavigationItem.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"

PLATFORM_DEFINE_CLASS(MPMOOBEWelcomeViewController);

namespace welcome_page_detail {
constexpr double kMargin = 20;
constexpr double kGap = 16;
constexpr double kButtonHeight = 44;
} // namespace welcome_page_detail

void MPMOOBEWelcomeViewController::loadView()
{
    selection_screens::loadLayoutView(*this);
    titleLabel = platform::makeView<platform::Label>();
    titleLabel->setNumberOfLines(0);
    titleLabel->setTextAlignment(platform::TextAlignment::Center);
    titleLabel->setFont(wsow_screens::boldFont(wsow_screens::isPadIdiom() ? 32 : 26));
    titleLabel->setTextColor(platform::Color::darkGray());
    messageLabel = platform::makeView<platform::Label>();
    messageLabel->setNumberOfLines(0);
    messageLabel->setTextAlignment(platform::TextAlignment::Center);
    messageLabel->setFont(wsow_screens::regularFont(wsow_screens::isPadIdiom() ? 19 : 16));
    messageLabel->setTextColor(platform::Color::gray());
    getStartedButton = platform::Button::withType(platform::ButtonType::Custom);
    // The page owns the button and so its handler; a weak capture avoids a cycle.
    std::weak_ptr<MPMOOBEWelcomeViewController> weak = std::static_pointer_cast<MPMOOBEWelcomeViewController>(shared_from_this());
    getStartedButton->addAction(
        [weak](platform::Control&) {
            // The locked pointer holds the page for the whole call, so setup can finish even if
            // the owner lets go of the page meanwhile.
            if (auto self = weak.lock())
                self->setup();
        },
        platform::ControlEventTouchUpInside, "setup");
    for (const auto& part : std::initializer_list<platform::ViewRef> { titleLabel, messageLabel, getStartedButton })
        view()->addSubview(part);
}

void MPMOOBEWelcomeViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    titleLabel->setText(wsow_screens::localized("cWelcome"));
    messageLabel->setText(wsow_screens::localized("cWelcomeMessage"));
    wsow_screens::setupButton(*getStartedButton);
    getStartedButton->setTitle(wsow_screens::localized("cGetStarted"), platform::ControlStateNormal);
    getStartedButton->setExclusiveTouch(true);
    // The owner supplies the left bar button, so it has to be set before the view loads; otherwise
    // the item is left as it was.
    if (auto d = delegate())
        navigationItem().setLeftBarButtonItem(d->leftBarButtonItemForZIZURContentViewController(*this));
}

void MPMOOBEWelcomeViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    MPGANEnvironment::environment().saveView("/zizur/welcome");
}

void MPMOOBEWelcomeViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace welcome_page_detail;
    const platform::Size size = view()->bounds().size;
    // Keeps the column between 10 and 560 and centres it. A width of 320 gives 280 at x 20; a
    // width of 1024 gives 560 at x 232.
    const double column = std::min(std::max(size.width - 2 * kMargin, 10.0), 560.0);
    const double x = (size.width - column) / 2;
    titleLabel->setPreferredMaxLayoutWidth(column);
    messageLabel->setPreferredMaxLayoutWidth(column);
    const double titleHeight = titleLabel->sizeThatFits({ column, 10000 }).height;
    const double messageHeight = messageLabel->sizeThatFits({ column, 10000 }).height;
    // Title and text a third of the way down; the button at the bottom.
    double y = std::max(kMargin, (size.height - kButtonHeight - kMargin) / 3 - titleHeight);
    // The title's bottom edge rests a third of the way down, so a taller title grows upwards until
    // it meets the top margin. For a height of 568 and a title 32 high, the third is 168 and the
    // title starts at 136.
    titleLabel->setFrame({ { x, y }, { column, titleHeight } });
    y += titleHeight + kGap;
    messageLabel->setFrame({ { x, y }, { column, messageHeight } });
    y += messageHeight + kGap;
    const double buttonWidth = std::min(column, std::max(240.0, wsow_screens::buttonWidthForTitle(*getStartedButton)));
    // Long texts push the button down instead of running under it. At a height of 568 the button
    // sits at 484 unless the text ends lower.
    const double buttonY = std::max(y, size.height - kButtonHeight - 2 * kMargin);
    getStartedButton->setFrame({ { (size.width - buttonWidth) / 2, buttonY }, { buttonWidth, kButtonHeight } });
}

unsigned MPMOOBEWelcomeViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPMOOBEWelcomeViewController::setup()
{
    // The stored delegate has the general content type, so the cast finds out whether the owner
    // also adopts the welcome interface. If it does not, or there is no owner, nobody is told, yet
    // the event below is still recorded.
    if (auto owner = std::dynamic_pointer_cast<IMPMOOBEWelcomeViewControllerDelegate>(delegate()))
        owner->welcomeControllerWantsSetup(*this);
    MPGANEnvironment::environment().saveEvent("Welcome screen passed", "Setup", std::nullopt, 0);
}
