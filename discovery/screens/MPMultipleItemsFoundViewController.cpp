/*
 * Shows a list supplied by tableViewController() between a title, a message and a button for an
 * item that is not listed. loadView() makes the views, viewDidLoad() embeds the list in
 * placeholderView, and viewDidLayoutSubviews() stacks everything in a centred column. The text
 * setters load the view first, so they work before the page is shown; buttonTitle() and setIcon()
 * use only what already exists.
 */
#include "discovery/screens/MPMultipleItemsFoundViewController.h"

#include <algorithm>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/ui/NavigationItem.h"
#include "ui/UIView+MPExtension.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPMultipleItemsFoundViewController);

void MPMultipleItemsFoundViewController::loadView()
{
    selection_screens::loadLayoutView(*this);
    view()->setBackgroundColor(platform::Color::whiteColor());
    const bool pad = selection_screens::isPadIdiom();
    backgroundImageView = platform::makeView<platform::ImageView>();
    titleLabel = platform::makeView<platform::Label>();
    titleLabel->setNumberOfLines(0);
    titleLabel->setTextAlignment(platform::TextAlignment::Center);
    titleLabel->setFont(selection_screens::boldFont(pad ? 34 : 20));
    messageLabel = platform::makeView<platform::Label>();
    messageLabel->setNumberOfLines(0);
    messageLabel->setTextAlignment(platform::TextAlignment::Center);
    messageLabel->setFont(selection_screens::regularFont(pad ? 20 : 14));
    messageLabel->setTextColor(platform::Color::darkGray());
    imageView = platform::makeView<platform::ImageView>();
    imageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    placeholderView = platform::makeView<platform::View>();
    separatorImageView = platform::makeView<platform::ImageView>();
    itemNotListedButton = platform::makeView<platform::Button>(platform::ButtonType::Custom);
    // The order sets the stacking: the background comes first because it later gets the same frame
    // as placeholderView and must lie behind the list.
    for (const auto& part : std::initializer_list<platform::ViewRef> {
             backgroundImageView, imageView, titleLabel, messageLabel, placeholderView, separatorImageView, itemNotListedButton })
        view()->addSubview(part);
    // The button belongs to this controller, so a strong pointer in its action would keep both
    // alive for good.
    std::weak_ptr<MPMultipleItemsFoundViewController> weak = std::static_pointer_cast<MPMultipleItemsFoundViewController>(shared_from_this());
    itemNotListedButton->addAction([weak](platform::Control&) { if (auto self = weak.lock()) self->onItemNotListedButton(); },
        platform::ControlEventTouchUpInside, "onItemNotListedButton");
}

void MPMultipleItemsFoundViewController::viewDidLoad()
{
    MPConnectBaseViewController::viewDidLoad();
    if (auto list = tableViewController()) {
        // The list becomes a child before its view is added and is told of its parent afterwards,
        // the order view controller containment asks for. Without a list the placeholder stays
        // empty.
        addChildViewController(list);
        list->view()->setTranslatesAutoresizingMaskIntoConstraints(false);
        placeholderView->addSubview(list->view());
        list->didMoveToParentViewController(this);
        UIView_MPExtension::fillInSuperview(*list->view());
    }
    // The edges, 22 and 3 wide, keep their size while the middle stretches, so the image can fill
    // a placeholder of any height.
    if (auto image = backgroundImageView->image())
        backgroundImageView->setImage(image->resizable({ 22.0, 3.0, 22.0, 3.0 }, platform::ImageResizingMode::Stretch));
    navigationItem().setHidesBackButton(true);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupButton(*itemNotListedButton);
    else
        itemNotListedButton->setTitleColor(platform::Color(0.23, 0.67, 1.0, 1.0), platform::ControlStateNormal);
}

void MPMultipleItemsFoundViewController::viewDidLayoutSubviews()
{
    MPConnectBaseViewController::viewDidLayoutSubviews();
    const platform::Size size = view()->bounds().size;
    const bool pad = selection_screens::isPadIdiom();
    // At least 20 remains on each side. A phone width of 320 gives min(280, 300) = 280 and x = 20;
    // a tablet width of 1024 gives 700 and x = 162.
    const double column = std::min(size.width - 40, pad ? 700.0 : 300.0);
    const double x = (size.width - column) / 2;
    double y = pad ? 40 : 16;
    for (const auto& label : { titleLabel, messageLabel }) {
        // An empty label takes no height, but the gap of 10 after it is still added.
        const double height = label->text().empty() ? 0 : label->sizeThatFits({ column, 10000 }).height;
        label->setFrame({ { x, y }, { column, height } });
        y += height + 10;
    }
    const double buttonHeight = 44;
    const double bottom = size.height - buttonHeight - (pad ? 40 : 16);
    // The list gets what the texts and the button leave. On a phone 568 high, bottom is 568 - 44 -
    // 16 = 508; with y at 60 the height is 438. Long texts can push y past bottom, and the maximum
    // then keeps the height from turning negative.
    placeholderView->setFrame({ { x, y }, { column, std::max(0.0, bottom - y - 10) } });
    backgroundImageView->setFrame(placeholderView->frame());
    // Falls in the gap of 10 between the placeholder's end and the button.
    separatorImageView->setFrame({ { x, bottom - 5 }, { column, 1 } });
    itemNotListedButton->setFrame({ { x, bottom }, { column, buttonHeight } });
}

unsigned MPMultipleItemsFoundViewController::supportedInterfaceOrientations() const
{
    return selection_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPMultipleItemsFoundViewController::setTitleLabelText(const std::string& text)
{
    // Called for its effect: it loads the view if needed, and titleLabel is null until then.
    view();
    titleLabel->setText(text);
}

void MPMultipleItemsFoundViewController::setMessageLabelText(const std::string& text)
{
    view();
    messageLabel->setText(text);
}

std::string MPMultipleItemsFoundViewController::buttonTitle() const
{
    // Asking for the title does not load the view; before loading, the answer is an empty string.
    return itemNotListedButton ? itemNotListedButton->titleForState(platform::ControlStateNormal).value_or("") : std::string();
}

void MPMultipleItemsFoundViewController::setButtonTitle(const std::string& title)
{
    view();
    itemNotListedButton->setTitle(title, platform::ControlStateNormal);
}

void MPMultipleItemsFoundViewController::setIcon(std::shared_ptr<platform::Image> image)
{
    // Before the view is loaded there is nothing to hold the image and it is not kept, so set the
    // icon after loading.
    if (imageView)
        imageView->setImage(std::move(image));
}
