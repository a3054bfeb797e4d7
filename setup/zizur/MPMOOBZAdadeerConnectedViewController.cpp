/*
 * Builds and lays out a confirmation page of the set-up with three centred labels and one button.
 * loadView creates the views without text, viewDidLoad fills them in and asks the owner for the
 * bar items, and each layout pass measures the labels again and stacks them. The button reports to
 * the owner, which is held weakly and decides what follows.
 */
#include "setup/zizur/MPMOOBZAdadeerConnectedViewController.h"

#include <algorithm>

#include "app/analytics/MPGANEnvironment.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/ui/NavigationItem.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"

PLATFORM_DEFINE_CLASS(MPMOOBZAdadeerConnectedViewController);

namespace printer_connected_page_detail {
constexpr double kMargin = 20;
constexpr double kGap = 16;
constexpr double kButtonHeight = 44;
} // namespace printer_connected_page_detail

void MPMOOBZAdadeerConnectedViewController::loadView()
{
    // The base view must exist before the parts are added to it at the end of this method.
    selection_screens::loadLayoutView(*this);
    const bool pad = wsow_screens::isPadIdiom();
    // All three labels wrap without a line limit, so long translations and device names grow
    // downwards; layout measures the height they need.
    auto label = [](const platform::Font& font, const platform::Color& colour) {
        auto made = platform::makeView<platform::Label>();
        made->setNumberOfLines(0);
        made->setTextAlignment(platform::TextAlignment::Center);
        made->setFont(font);
        made->setTextColor(colour);
        return made;
    };
    titleLabel = label(wsow_screens::boldFont(pad ? 30 : 24), platform::Color::darkGray());
    messageLabel = label(wsow_screens::regularFont(pad ? 19 : 16), platform::Color::gray());
    deviceNameLabel = label(wsow_screens::boldFont(pad ? 21 : 18), platform::Color::darkGray());
    continueButton = platform::Button::withType(platform::ButtonType::Custom);
    // The action holds the page weakly because the page owns the button; a strong capture would
    // keep both alive for good.
    std::weak_ptr<MPMOOBZAdadeerConnectedViewController> weak = std::static_pointer_cast<MPMOOBZAdadeerConnectedViewController>(selfRef());
    continueButton->addAction(
        [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->onContinueButton();
        },
        platform::ControlEventTouchUpInside, "onContinueButton");
    for (const auto& part : std::initializer_list<platform::ViewRef> { titleLabel, messageLabel, deviceNameLabel, continueButton })
        view()->addSubview(part);
}

void MPMOOBZAdadeerConnectedViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // A page made without a device name shows an empty label here instead of failing.
    deviceNameLabel->setText(m_deviceName.value_or(std::string()));
    titleLabel->setText(wsow_screens::localized("cConnected"));
    messageLabel->setText(wsow_screens::localized("cSuccessThzAdadeerIsConnected"));
    continueButton->setTitle(wsow_screens::localized("cContinue"), platform::ControlStateNormal);
    // Called after the title is set, so that the button is styled with its final text.
    wsow_screens::setupButton(*continueButton);
    continueButton->setExclusiveTouch(true);
    // The owner must be set before the view loads, since the bar items are asked for only here.
    if (auto owner = delegate()) {
        navigationItem().setLeftBarButtonItem(owner->leftBarButtonItemForZIZURContentViewController(*this));
        navigationItem().setRightBarButtonItem(owner->rightBarButtonItemForZIZURContentViewController(*this));
    }
}

void MPMOOBZAdadeerConnectedViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Runs at each appearance, so coming back to the page records another view.
    MPGANEnvironment::environment().saveView("/zizur/connect/success");
}

// The text column is centred, at least 10 and at most 560 wide. A width of 320 gives a column of
// 280 at x = 20; a width of 1024 gives 560 at x = 232.
void MPMOOBZAdadeerConnectedViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace printer_connected_page_detail;
    const platform::Size size = view()->bounds().size;
    const double column = std::min(std::max(size.width - 2 * kMargin, 10.0), 560.0);
    const double x = (size.width - column) / 2;
    // The text starts a fifth of the way down, but never above the margin: at a height of 480 that
    // is 96.
    double y = std::max(kMargin, size.height / 5);
    for (auto* label : { titleLabel.get(), messageLabel.get(), deviceNameLabel.get() }) {
        label->setPreferredMaxLayoutWidth(column);
        // 10000 stands for unlimited height, so the label reports what its text needs at the
        // column's width.
        const double height = label->sizeThatFits({ column, 10000 }).height;
        label->setFrame({ { x, y }, { column, height } });
        y += height + kGap;
    }
    const double buttonWidth = std::min(column, std::max(240.0, wsow_screens::buttonWidthForTitle(*continueButton)));
    // The button keeps to the bottom unless the text reaches further. With a height of 480 it sits
    // at 480 - 44 - 40 = 396; if the labels end at 420, gap included, it moves to 420. There is no
    // scroll view, so very long text can push it off the screen.
    const double buttonY = std::max(y, size.height - kButtonHeight - 2 * kMargin);
    continueButton->setFrame({ { (size.width - buttonWidth) / 2, buttonY }, { buttonWidth, kButtonHeight } });
}

// Tablets get this page in landscape only and phones in portrait only.
unsigned MPMOOBZAdadeerConnectedViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

// Does nothing once the owner is gone; the page never dismisses itself.
void MPMOOBZAdadeerConnectedViewController::onContinueButton()
{
    if (auto owner = delegate())
        owner->ZIZURContentViewControllerDidFinish(*this);
}
