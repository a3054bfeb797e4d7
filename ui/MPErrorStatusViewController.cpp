/*
 * Keeps a picture and two messages as plain members and copies them into the views in setupViews,
 * the one place where the outlets are filled. Each setter stores a changed value and calls
 * setupViews, which returns at once while the view is not loaded. viewDidLoad calls it again, so
 * values set early appear as soon as loadView has made the outlets. Two spacing constraints made
 * in loadView stay in members because setupViews rewrites their constants on each refresh.
 */
#include "ui/MPErrorStatusViewController.h"

#include "core/system/UIDevice+MPExtension.h"
#include "ui/MPCellTheme.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPErrorStatusViewController);

using namespace platform;

namespace mp_error_status_detail {

// Types other than 1 and 2 give null, so setting type 0 takes the current picture away.
std::shared_ptr<Image> imageForType(int type)
{
    const bool pad = UIDevice_MPExtension::iPadInterface();
    switch (type) {
    case 1:
        return Image::named(pad ? "iPad_Page.png" : "iPhone_Page.png");
    case 2:
        return Image::named(pad ? "iPad_Page_error.png" : "iPhone_Page_error.png");
    default:
        return nullptr;
    }
}

// Ties a's attribute to b's attribute plus the constant, with a multiplier of 1. A right edge
// pinned with -20 to the right edge of a 320 wide root therefore lies at 300.
LayoutConstraintRef pin(const ViewRef& a, LayoutAttribute aa, const ViewRef& b, LayoutAttribute ba, double constant = 0)
{
    return LayoutConstraint::make(a, aa, LayoutRelation::Equal, b, ba, 1, constant);
}

} // namespace mp_error_status_detail

std::string MPErrorStatusViewController::nibName()
{
    return UIDevice_MPExtension::iPadInterface() ? "ErrorStatusView~ipad" : "ErrorStatusView~iphone";
}

void MPErrorStatusViewController::loadView()
{
    using mp_error_status_detail::pin;
    // The starting size is only provisional: showInView gives the view the host's size, and the
    // constraints below follow it.
    auto root = makeView<View>(Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(Color::whiteColor());
    containerView = makeView<View>();
    imageView = makeView<ImageView>();
    statusLabel = makeView<Label>();
    detailedStatusLabel = makeView<Label>();
    statusLabel->setFont(MPCellTheme::regularCustomFontWithSize(18));
    detailedStatusLabel->setFont(MPCellTheme::lightCustomFontWithSize(14));
    for (auto& label : { statusLabel, detailedStatusLabel }) {
        // Zero lifts the limit on lines, so a long message wraps and makes its label taller
        // instead of being cut off.
        label->setNumberOfLines(0);
        label->setTextAlignment(TextAlignment::Center);
        label->setTextColor(Color::darkGray());
    }
    // Views placed by constraints must not also turn their autoresizing masks into constraints, or
    // the two sets would conflict. The root is left out because showInView places it by its frame.
    for (const ViewRef& v : { containerView, ViewRef(imageView), ViewRef(statusLabel), ViewRef(detailedStatusLabel) })
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(containerView);
    containerView->addSubview(imageView);
    containerView->addSubview(statusLabel);
    containerView->addSubview(detailedStatusLabel);
    // The stack's height comes from one unbroken chain: container top, picture, gap, status, gap,
    // detail, container bottom. Dropping a link would leave the container without a definite
    // height to centre. A picture 60 high with labels of 22 and 17 gives 60 + 8 + 22 + 8 + 17 =
    // 115.
    imageViewSpacingConstraint = pin(statusLabel, LayoutAttribute::Top, imageView, LayoutAttribute::Bottom, kSpacing);
    detailedStatusSpacingConstraint = pin(detailedStatusLabel, LayoutAttribute::Top, statusLabel, LayoutAttribute::Bottom, kSpacing);
    // Without a picture the image view has no size of its own: it closes
    // up rather than leave the stack's height to chance.
    auto noPictureHeight = LayoutConstraint::make(imageView, LayoutAttribute::Height, LayoutRelation::Equal, 0);
    // Priority 1 is the lowest, so a picture's own size wins over the zero height and width
    // whenever there is a picture.
    noPictureHeight->setPriority(1);
    auto noPictureWidth = LayoutConstraint::make(imageView, LayoutAttribute::Width, LayoutRelation::Equal, 0);
    noPictureWidth->setPriority(1);
    LayoutConstraint::activate({
        noPictureHeight,
        noPictureWidth,
        pin(containerView, LayoutAttribute::CenterY, root, LayoutAttribute::CenterY),
        pin(containerView, LayoutAttribute::Left, root, LayoutAttribute::Left, 20),
        pin(containerView, LayoutAttribute::Right, root, LayoutAttribute::Right, -20),
        pin(imageView, LayoutAttribute::Top, containerView, LayoutAttribute::Top),
        pin(imageView, LayoutAttribute::CenterX, containerView, LayoutAttribute::CenterX),
        imageViewSpacingConstraint,
        pin(statusLabel, LayoutAttribute::Left, containerView, LayoutAttribute::Left),
        pin(statusLabel, LayoutAttribute::Right, containerView, LayoutAttribute::Right),
        detailedStatusSpacingConstraint,
        pin(detailedStatusLabel, LayoutAttribute::Left, containerView, LayoutAttribute::Left),
        pin(detailedStatusLabel, LayoutAttribute::Right, containerView, LayoutAttribute::Right),
        pin(detailedStatusLabel, LayoutAttribute::Bottom, containerView, LayoutAttribute::Bottom),
    });
    // The root serves as the content background until setContentBackgroundView names another view.
    m_contentBackgroundView = root;
    setView(root);
}

void MPErrorStatusViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setupViews();
}

void MPErrorStatusViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}

void MPErrorStatusViewController::viewDidLayoutSubviews()
{
    // A label with unlimited lines needs a width to work out how tall its wrapped text is. The
    // widths are therefore set first, and the layout pass that follows picks up the resulting
    // heights.
    const double width = view()->bounds().size.width;
    statusLabel->setPreferredMaxLayoutWidth(width);
    detailedStatusLabel->setPreferredMaxLayoutWidth(width);
    view()->layoutIfNeeded();
}

// Before loadView has run the outlets and both spacing constraints are null, so an early call must
// leave without touching them. The counter is raised after that check and so counts real refreshes
// only.
void MPErrorStatusViewController::setupViews()
{
    if (!isViewLoaded())
        return;
    ++m_setupCount;
    detailedStatusLabel->setText(m_detailedStatusMessage);
    statusLabel->setText(m_statusMessage);
    imageView->setImage(m_image);
    // A gap is kept only beside something visible. With neither picture nor detail text both
    // constants become 0, and the container is as tall as the status label alone. The picture and
    // the text are read back from the views, so they must be assigned before these two lines.
    imageViewSpacingConstraint->setConstant(imageView->image() ? kSpacing : 0);
    detailedStatusSpacingConstraint->setConstant(detailedStatusLabel->text().empty() ? 0 : kSpacing);
}

// The refresh happens through setImage. Going from type 0 to an unknown type such as 5 stores the
// 5, but both give a null picture, so setImage sees no change and the views are not refreshed.
void MPErrorStatusViewController::setImageType(int type)
{
    if (type == m_imageType)
        return;
    m_imageType = type;
    setImage(mp_error_status_detail::imageForType(type));
}

void MPErrorStatusViewController::setImage(std::shared_ptr<Image> image)
{
    // Compares pointers, not pixels: another image object counts as a change even if it looks the
    // same.
    if (image == m_image)
        return;
    m_image = std::move(image);
    setupViews();
}

void MPErrorStatusViewController::setStatusMessage(const std::string& message)
{
    // Compared by text, so setting an equal message again costs no refresh.
    if (message == m_statusMessage)
        return;
    m_statusMessage = message;
    setupViews();
}

void MPErrorStatusViewController::setDetailedStatusMessage(const std::string& message)
{
    if (message == m_detailedStatusMessage)
        return;
    m_detailedStatusMessage = message;
    setupViews();
}

void MPErrorStatusViewController::showInView(View& host, double offset)
{
    // Only the origin moves; the size stays that of the host. A 320 by 480 host with offset 44
    // gives a frame from y 44 to y 524.
    Rect frame = host.bounds();
    frame.origin.y += offset;
    view()->setFrame(frame);
    host.addSubview(view());
}

void MPErrorStatusViewController::dismiss()
{
    // A panel whose view was never loaded has nothing to remove, and the check keeps view() from
    // being called for it.
    if (isViewLoaded())
        view()->removeFromSuperview();
}
