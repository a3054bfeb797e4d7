/*
 * Builds the checklist's views in code, places them by hand on each layout pass and turns taps
 * into state. loadView must run before viewDidLoad, which styles and wires the parts it made. The
 * ticks live only in the buttons' selected flags, and the try-again button's state is worked out
 * from them after each tap. A tap on a link comes back through linkLabel, which passes the label's
 * frame to the subclass's hint method.
 */
#include "discovery/screens/MPConnectViewController.h"

#include <algorithm>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationItem.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPConnectViewController);

namespace connect_checklist_detail {
constexpr double kMargin = 20;
// Side of the square tick box; with 6 added it is also the least height of a checklist row.
constexpr double kTick = 30;

std::shared_ptr<platform::Label> wrappingLabel()
{
    // Zero lines means no limit, so the text wraps and sizeThatFits can answer its full height to
    // the layout.
    auto label = platform::makeView<platform::Label>();
    label->setNumberOfLines(0);
    label->setFont(selection_screens::regularFont(selection_screens::isPadIdiom() ? 17 : 14));
    return label;
}

// A tick box: the ticked and unticked pictures of the layout, with a plain
// mark where they are missing.
std::shared_ptr<platform::Button> tickButton()
{
    auto button = platform::makeView<platform::Button>(platform::ButtonType::Custom);
    button->setImage(platform::Image::named("Checkbox_Off"), platform::ControlStateNormal);
    // The selected state has its own picture and title, so flipping isSelected is enough to redraw
    // the box.
    button->setImage(platform::Image::named("Checkbox_On"), platform::ControlStateSelected);
    button->setTitle("\u2610", platform::ControlStateNormal);
    button->setTitle("\u2611", platform::ControlStateSelected);
    button->setTitleColor(platform::Color(0.23, 0.67, 1.0, 1.0), platform::ControlStateNormal);
    return button;
}
} // namespace connect_checklist_detail

MPConnectViewController::~MPConnectViewController()
{
    // The registry was handed a bare pointer to this screen, so the entry must go before the
    // object does.
    if (auto registry = MPModalActivityTaskManaging::defaultManager())
        registry->removeModalActivityTask(this);
    // The links are still null if the view was never loaded.
    if (secondItemLinkLabel)
        secondItemLinkLabel->setDelegate({});
    if (thirdItemLinkLabel)
        thirdItemLinkLabel->setDelegate({});
}

void MPConnectViewController::loadView()
{
    using namespace connect_checklist_detail;
    selection_screens::loadLayoutView(*this);
    view()->setBackgroundColor(platform::Color::whiteColor());
    scrollView = platform::makeView<platform::ScrollView>(view()->bounds());
    scrollView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    view()->addSubview(scrollView);
    contentView = platform::makeView<platform::View>();
    scrollView->addSubview(contentView);
    titleLabel = wrappingLabel();
    titleLabel->setFont(selection_screens::boldFont(selection_screens::isPadIdiom() ? 26 : 18));
    infoLabel = wrappingLabel();
    checklistMessageLabel = wrappingLabel();
    imageView = platform::makeView<platform::ImageView>();
    imageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    networkImageView = platform::makeView<platform::ImageView>();
    checklistLabel1 = wrappingLabel();
    checklistLabel2 = wrappingLabel();
    checklistLabel3 = wrappingLabel();
    checklistButton1 = tickButton();
    checklistButton2 = tickButton();
    checklistButton3 = tickButton();
    secondItemLinkLabel = platform::makeView<MPLinkLabel>();
    thirdItemLinkLabel = platform::makeView<MPLinkLabel>();
    tryAgainButton = platform::makeView<platform::Button>(platform::ButtonType::Custom);
    // The parts join the content view, not the screen's view, so the whole list scrolls as one.
    for (const auto& part : std::initializer_list<platform::ViewRef> { imageView, networkImageView, titleLabel, infoLabel,
             checklistMessageLabel, checklistButton1, checklistLabel1, checklistButton2, checklistLabel2, secondItemLinkLabel,
             checklistButton3, checklistLabel3, thirdItemLinkLabel, tryAgainButton })
        contentView->addSubview(part);
    // The screen owns the buttons and the buttons own these actions; a strong pointer here would
    // form a cycle and the destructor would never run.
    std::weak_ptr<MPConnectViewController> weak = std::static_pointer_cast<MPConnectViewController>(shared_from_this());
    for (const auto& tick : { checklistButton1, checklistButton2, checklistButton3 })
        tick->addAction([weak](platform::Control& control) {
            if (auto self = weak.lock())
                self->onChecklistButton(static_cast<platform::Button&>(control));
        },
            platform::ControlEventTouchUpInside, "onChecklistButton:");
    tryAgainButton->addAction([weak](platform::Control&) { if (auto self = weak.lock()) self->onTryAgainButton(); },
        platform::ControlEventTouchUpInside, "onTryAgainButton:");
}

void MPConnectViewController::viewDidLoad()
{
    MPConnectBaseViewController::viewDidLoad();
    if (!selection_screens::isPadIdiom()) {
        if (auto registry = MPModalActivityTaskManaging::defaultManager())
            registry->addModalActivityTask(this);
    }
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    tryAgainButton->setTitle(selection_screens::localized("cTryAgain"), platform::ControlStateNormal);
    // With no builder to style the button, the colours are set by hand, grey for disabled so that
    // the two states can be told apart.
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupButton(*tryAgainButton);
    else {
        tryAgainButton->setTitleColor(platform::Color(0.23, 0.67, 1.0, 1.0), platform::ControlStateNormal);
        tryAgainButton->setTitleColor(platform::Color::lightGray(), platform::ControlStateDisabled);
    }
    // No box is ticked yet, and onChecklistButton recomputes this only after a tap.
    tryAgainButton->setEnabled(false);
    auto self = std::dynamic_pointer_cast<IMPLinkLabelDelegate>(shared_from_this());
    for (const auto& link : { secondItemLinkLabel, thirdItemLinkLabel }) {
        link->setExclusiveTouch(true);
        link->setDelegate(self);
        link->setText(selection_screens::localized("cHowDoIDoThis"));
        selection_screens::addTapOnlyLink(*link);
    }
}

void MPConnectViewController::viewWillAppear(bool animated)
{
    MPConnectBaseViewController::viewWillAppear(animated);
    // Repeated at each appearance, so the back button returns even if it was hidden in between.
    navigationItem().setHidesBackButton(false);
}

// Every frame is derived afresh from the scroll view's width and the current texts and image, so a
// rotation needs no special case. y is the running top edge for the next part.
void MPConnectViewController::viewDidLayoutSubviews()
{
    using namespace connect_checklist_detail;
    MPConnectBaseViewController::viewDidLayoutSubviews();
    const double width = scrollView->bounds().size.width;
    // A width of 320 gives a column of 280 at x 20; a width of 1024 is capped to 640, centred at x
    // 192.
    const double column = std::min(width - 2 * kMargin, 640.0);
    const double x = (width - column) / 2;
    double y = kMargin;
    auto place = [&](const std::shared_ptr<platform::Label>& label, double left, double span) {
        // An empty label takes neither height nor gap, so a screen that leaves out a text shows no
        // hole. 10000 stands for unlimited height.
        const double height = label->text().empty() ? 0 : label->sizeThatFits({ span, 10000 }).height;
        label->setFrame({ { left, y }, { span, height } });
        y += height + (height > 0 ? 10 : 0);
    };
    if (auto image = imageView->image()) {
        // The box is square and as tall as the image, up to 120: a height of 200 gives 120, a
        // height of 80 stays 80. Aspect fit keeps the picture's proportions inside it.
        const double side = std::min(image->size().height, 120.0);
        imageView->setFrame({ { (width - side) / 2, y }, { side, side } });
        y += side + 10;
    }
    place(titleLabel, x, column);
    place(infoLabel, x, column);
    place(checklistMessageLabel, x, column);
    const struct {
        std::shared_ptr<platform::Button> tick;
        std::shared_ptr<platform::Label> text;
        std::shared_ptr<MPLinkLabel> link;
    } items[] = { { checklistButton1, checklistLabel1, nullptr }, { checklistButton2, checklistLabel2, secondItemLinkLabel },
        { checklistButton3, checklistLabel3, thirdItemLinkLabel } };
    for (const auto& item : items) {
        item.tick->setFrame({ { x, y }, { kTick, kTick } });
        const double textLeft = x + kTick + 10;
        const double textWidth = column - kTick - 10;
        const double top = y;
        place(item.text, textLeft, textWidth);
        if (item.link) {
            const double height = item.link->sizeThatFits({ textWidth, 10000 }).height;
            // place has left a gap of 10 under the text; moving up by 6 brings the link to 4 below
            // it. Since y still advances by the full height, 6 stay free under the link.
            item.link->setFrame({ { textLeft, y - 6 }, { textWidth, height } });
            y += height;
        }
        // Keeps short rows clear of the next tick box. A text 20 high without a link ends at top +
        // 30 and is raised to top + 36; with a link 20 high it ends at top + 50 and stays.
        y = std::max(y, top + kTick + 6);
    }
    tryAgainButton->setFrame({ { x, y + 10 }, { column, 44 } });
    // The button covers y + 10 to y + 54, so 64 leaves 10 free beneath it.
    y += 64;
    contentView->setFrame({ { 0, 0 }, { width, y } });
    scrollView->setContentSize({ width, y });
    contentView->layoutIfNeeded();
}

unsigned MPConnectViewController::supportedInterfaceOrientations() const
{
    return selection_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPConnectViewController::onChecklistButton(platform::Button& button)
{
    // Flip first: the check below reads the tapped button's new state too.
    button.setSelected(!button.isSelected());
    tryAgainButton->setEnabled(checklistButton1->isSelected() && checklistButton2->isSelected() && checklistButton3->isSelected());
}

void MPConnectViewController::linkLabel(MPLinkLabel& label, const platform::URL&)
{
    // The sender is told apart by address, and the URL is ignored. The frame passed on is in
    // contentView's coordinates, which matters when a hint is anchored to it.
    if (&label == secondItemLinkLabel.get())
        showHintForSecondCheckItemFromRect(label.frame());
    else if (&label == thirdItemLinkLabel.get())
        showHintForThirdCheckItemFromRect(label.frame());
}

std::shared_ptr<MPNavigationController> MPConnectViewController::hintNavigationControllerWithRootViewController(
    const platform::ViewControllerRef& hint) const
{
    // Makes a new controller on each call and does not store it; keeping it in
    // hintNavigationController is left to the caller.
    return std::make_shared<MPNavigationController>(hint);
}

void MPConnectViewController::interruptModalActivity()
{
    // Closes without animation, and does nothing when no hint is open.
    if (presentedViewController())
        dismissViewController(false);
}
