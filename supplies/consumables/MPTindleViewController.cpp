/*
 * Shows a centred title, two messages and a button that opens a web page outside the app. loadView
 * creates the labels and the button under a root view that points back to the controller;
 * viewDidLoad then fills them through setup and picks the navigation item for tablet or phone. The
 * root view works out the frames itself on each layout pass, reading the controller's outlets.
 * setup uses those outlets directly, so loadView must have run first.
 */
#include "supplies/consumables/MPTindleViewController.h"

#include <algorithm>

#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "supplies/MPWebServiceUtility.h"
#include "supplies/consumables/MPSuppliesFonts.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPTindleViewController);

namespace tindle_screen {

constexpr double kMargin = 20;
constexpr double kGap = 14;
constexpr double kButtonHeight = 44;

// Stacks the labels from the top and puts the button beneath them. The owner is a plain pointer
// because the controller already holds this view; the controller must be alive whenever the view
// is laid out.
class TindleView final : public platform::View {
public:
    MPTindleViewController* owner { nullptr };
    void layoutSubviews() override
    {
        View::layoutSubviews();
        if (!owner)
            return;
        // The column is at most 560 wide. A 768 wide view gives left = 104 + 20 = 124 and a text
        // width of 520; a 320 wide view gives 20 and 280.
        const double width = std::min(bounds().size.width, 560.0);
        const double left = (bounds().size.width - width) / 2 + kMargin;
        // Keeps the width from going negative while the view is narrower than its two margins, for
        // example before it has a size.
        const double textWidth = std::max(0.0, width - 2 * kMargin);
        double y = 40;
        for (const auto& label : { owner->tindleTitle, owner->tindleMessageLabel, owner->tindleAdditionMessageLabel }) {
            // The large height stands for no limit, so wrapped text reports the full height it
            // needs.
            const double height = label->sizeThatFits({ textWidth, 10000 }).height;
            label->setFrame({ left, y, textWidth, height });
            y += height + kGap;
        }
        const double buttonWidth = std::min(textWidth, 280.0);
        // y already holds one gap after the last label, so the button sits 28 below the text.
        owner->actionButton->setFrame({ (bounds().size.width - buttonWidth) / 2, y + kGap, buttonWidth, kButtonHeight });
    }
};

} // namespace tindle_screen

std::string MPTindleViewController::title()
{
    std::string text = platform::localized("cVQTindle");
    setTitle(text);
    return text;
}

void MPTindleViewController::loadView()
{
    auto root = platform::makeView<tindle_screen::TindleView>();
    root->owner = this;
    root->setFrame({ 0, 0, 320, 568 });
    root->setBackgroundColor(platform::Color::whiteColor());
    tindleTitle = platform::makeView<platform::Label>();
    tindleMessageLabel = platform::makeView<platform::Label>();
    tindleAdditionMessageLabel = platform::makeView<platform::Label>();
    for (const auto& label : { tindleTitle, tindleMessageLabel, tindleAdditionMessageLabel }) {
        // Zero lines means no limit, which lets long translations wrap.
        label->setNumberOfLines(0);
        label->setTextAlignment(platform::TextAlignment::Center);
        root->addSubview(label);
    }
    actionButton = platform::Button::withType(platform::ButtonType::System);
    root->addSubview(actionButton);
    setView(root);
}

void MPTindleViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setup();
    // Called for its side effect of setting the controller's title; the returned text is not
    // needed here.
    title();
    if (MPSuppliesFonts::isTablet()) {
        UIViewController_UIAdditions::setupCloseButtonItem(*this);
        // The back button and the bar styling below are for the phone.
        return;
    }
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        if (auto* navigation = navigationController())
            builder->setupNavigationBar(navigation->navigationBar());
}

void MPTindleViewController::setup()
{
    tindleTitle->setText(platform::localized("cVQTindle"));
    tindleTitle->setTextColor(platform::Color::black());
    tindleTitle->setFont(MPSuppliesFonts::regularFont(this, 22));
    tindleMessageLabel->setText(platform::localized("cThisPrinterIsEnrolled_Message"));
    tindleAdditionMessageLabel->setText(platform::localized("cThisInfoDisplayedInBrowser_Message"));
    for (const auto& label : { tindleMessageLabel, tindleAdditionMessageLabel }) {
        label->setTextColor(platform::Color::gray());
        label->setFont(MPSuppliesFonts::lightFont(this, 16));
    }
    setupActionButton();
}

void MPTindleViewController::setupActionButton()
{
    actionButton->setTitle(platform::localized("cGoToVQTindle"), platform::ControlStateNormal);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupButton(*actionButton);
    // The button keeps the action and the screen keeps the button, so a strong pointer here would
    // form a cycle and the screen would never be freed.
    std::weak_ptr<MPTindleViewController> weak = std::static_pointer_cast<MPTindleViewController>(shared_from_this());
    actionButton->addAction([weak](platform::Control&) {
        if (auto screen = weak.lock())
            screen->goToVQTindle();
    }, platform::ControlEventTouchUpInside, "goToVQTindle:");
}

void MPTindleViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    // Wrapping follows the width the label was really given, so it has to be set again after each
    // layout.
    for (const auto& label : { tindleTitle, tindleMessageLabel, tindleAdditionMessageLabel })
        label->setPreferredMaxLayoutWidth(label->bounds().size.width);
}

void MPTindleViewController::goToVQTindle()
{
    if (auto url = MPWebServiceUtility::tindleHomePageURLForCurrentLocale())
        platform::Application::sharedApplication()->openURL(url->absoluteString());
}
