/*
 * Builds a screen with two centred messages above four rows of icon and text, then fills it with
 * localised strings and with texts from the subclass. loadView() creates the empty views,
 * viewDidLoad() calls setup() to fill them, and viewWillAppear() moves the content down by the
 * subclass's offset. The views must exist before setup() or viewWillAppear() runs, as both use the
 * pointers unchecked.
 */
#include "ui/MPNoAccessToPrivacyItemViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/NavigationItem.h"
#include "ui/MPCellTheme.h"

PLATFORM_DEFINE_CLASS(MPNoAccessToPrivacyItemViewController);

using namespace platform;

namespace mp_no_access_detail {

constexpr double kStepHeight = 44;
constexpr double kIconSize = 29;

// Fills the first "%@" of a localised format with `argument`.
std::string format(std::string text, const std::string& argument)
{
    // Text without the placeholder comes back unchanged. One replacement is made, so a "%@" inside
    // the argument stays as it is.
    if (auto at = text.find("%@"); at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

} // namespace mp_no_access_detail

std::string MPNoAccessToPrivacyItemViewController::openSettingsString()
{
    return mp_no_access_detail::format(localized("cOpenSettings"), Device::currentDevice()->localizedModel());
}

void MPNoAccessToPrivacyItemViewController::loadView()
{
    using namespace mp_no_access_detail;
    auto root = makeView<View>(Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(Color::whiteColor());
    auto content = makeView<View>(Rect { 0, 0, 320, 480 });
    // The content is placed by the four constraints below; constraints derived from its initial
    // frame as well would conflict with them.
    content->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(content);
    // Kept in a member so that viewWillAppear() can change its constant later.
    topOffsetConstrain = LayoutConstraint::make(content, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top, 1, 0);
    LayoutConstraint::activate({ topOffsetConstrain,
        LayoutConstraint::make(content, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left),
        LayoutConstraint::make(content, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right),
        LayoutConstraint::make(content, LayoutAttribute::Height, LayoutRelation::Equal, 480) });
    // Frames inside the content are laid out for a width of 320. The flexible width mask stretches
    // them with it: at 375 this label grows from 280 to 335 and keeps its 20-point margins.
    mainMessageLabel = makeView<Label>(Rect { 20, 20, 280, 60 });
    detailsMessageLabel = makeView<Label>(Rect { 20, 90, 280, 80 });
    for (auto& label : { mainMessageLabel, detailsMessageLabel }) {
        label->setTextAlignment(TextAlignment::Center);
        label->setAutoresizingMask(AutoresizingFlexibleWidth);
        content->addSubview(label);
    }
    // Top of the next row, advanced by 44 in each step() call: the rows start at 190, 234, 278 and
    // 322, and the last ends at 366, within the 480-point content.
    double y = 190;
    auto step = [&](std::shared_ptr<ImageView>& icon, std::shared_ptr<Label>& label) {
        // Centres the icon in its row: (44 - 29) / 2 = 7.5, so the first one sits at 197.5. The
        // parameters are references to the outlets, which is how the members get assigned.
        icon = makeView<ImageView>(Rect { 20, y + (kStepHeight - kIconSize) / 2, kIconSize, kIconSize });
        label = makeView<Label>(Rect { 60, y, 240, kStepHeight });
        label->setFont(MPCellTheme::regularCustomFontWithSize(15));
        label->setAutoresizingMask(AutoresizingFlexibleWidth);
        content->addSubview(icon);
        content->addSubview(label);
        y += kStepHeight;
    };
    // The order of these calls is the order of the rows on screen.
    step(openSettingsImageView, openSettingsLabel);
    step(tapPrivacyImageView, tapPrivacyLabel);
    step(tapPhotosImageView, tapPrivacyItemLabel);
    step(presswickOnImageView, presswickOnLabel);
    setView(root);
}

void MPNoAccessToPrivacyItemViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setup();
}

void MPNoAccessToPrivacyItemViewController::setup()
{
    // The title, texts and item icon come from pure virtual methods, so a subclass must be able to
    // answer them by the time its view loads.
    setTitle(screenTitle());
    mainMessageLabel->setFont(MPCellTheme::boldCustomFontWithSize(22));
    mainMessageLabel->setText(mainMessage());
    // Zero lifts the line limit, letting a long explanation wrap.
    detailsMessageLabel->setNumberOfLines(0);
    detailsMessageLabel->setText(detailMessage());
    openSettingsImageView->setImage(Image::named("Icon_7_Settings"));
    tapPrivacyImageView->setImage(Image::named("Icon_7_Privacy"));
    tapPhotosImageView->setImage(Image::named(privacyItemImageName()));
    presswickOnImageView->setImage(Image::named("Icon_8_AppIcon"));
    openSettingsLabel->setText(openSettingsString());
    tapPrivacyLabel->setText(localized("cTapPrivacy"));
    tapPrivacyItemLabel->setText(tapPrivacyItemMessage());
    presswickOnLabel->setText(localized("cSetPresswickON"));
}

void MPNoAccessToPrivacyItemViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // topOffset() is asked at each appearance, so an override may return a different value next
    // time.
    topOffsetConstrain->setConstant(topOffset());
    navigationItem().setHidesBackButton(true);
}
