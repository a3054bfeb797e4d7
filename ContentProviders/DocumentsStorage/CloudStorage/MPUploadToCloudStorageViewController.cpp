/*
 * Shows the progress of an upload batch in one of two forms, chosen by the device idiom. On a
 * phone nearly every step is passed to the base panel; on a tablet this class builds its own view,
 * places it in a modal host and resizes it with the status text. showInView sets the first text
 * and then shows the progress, later status and cancel updates change the same label, indicator
 * and button, and close cancels the batch before taking the screen down. The storage is held
 * weakly, so each use of it allows for its absence.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPUploadToCloudStorageViewController.h"

#include <cmath>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "core/system/GBResources.h"
#include "core/values/NSString+MPDrawingExtension.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPCellTheme.h"
#include "ui/MPContainers.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPUploadToCloudStorageViewController);

using namespace platform;

namespace upload_to_cloud_detail {

constexpr double kBackgroundCap = 12;
constexpr double kIndicatorGap = 10;
constexpr double kLabelGap = 20;
constexpr double kLabelSide = 25;
constexpr double kLabelHeight = 22;
constexpr double kLabelFontSize = 17;
constexpr double kButtonFontSize = 21;
constexpr double kButtonSide = 10;
constexpr double kButtonBottom = 55;
constexpr double kButtonHeight = 45;
constexpr int kStatusLines = 10;

// Prefers the screen's own interface builder and falls back to the cell theme when the controller
// has none.
Font themeFont(const ViewController& controller, double size)
{
    if (auto builder = UIViewController_UIAdditions::UIBuilder(controller))
        return builder->regularCustomFontWithSize(size);
    return MPCellTheme::regularCustomFontWithSize(size);
}

} // namespace upload_to_cloud_detail

std::shared_ptr<MPUploadToCloudStorageViewController> MPUploadToCloudStorageViewController::create(const std::shared_ptr<MPCloudStorage>& storage)
{
    return std::make_shared<MPUploadToCloudStorageViewController>(storage);
}

// The storage hands out this screen as a shared pointer, so the reference back is weak and does
// not keep the storage alive.
MPUploadToCloudStorageViewController::MPUploadToCloudStorageViewController(const std::shared_ptr<MPCloudStorage>& storage)
    : MPUploadViewController({}), m_storage(storage)
{
}

// Every idiom other than the phone takes the dialog path.
bool MPUploadToCloudStorageViewController::isTablet() { return Device::currentDevice()->userInterfaceIdiom() != UserInterfaceIdiom::Phone; }

const std::shared_ptr<MPCustomModalViewController>& MPUploadToCloudStorageViewController::customModalViewController()
{
    if (!m_customModalViewController)
        m_customModalViewController = std::make_shared<MPCustomModalViewController>();
    return m_customModalViewController;
}

void MPUploadToCloudStorageViewController::loadView()
{
    if (!isTablet()) {
        MPUploadViewController::loadView();
        return;
    }
    setupViewForModalDisplay();
}

// The order matters: the setup methods read view(), so the root is set first, and the label is
// placed below the indicator's frame, so the indicator comes before it.
void MPUploadToCloudStorageViewController::setupViewForModalDisplay()
{
    using namespace upload_to_cloud_detail;
    auto root = makeView<View>(Rect { 0, 0, kDialogWidth, kDialogHeight });
    root->setBackgroundColor(Color::clear());
    auto background = makeView<ImageView>(Rect { 0, 0, kDialogWidth, kDialogHeight });
    // If the image is not found the dialog stays transparent but keeps its layout.
    if (auto image = Image::named("AlertArea"))
        background->setImage(image->resizable({ kBackgroundCap, kBackgroundCap, kBackgroundCap, kBackgroundCap }, ImageResizingMode::Stretch));
    background->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    root->addSubview(background);
    setView(root);
    setupActivityView();
    setupStatusLabel();
    setupCancelButton();
}

void MPUploadToCloudStorageViewController::setupActivityView()
{
    auto root = view();
    // The medium indicator: with the larger one the text would reach under
    // the Cancel button of a dialog this high.
    m_activityView = MPActivityIndicatorView::create(MPActivityIndicatorView::Medium);
    Rect frame = m_activityView->frame();
    // Centres the indicator and leaves its own height plus 10 points above it. An indicator of 30
    // by 30 would sit at x = 155 - 15 = 140 and y = 30 + 10 = 40, ending at 70.
    frame.origin = { root->bounds().midX() - frame.width() / 2, frame.height() + upload_to_cloud_detail::kIndicatorGap };
    m_activityView->setFrame(frame.integral());
    root->addSubview(m_activityView);
    m_activityView->startAnimating();
}

void MPUploadToCloudStorageViewController::setupStatusLabel()
{
    using namespace upload_to_cloud_detail;
    auto root = view();
    const Rect bounds = root->bounds();
    // The width is 310 - 2 * 25 = 260 points. The height of 22 is only a start; setStatusMessage
    // replaces it once the dialog is on screen.
    m_statusLabel = makeView<Label>(Rect { kLabelSide, m_activityView->frame().maxY() + kLabelGap, bounds.width() - 2 * kLabelSide, kLabelHeight }.integral());
    m_statusLabel->setFont(themeFont(*this, kLabelFontSize));
    m_statusLabel->setBackgroundColor(Color::clear());
    m_statusLabel->setTextColor(Color(77 / 255.0, 77 / 255.0, 77 / 255.0, 1));
    m_statusLabel->setTextAlignment(TextAlignment::Center);
    // This count also caps the dialog's growth, since setStatusMessage measures text within this
    // many line heights.
    m_statusLabel->setNumberOfLines(kStatusLines);
    m_statusLabel->setLineBreakMode(LineBreakMode::TruncateTail);
    m_statusLabel->setAutoresizingMask(AutoresizingFlexibleWidth);
    root->addSubview(m_statusLabel);
}

void MPUploadToCloudStorageViewController::setupCancelButton()
{
    using namespace upload_to_cloud_detail;
    auto root = view();
    const Rect bounds = root->bounds();
    m_cancelButton = Button::withType(ButtonType::Custom);
    // At the initial height the top is 190 - 55 = 135 and the bottom 135 + 45 = 180, which leaves
    // 10 points below. The flexible top margin set further down keeps that distance when the
    // dialog's height changes.
    m_cancelButton->setFrame({ kButtonSide, bounds.height() - kButtonBottom, bounds.width() - 2 * kButtonSide, kButtonHeight });
    m_cancelButton->setBackgroundImage(GBResources::redButtonImage(), ControlStateNormal);
    m_cancelButton->setBackgroundImage(GBResources::pressedRedButtonImage(), ControlStateHighlighted);
    m_cancelButton->setTitle(localized("cCancel"), ControlStateNormal);
    m_cancelButton->titleLabel().setFont(themeFont(*this, kButtonFontSize));
    m_cancelButton->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    // The view owns the button and the button owns the action, so a strong reference to the
    // controller would form a cycle and keep the screen alive.
    std::weak_ptr<ViewController> weak = selfRef();
    m_cancelButton->addAction(
        [weak](Control&) {
            if (auto self = std::static_pointer_cast<MPUploadToCloudStorageViewController>(weak.lock()))
                self->cancelClicked();
        },
        ControlEventTouchUpInside);
    root->addSubview(m_cancelButton);
}

void MPUploadToCloudStorageViewController::showInView(const std::shared_ptr<View>& view)
{
    MPUploadViewController::showInView(view);
    auto owner = storage();
    // A storage that is already gone gives an empty name in the text.
    setStatusMessage(NSString_MPExtension::stringWithPositionalArguments(localized("cUploadingTo%@Ellipsis"), { owner ? owner->storageName() : std::string() }));
    showUploadProgress();
}

void MPUploadToCloudStorageViewController::showUploadProgress()
{
    if (!isTablet())
        MPUploadViewController::showUploadProgress();
    else
        showViewModally();
    // A batch starts cancellable, its indicator turning (the panel's view
    // is carried by an overlay, so no appearance starts it).
    setCanCancel(true);
}

// The accessor makes a host if there is none, so a screen shown again after close(), which gives
// its host up, gets a new one.
void MPUploadToCloudStorageViewController::showViewModally()
{
    auto host = customModalViewController();
    host->setDialogViewController(selfRef());
    host->show();
}

void MPUploadToCloudStorageViewController::setStatusMessage(const std::string& message)
{
    if (!isTablet()) {
        MPUploadViewController::setStatusMessage(message);
        return;
    }
    auto label = statusLabel();
    // Without a superview the dialog is not on screen yet, so the text is stored and the size
    // stays as built.
    if (!view()->superview()) {
        label->setText(message);
        return;
    }
    // The dialog grows or shrinks with the text, up to the label's lines.
    Rect frame = label->frame();
    const Font font = label->font();
    // Empty text counts as zero height, which folds the label away and shrinks the dialog by the
    // same amount. Other text is measured at the label's current width and at most ten lines high.
    const Size measured = message.empty() ? Size { 0, 0 }
                                          : NSString_MPDrawingExtension::crossSystemSizeWithFont(message, font,
                                                Size { frame.width(), font.lineHeight() * label->numberOfLines() }, label->lineBreakMode());
    // The difference is taken from the label's present height, so it may be negative, and it is
    // applied to both dialog and label to keep the space around the text constant. A label of 22
    // with text measuring 62 gives 40: the dialog goes from 190 to 230. Text of 21 then gives -41,
    // and the dialog returns to 189.
    const double growth = measured.height - frame.height();
    Rect bounds = view()->bounds();
    bounds.size.height += growth;
    view()->setBounds(bounds);
    frame.size.height += growth;
    label->setFrame(frame.integral());
    label->setText(message);
}

void MPUploadToCloudStorageViewController::setCanCancel(bool canCancel)
{
    if (!isTablet()) {
        MPUploadViewController::setCanCancel(canCancel);
        return;
    }
    auto indicator = activityView();
    if (canCancel) {
        indicator->startAnimating();
    } else {
        indicator->stopAnimating();
        // Made once, so repeated calls at the end of a batch do not stack marks. It takes the
        // centre of the stopped indicator.
        if (!m_checkMark) {
            m_checkMark = checkMarkView();
            m_checkMark->setCenter(indicator->center());
            view()->addSubview(m_checkMark);
        }
    }
    cancelButton()->setEnabled(canCancel);
}

std::shared_ptr<ImageView> MPUploadToCloudStorageViewController::checkMarkView() const
{
    auto mark = makeView<ImageView>(Image::named("Saving_Checkmark_Big"));
    // The size has to be settled before the caller sets the centre, or the mark would be placed by
    // its old size.
    mark->sizeToFit();
    return mark;
}

void MPUploadToCloudStorageViewController::cancelUploading()
{
    // Only the storage's current screen speaks for its batch: a screen
    // still closing after the last batch leaves a new one alone.
    if (auto owner = storage(); owner && owner->uploadToCloudStorageViewController().get() == this)
        owner->cancelDocumentItemsUploading();
}

// The batch is cancelled first, while the storage can still recognise this screen as its current
// one. The tablet path does not go through the base close, so it marks the screen closed and runs
// the dismiss completion itself.
void MPUploadToCloudStorageViewController::close()
{
    cancelUploading();
    if (!isTablet()) {
        MPUploadViewController::close();
        return;
    }
    markClosed();
    // Moving the host out empties the member before dismiss() runs, so a nested call finds no host
    // to dismiss twice, while the local pointer keeps the host alive until the call returns.
    if (auto host = std::move(m_customModalViewController))
        host->dismiss();
    m_customModalViewController.reset();
    performDismissCompletion();
}
