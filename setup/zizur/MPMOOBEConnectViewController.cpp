/*
 * Shows a title, a message and five numbered instructions in a scroll view, with a Next button
 * below it. loadView() builds the views, viewDidLoad() fills in the texts, and
 * viewDidLayoutSubviews() measures those texts and stacks the labels by hand. Pressing Next tells
 * the delegate that the page is finished and then records an analytics event.
 */
#include "setup/zizur/MPMOOBEConnectViewController.h"

#include <algorithm>
#include <cmath>

#include "app/analytics/MPGANEnvironment.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/ui/NavigationItem.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"

PLATFORM_DEFINE_CLASS(MPMOOBEConnectViewController);

namespace manual_connect_detail {
constexpr double kMargin = 20;
constexpr double kGap = 12;
constexpr double kButtonHeight = 44;
// Between two instructions until the first layout pass fixes it.
constexpr double kInstructionSpacing = 14;
// The order here gives the printed numbers. The count must match the five entries of
// instructions() and instructionLabels, because the loop indexes this table by the size of its
// result.
constexpr const char* kInstructionKeys[] { "cTapTheWirelessIconOnHomescreen", "cTapTheSettingsIcon", "cSelectWirelessSettings",
    "cSelectWirelessSetupWizard_Message", "cWhenConnectedTapNext" };
} // namespace manual_connect_detail

double MPMOOBEConnectViewController::instructionFontSize()
{
    // Both the attributed texts and the labels' own font take their size from here, so the two
    // stay in step.
    return wsow_screens::isPadIdiom() ? 17 : 15;
}

std::array<platform::AttributedString, 5> MPMOOBEConnectViewController::instructions()
{
    using namespace manual_connect_detail;
    const double size = instructionFontSize();
    platform::TextAttributes number;
    number.font = wsow_screens::boldFont(size);
    platform::TextAttributes text;
    text.font = wsow_screens::regularFont(size);
    std::array<platform::AttributedString, 5> made;
    for (std::size_t i = 0; i < made.size(); ++i) {
        // Two appends with different attributes put two fonts in one label: for i = 0 a bold "1) "
        // comes first, then the regular text.
        made[i].append(std::to_string(i + 1) + ") ", number);
        made[i].append(wsow_screens::localized(kInstructionKeys[i]), text);
    }
    return made;
}

void MPMOOBEConnectViewController::loadView()
{
    selection_screens::loadLayoutView(*this);
    scrollView = platform::makeView<platform::ScrollView>(view()->bounds());
    view()->addSubview(scrollView);
    auto label = [](const platform::Font& font, const platform::Color& colour) {
        auto made = platform::makeView<platform::Label>();
        // Zero means no limit on lines, so a long translation wraps and the layout pass gives it
        // the height it needs.
        made->setNumberOfLines(0);
        made->setFont(font);
        made->setTextColor(colour);
        return made;
    };
    titleLabel = label(wsow_screens::boldFont(wsow_screens::isPadIdiom() ? 28 : 22), platform::Color::darkGray());
    messageLabel = label(wsow_screens::regularFont(16), platform::Color::gray());
    scrollView->addSubview(titleLabel);
    scrollView->addSubview(messageLabel);
    for (auto& instruction : instructionLabels) {
        // The loop variable is a reference, so the new label lands in the array slot that
        // setupInstructions() and the layout later dereference.
        instruction = label(wsow_screens::regularFont(instructionFontSize()), platform::Color::darkGray());
        scrollView->addSubview(instruction);
    }
    continueButton = platform::Button::withType(platform::ButtonType::Custom);
    std::weak_ptr<MPMOOBEConnectViewController> weak = std::static_pointer_cast<MPMOOBEConnectViewController>(shared_from_this());
    continueButton->addAction(
        [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->onContinueButton();
        },
        platform::ControlEventTouchUpInside, "onContinueButton");
    // Added to the page and not to the scroll view, so Next stays in place while the instructions
    // scroll.
    view()->addSubview(continueButton);
}

void MPMOOBEConnectViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    titleLabel->setText(wsow_screens::localized("cSetup"));
    wsow_screens::setupButton(*continueButton);
    continueButton->setTitle(wsow_screens::localized("cNext"), platform::ControlStateNormal);
    continueButton->setExclusiveTouch(true);
    messageLabel->setText(wsow_screens::localized("cConnectYourPrinter_Message"));
    setupInstructions();
    // The bar items are asked for once, here, so the delegate has to be set before the view loads.
    if (auto d = delegate()) {
        navigationItem().setLeftBarButtonItem(d->leftBarButtonItemForZIZURContentViewController(*this));
        navigationItem().setRightBarButtonItem(d->rightBarButtonItemForZIZURContentViewController(*this));
    }
}

void MPMOOBEConnectViewController::setupInstructions()
{
    const auto texts = instructions();
    for (std::size_t i = 0; i < texts.size(); ++i)
        instructionLabels[i]->setAttributedText(texts[i]);
}

void MPMOOBEConnectViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace manual_connect_detail;
    const platform::Size size = view()->bounds().size;
    // Worked out from the bottom up: a view 667 high puts the button at 667 - 44 - 20 = 603 and
    // leaves 591 for the scroll view. The lower bound of 0 stops a very short view from giving a
    // negative height.
    const double buttonY = size.height - kButtonHeight - kMargin;
    scrollView->setFrame({ { 0, 0 }, { size.width, std::max(buttonY - kGap, 0.0) } });
    // The text column is centred and between 10 and 600 wide. A width of 375 gives a column of 335
    // at x 20; a width of 1024 gives 600 at x 212.
    const double column = std::min(std::max(size.width - 2 * kMargin, 10.0), 600.0);
    const double x = (size.width - column) / 2;
    double y = kMargin;
    // Each call measures a label at the column width, sets it at y and moves y past it, so the
    // order of the calls is the order on the page.
    auto place = [&](platform::Label& label, double indent, double spacing) {
        label.setPreferredMaxLayoutWidth(column - indent);
        const double height = label.sizeThatFits({ column - indent, 10000 }).height;
        label.setFrame({ { x + indent, y }, { column - indent, height } });
        y += height + spacing;
    };
    place(*titleLabel, 0, kGap);
    place(*messageLabel, 0, 2 * kGap);
    // The first pass measures the gap the first two instructions were
    // laid out with; every later pass keeps it.
    const double spacing = m_instructionGap.value_or(kInstructionSpacing);
    const double firstTop = y;
    for (auto& instruction : instructionLabels)
        place(*instruction, 0, spacing);
    // Runs on the first pass only. If the first instruction starts at 100 and is 18 high, the
    // second starts at 132, and 132 - 118 = 14 is stored.
    if (!m_instructionGap) {
        const double firstHeight = instructionLabels[0]->frame().height();
        m_instructionGap = std::ceil(instructionLabels[1]->frame().minY() - (firstTop + firstHeight));
    }
    // y already includes the spacing after the last instruction, so the space at the end is that
    // spacing plus the margin.
    scrollView->setContentSize({ size.width, y + kMargin });
    // The button fits its title but is at least 200 wide, unless the column is narrower, in which
    // case the column width wins.
    const double buttonWidth = std::min(column, std::max(200.0, wsow_screens::buttonWidthForTitle(*continueButton)));
    continueButton->setFrame({ { (size.width - buttonWidth) / 2, buttonY }, { buttonWidth, kButtonHeight } });
}

unsigned MPMOOBEConnectViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPMOOBEConnectViewController::onContinueButton()
{
    if (auto d = delegate())
        d->ZIZURContentViewControllerDidFinish(*this);
    // Stands outside the delegate check, so the press is recorded even when no delegate is left.
    MPGANEnvironment::environment().saveEvent("WSOW screen passed", "Next", std::nullopt, 0);
}
