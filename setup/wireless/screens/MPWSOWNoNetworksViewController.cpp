/*
 * Shows one centred, wrapping message in the middle of whatever area its view is given.
 */
#include "setup/wireless/screens/MPWSOWNoNetworksViewController.h"

#include <algorithm>

#include "platform/ui/Screen.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"

PLATFORM_DEFINE_CLASS(MPWSOWNoNetworksViewController);

void MPWSOWNoNetworksViewController::loadView()
{
    // The height of 200 is only a starting size; the layout pass works from the bounds the view
    // has by then.
    auto root = platform::makeView<platform::View>(platform::Rect { { 0, 0 }, { platform::Screen::main().bounds().size.width, 200 } });
    root->setBackgroundColor(platform::Color::whiteColor());
    containerView = platform::makeView<platform::View>();
    messageLabel = platform::makeView<platform::Label>();
    messageLabel->setNumberOfLines(0);
    messageLabel->setTextAlignment(platform::TextAlignment::Center);
    messageLabel->setTextColor(platform::Color::gray());
    messageLabel->setFont(wsow_screens::regularFont(17));
    containerView->addSubview(messageLabel);
    root->addSubview(containerView);
    setView(root);
}

void MPWSOWNoNetworksViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    messageLabel->setText(wsow_screens::localized("cWSOWNoNetworksMessage"));
}

void MPWSOWNoNetworksViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    const platform::Size size = view()->bounds().size;
    containerView->setFrame({ { 0, 0 }, size });
    // Leaves 20 on each side, and stays positive in a very narrow view.
    const double width = std::max(size.width - 40, 10.0);
    messageLabel->setPreferredMaxLayoutWidth(width);
    // Text taller than the view is cut to its height. In a view of 320 by 200, text 60 high gets y
    // 70 and a width of 280.
    const double height = std::min(messageLabel->sizeThatFits({ width, 10000 }).height, size.height);
    messageLabel->setFrame({ { 20, std::max((size.height - height) / 2, 0.0) }, { width, height } });
}
