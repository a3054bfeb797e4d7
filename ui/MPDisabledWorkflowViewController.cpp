/*
 * Shows a full-view notice made of a picture, a message and a description stacked from the top and
 * centred across. The constructors only store the texts; loadView builds the views and
 * constraints, and viewDidLoad fills them in. Two of the constraints are kept as members because
 * their constants change later, one during layout when the message takes no height and one in
 * showInView for a certain presentation type.
 */
#include "ui/MPDisabledWorkflowViewController.h"

#include "core/system/UIDevice+MPExtension.h"
#include "platform/ui/Screen.h"
#include "ui/MPCellTheme.h"
#include "ui/UIView+MPExtension.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPDisabledWorkflowViewController);

using namespace platform;

namespace mp_disabled_workflow_detail {

// Reads as a's attribute = b's attribute + constant, so insets from a right edge are negative.
LayoutConstraintRef pin(const ViewRef& a, LayoutAttribute aa, const ViewRef& b, LayoutAttribute ba, double constant = 0)
{
    return LayoutConstraint::make(a, aa, LayoutRelation::Equal, b, ba, 1, constant);
}

} // namespace mp_disabled_workflow_detail

// Passes an empty message on, which leaves the message label without height and closes its gap
// during layout.
MPDisabledWorkflowViewController::MPDisabledWorkflowViewController(std::string title, std::string imageName, std::string description)
    : MPDisabledWorkflowViewController(std::move(title), std::move(imageName), {}, std::move(description))
{
}

MPDisabledWorkflowViewController::MPDisabledWorkflowViewController(
    std::string title, std::string imageName, std::string message, std::string description)
    : m_titleText(std::move(title))
    , m_imageName(std::move(imageName))
    , m_descriptionMessage(std::move(description))
    , m_message(std::move(message))
{
    // Uses the member, because the title parameter has already been moved from.
    setTitle(m_titleText);
}

void MPDisabledWorkflowViewController::loadView()
{
    using mp_disabled_workflow_detail::pin;
    // The size is only a starting value; showInView makes the view fill its host.
    auto root = makeView<View>(Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(Color::whiteColor());
    imageView = makeView<ImageView>();
    messageLabel = makeView<Label>();
    textLabel = makeView<Label>();
    messageLabel->setFont(MPCellTheme::regularCustomFontWithSize(18));
    textLabel->setFont(MPCellTheme::lightCustomFontWithSize(15));
    for (auto& label : { messageLabel, textLabel }) {
        // Zero means no limit on lines, so long texts wrap and the label grows downwards.
        label->setNumberOfLines(0);
        label->setTextAlignment(TextAlignment::Center);
        label->setTextColor(Color::darkGray());
    }
    // All three views must be under the root before the constraints linking them are activated.
    for (const ViewRef& v : { ViewRef(imageView), ViewRef(messageLabel), ViewRef(textLabel) }) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(v);
    }
    imageCenteringByHeightConstraint = pin(imageView, LayoutAttribute::Top, root, LayoutAttribute::Top, 60);
    vTextSpaceConstraint = pin(textLabel, LayoutAttribute::Top, messageLabel, LayoutAttribute::Bottom, kTextSpace);
    // The vertical chain runs from the root's top through picture and message to the description.
    // Nothing is tied to the bottom, so the heights come from the contents.
    LayoutConstraint::activate({
        imageCenteringByHeightConstraint,
        pin(imageView, LayoutAttribute::CenterX, root, LayoutAttribute::CenterX),
        pin(messageLabel, LayoutAttribute::Top, imageView, LayoutAttribute::Bottom, 20),
        pin(messageLabel, LayoutAttribute::Left, root, LayoutAttribute::Left, 20),
        pin(messageLabel, LayoutAttribute::Right, root, LayoutAttribute::Right, -20),
        vTextSpaceConstraint,
        pin(textLabel, LayoutAttribute::Left, root, LayoutAttribute::Left, 20),
        pin(textLabel, LayoutAttribute::Right, root, LayoutAttribute::Right, -20),
    });
    setView(root);
}

void MPDisabledWorkflowViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // If no image has that name, the image view stays empty and the texts are still shown.
    if (auto image = Image::named(m_imageName))
        imageView->setImage(image);
    textLabel->setText(m_descriptionMessage);
    messageLabel->setText(m_message);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}

// A wrapping label needs its width to work out its height, and that width is known only after
// layout. In a root 320 wide the labels get 320 - 20 - 20 = 280, and their heights then follow
// from it.
void MPDisabledWorkflowViewController::viewDidLayoutSubviews()
{
    for (auto& label : { textLabel, messageLabel }) {
        label->setPreferredMaxLayoutWidth(label->frame().size.width);
        label->layoutIfNeeded();
    }
    // Without a message the description moves up to 20 points below the picture, the message's own
    // top distance.
    if (messageLabel->frame().size.height == 0)
        vTextSpaceConstraint->setConstant(0);
    // Applies the changed widths and gap at once.
    view()->layoutIfNeeded();
}

void MPDisabledWorkflowViewController::showInView(View& host)
{
    auto own = view();
    // The view needs its superview before it can be made to fill it, and view() above has already
    // loaded the constraint changed below.
    host.addSubview(own);
    own->setTranslatesAutoresizingMaskIntoConstraints(false);
    UIView_MPExtension::fillInSuperview(*own);
    // For this type the picture starts a third of the way down: a view 480 high puts it at 160 in
    // place of 60. The height is read once, so a later resize does not move the picture.
    if (m_presentationType == 1)
        imageCenteringByHeightConstraint->setConstant(own->frame().size.height / 3);
}

void MPDisabledWorkflowViewController::dismiss()
{
    // The check keeps a dismissal from loading the view just to remove it.
    if (isViewLoaded())
        view()->removeFromSuperview();
}

unsigned MPDisabledWorkflowViewController::supportedInterfaceOrientations() const
{
    return UIDevice_MPExtension::iPadInterface() ? OrientationMaskLandscape : OrientationMaskPortrait;
}
