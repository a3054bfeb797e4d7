/*
 * Runs the upload panel: a status text with a spinner above a cancel button, hosted by a toolbar
 * controller, plus the state that decides when it closes. A message set while the panel is on
 * screen resizes label, panel and spinner together. Closing starts from a dismiss call or from the
 * cancel button and ends in close(), which takes the toolbar down and then runs the stored
 * completion. A dismissal asked for in the background is parked in m_shouldDismiss and
 * m_dismissingDelay until backgroundTaskWillEnterForeground() resumes it.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPUploadViewController.h"

#include <cmath>

#include "core/system/GBResources.h"
#include "core/values/NSString+MPDrawingExtension.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPCellTheme.h"
#include "ui/MPToolbarViewController.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPUploadViewController);

using namespace platform;

namespace upload_panel_detail {

// The shared panel margins.
constexpr double kSideMargin = 20;
constexpr double kTopMargin = 10;
constexpr double kBottomMargin = 9;
constexpr double kSpinnerExtraLeft = 3;
constexpr double kSpinnerGap = 10 / 2.0;
constexpr double kLabelHeight = 22;
constexpr double kCancelHeight = 47;
// Also caps the height setStatusMessage() can measure, and so how far a long message can stretch
// the panel.
constexpr int kStatusLines = 10;
// Single-precision epsilon: below it a delay counts as none.
constexpr double kNoDelay = 1.1920928955078125e-7;

// With no application object, or in a state other than Background, the answer is false and a
// dismissal goes ahead at once.
bool inBackground()
{
    auto application = Application::sharedApplication();
    return application && application->applicationState() == ApplicationState::Background;
}

} // namespace upload_panel_detail

// Null items are skipped, so the result can be shorter than the input and its indices need not
// match: three items with a null in the middle give two paths.
std::vector<std::string> MPUploadViewController::filePathsOfItems(const MPStorageItems& items)
{
    std::vector<std::string> paths;
    for (const auto& item : items)
        if (item)
            paths.push_back(item->URL().path());
    return paths;
}

MPUploadViewController::MPUploadViewController(MPStorageItems items, bool performsInBackground)
    : m_items(std::move(items)), m_needPerformsInBackground(performsInBackground)
{
    if (m_needPerformsInBackground)
        if (auto manager = MPBackgroundTaskManaging::sharedManager()) {
            manager->addBackgroundTask(this);
            // Remembered because the manager may be absent here; the destructor then removes only
            // what was really added. The manager was handed a bare pointer, so the removal must
            // happen before the panel is gone.
            m_registered = true;
        }
}

MPUploadViewController::~MPUploadViewController()
{
    RunLoop::current()->cancelPerforms(this);
    if (m_registered)
        if (auto manager = MPBackgroundTaskManaging::sharedManager())
            manager->removeBackgroundTask(this);
}

void MPUploadViewController::loadView()
{
    using namespace upload_panel_detail;
    const double width = Screen::main().bounds().width();
    auto root = makeView<View>(Rect { 0, 0, width, kPanelHeight });
    root->setAutoresizingMask(AutoresizingFlexibleWidth);

    m_statusLabel = makeView<Label>(Rect { kSideMargin + 5, kTopMargin, width - 2 * (kSideMargin + 5), kLabelHeight });
    m_statusLabel->setFont(MPCellTheme::regularCustomFontWithSize(14));
    m_statusLabel->setBackgroundColor(Color::clear());
    m_statusLabel->setTextColor(Color::black());
    m_statusLabel->setTextAlignment(TextAlignment::Left);
    m_statusLabel->setBaselineAdjustment(BaselineAdjustment::AlignCenters);
    m_statusLabel->setNumberOfLines(kStatusLines);
    m_statusLabel->setLineBreakMode(LineBreakMode::TruncateTail);
    m_statusLabel->setAutoresizingMask(AutoresizingFlexibleWidth);
    root->addSubview(m_statusLabel);

    m_activityView = MPActivityIndicatorView::create(MPCellTheme::isPad() ? MPActivityIndicatorView::Large : MPActivityIndicatorView::Medium);
    Rect spinner = m_activityView->frame();
    const Rect label = m_statusLabel->frame();
    spinner.origin = { kSideMargin + kSpinnerExtraLeft, std::round((label.minY() + label.height() - spinner.width()) / 2) };
    m_activityView->setFrame(spinner);
    root->addSubview(m_activityView);
    // The label gives up on its left what the spinner takes, and its right edge stays put. On a
    // 320 wide screen with a 20 wide spinner, it goes from x 25, width 270 to x 50, width 245,
    // still ending at 295.
    m_statusLabel->setFrame({ label.minX() + spinner.width() + kSpinnerGap, label.minY(), label.width() - spinner.width() - kSpinnerGap, label.height() });

    m_cancelButton = Button::withType(ButtonType::Custom);
    m_cancelButton->setFrame({ kSideMargin, kPanelHeight - kBottomMargin - kCancelHeight, width - 2 * kSideMargin, kCancelHeight });
    m_cancelButton->setBackgroundImage(GBResources::redButtonImage(), ControlStateNormal);
    m_cancelButton->setTitle(localized("cCancel"), ControlStateNormal);
    m_cancelButton->titleLabel().setFont(MPCellTheme::regularCustomFontWithSize(21));
    // The flexible top margin keeps the button at its distance from the bottom edge, so height
    // added to the root view for a longer message goes to the label.
    m_cancelButton->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    // The panel owns the button and the button owns this action, so a strong reference here would
    // keep both alive for good. Locking it during the click keeps the panel alive until
    // cancelClicked() returns.
    std::weak_ptr<ViewController> weak = selfRef();
    m_cancelButton->addAction(
        [weak](Control&) {
            if (auto self = std::static_pointer_cast<MPUploadViewController>(weak.lock()))
                self->cancelClicked();
        },
        ControlEventTouchUpInside);
    root->addSubview(m_cancelButton);
    setView(root);
}

// The call to view() is made for its side effect: it has loadView() run first, so the label exists
// even if nobody has shown the panel yet. The next two getters do the same.
std::shared_ptr<Label> MPUploadViewController::statusLabel()
{
    (void)view();
    return m_statusLabel;
}

std::shared_ptr<Button> MPUploadViewController::cancelButton()
{
    (void)view();
    return m_cancelButton;
}

std::shared_ptr<MPActivityIndicatorView> MPUploadViewController::activityView()
{
    (void)view();
    return m_activityView;
}

std::shared_ptr<View> MPUploadViewController::backgroundView()
{
    if (!m_backgroundView) {
        m_backgroundView = makeView<View>();
        m_backgroundView->setBackgroundColor(Color::clear());
    }
    return m_backgroundView;
}

void MPUploadViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    m_activityView->startAnimating();
}

void MPUploadViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    m_activityView->stopAnimating();
}

// Puts nothing on screen: it records the view and raises the activity flag, which
// dismissWithDelay() and close() lower again.
void MPUploadViewController::showInView(const std::shared_ptr<View>& view)
{
    m_showInView = view;
    m_hasBackgroundActivity = true;
}

void MPUploadViewController::showUploadProgress()
{
    m_toolbarViewController = std::make_shared<MPToolbarViewController>(view(), kPanelHeight);
    m_toolbarViewController->showToolbar();
}

std::string MPUploadViewController::statusMessage() { return statusLabel()->text(); }

void MPUploadViewController::setStatusMessage(const std::string& message)
{
    auto label = statusLabel();
    // Before the panel is shown only the text changes.
    if (!view()->superview()) {
        label->setText(message);
        return;
    }
    Rect frame = label->frame();
    const Font font = label->font();
    // Measured at the label's present width, with the height limited to its maximum number of
    // lines.
    const Size measured = NSString_MPDrawingExtension::crossSystemSizeWithFont(message, font,
        Size { frame.width(), font.lineHeight() * label->numberOfLines() }, label->lineBreakMode());
    // Negative when the new text is shorter, so the panel shrinks as well. A 22 high label whose
    // text measures 56 gives 34, which is added to both toolbar and label; a change of one point
    // or less leaves the toolbar alone.
    const double growth = measured.height - frame.height();
    if (std::fabs(growth) > 1 && m_toolbarViewController)
        m_toolbarViewController->setToolbarHeight(m_toolbarViewController->toolBarHeight() + growth, true);
    frame.size.height += growth;
    label->setFrame(frame);
    label->setText(message);
    Rect spinner = m_activityView->frame();
    spinner.origin.y = std::round(frame.minY() + (frame.height() - spinner.height()) / 2);
    m_activityView->setFrame(spinner);
}

bool MPUploadViewController::canCancel() { return cancelButton()->isEnabled(); }

// Button and spinner change together: a panel that can no longer be cancelled also stops spinning.
void MPUploadViewController::setCanCancel(bool canCancel)
{
    if (canCancel)
        activityView()->startAnimating();
    else
        activityView()->stopAnimating();
    cancelButton()->setEnabled(canCancel);
}

void MPUploadViewController::dismissDelayed(bool delayed, std::function<void()> completion)
{
    // Stored before the dismissal starts, since a zero delay can reach close() within this same
    // call. A completion still waiting from an earlier call is replaced.
    m_dismissCompletion = std::move(completion);
    dismissWithDelay(delayed ? kDismissDelay : 0);
}

void MPUploadViewController::dismissWithDelay(double seconds)
{
    // The work counts as finished even if the panel must stay up, so the flag and the delegate's
    // notice come before the background check.
    m_hasBackgroundActivity = false;
    postBackgroundTaskDidFinish();
    // Never closed behind the user's back: the close waits for the foreground.
    if (upload_panel_detail::inBackground()) {
        m_shouldDismiss = true;
        m_dismissingDelay = seconds;
        return;
    }
    setCanCancel(false);
    if (std::fabs(seconds) < upload_panel_detail::kNoDelay) {
        close();
        return;
    }
    closeAfter(seconds);
}

void MPUploadViewController::closeAfter(double seconds)
{
    // The pending block owns the panel, which therefore lives until close() has run even if its
    // other owners let go.
    auto keep = std::static_pointer_cast<MPUploadViewController>(selfRef());
    RunLoop::current()->performAfterDelay(seconds, this, [keep] { keep->close(); });
}

void MPUploadViewController::backgroundTaskWillEnterForeground()
{
    if (!m_shouldDismiss)
        return;
    m_shouldDismiss = false;
    setCanCancel(false);
    // A stored delay of 0 also goes through the run loop here, so the panel does not close inside
    // this call.
    closeAfter(m_dismissingDelay);
}

void MPUploadViewController::close()
{
    m_hasBackgroundActivity = false;
    m_closed = true;
    auto keep = std::static_pointer_cast<MPUploadViewController>(selfRef());
    // With no toolbar, because the panel was never shown or is already down, there is nothing to
    // animate and the completion runs immediately.
    if (!m_toolbarViewController) {
        performDismissCompletion();
        return;
    }
    m_toolbarViewController->dismissAnimated(true, [keep] {
        // Released before the completion runs, so a further close() from there takes the branch
        // without a toolbar.
        keep->m_toolbarViewController.reset();
        keep->performDismissCompletion();
    });
}

void MPUploadViewController::performDismissCompletion()
{
    // Moved out before the call, so a completion runs once even if close() is reached again, and
    // it may store a new one while running. The member is cleared explicitly because a moved-from
    // function is not guaranteed to be empty.
    if (auto completion = std::move(m_dismissCompletion)) {
        m_dismissCompletion = nullptr;
        completion();
    }
}

void MPUploadViewController::cancelClicked()
{
    // The delegate hears of the cancel while the panel is still up; the panel then closes whether
    // or not there is a delegate.
    if (auto d = delegate())
        d->uploadViewControllerDidCancel(*this);
    close();
}

void MPUploadViewController::postBackgroundTaskDidFinish()
{
    if (auto d = backgroundTaskDelegate())
        d->backgroundTaskDidFinish(*this);
}
