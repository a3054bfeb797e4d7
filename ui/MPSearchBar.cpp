/*
 * Builds the search bar and carries a search from the first tap to Cancel. The field's delegate
 * calls drive it: shouldBeginEditing moves the field into the wrap view, covers the window with
 * the touch view and starts observing the keyboard; didBeginEditing makes room for Cancel;
 * didEndEditing puts the field back. The touch view outlasts editing and stays until cancel or the
 * bar's destruction, so it goes on judging touches while results are shown. Registered callbacks
 * hold the bar weakly, and tellAll keeps it alive while listeners run.
 */
#include "ui/MPSearchBar.h"

#include <cmath>
#include <limits>

#include "core/system/GBSystemVersion.h"
#include "core/system/UIDevice+MPExtension.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UINotifications.h"
#include "ui/MPCellTheme.h"
#include "ui/UIApplication+Additions.h"
#include "ui/UIView+MPExtension.h"

PLATFORM_DEFINE_CLASS(MPSearchBar);

using namespace platform;

namespace mp_search_bar_detail {

constexpr double kFieldX = 5;
constexpr double kCancelGap = 5;
constexpr double kCancelExtraWidth = 15;
constexpr double kMagnifierPadding = 10;
// The platform's implicit animation duration.
constexpr double kDefaultAnimationDuration = 0.2;
// The 216-point keyboard of the older tablets leaves a gap between its two
// halves that is not the keyboard's.
constexpr double kSplitKeyboardHeight = 216;
// Counted from the keyboard's left edge, while the next value is counted from its right edge: on a
// 1024-wide keyboard the right half starts at 1024 − 293 = 731.
constexpr double kSplitKeyboardLeftEnd = 266;
constexpr double kSplitKeyboardRightStart = 293;
constexpr unsigned kKeyboardGapSystemVersion = 80000;

double barWidth()
{
    return UIDevice_MPExtension::iPadInterface() ? 320 : Screen::main().bounds().size.width;
}

} // namespace mp_search_bar_detail

// Construction takes two steps because build() hands out weak pointers made from self(), which
// needs the object to be owned by a shared pointer already.
std::shared_ptr<MPSearchBar> MPSearchBar::create()
{
    auto bar = makeView<MPSearchBar>();
    bar->build();
    return bar;
}

// The touch view is a child of the window, not of the bar, so it would go on covering the window
// if it were not removed here. Observers and delayed calls are registered under this pointer and
// dropped by it.
MPSearchBar::~MPSearchBar()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    RunLoop::main()->cancelPerforms(this);
    if (m_fullScreenView)
        m_fullScreenView->removeFromSuperview();
}

// The frame comes first, because the button and the field take their positions from the bounds.
// The text observer comes last, because it is limited to the field object, which has to exist by
// then.
void MPSearchBar::build()
{
    // Placed at the origin until its owner places it.
    setFrame({ 0, 0, mp_search_bar_detail::barWidth(), kHeight });
    setBackgroundColor(Color::fromRGB255(203, 203, 203));
    cancelButton();
    setCancelButtonHidden(true);
    searchTextField();
    std::weak_ptr<MPSearchBar> weak = std::static_pointer_cast<MPSearchBar>(self());
    NotificationCenter::defaultCenter().addObserver(this, kTextFieldTextDidChangeNotification, m_field.get(), [weak](const Notification&) {
        if (auto bar = weak.lock())
            bar->searchFieldTextDidChange();
    });
}

// Creates the field on the first call and returns the same one afterwards. The magnifier is made
// along with it, so code that needs m_magnifier calls this first.
std::shared_ptr<MPTextField> MPSearchBar::searchTextField()
{
    if (m_field)
        return m_field;
    const double rightEdge = bounds().maxX();
    // Five points stay free on each side: a 320-wide bar gives a width of 310.
    m_field = makeView<MPTextField>(
        Rect { mp_search_bar_detail::kFieldX, (bounds().size.height - kFieldHeight) * 0.5, rightEdge - 10, kFieldHeight }.integral());
    m_field->setBorderStyle(TextBorderStyle::RoundedRect);
    m_field->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    m_field->setDelegate(std::static_pointer_cast<MPSearchBar>(self()));
    m_field->setExclusiveTouch(true);
    m_field->setFont(MPCellTheme::regularCustomFontWithSize(15));
    m_field->setTextColor(Color::fromRGB255(163, 163, 163));
    m_placeHolder = localized("cSearch");
    m_field->setPlaceholder(m_placeHolder);

    m_magnifier = makeView<Button>(ButtonType::Custom);
    m_magnifier->setImage(Image::named("Icon_zoom"), ControlStateNormal);
    m_magnifier->sizeToFit();
    const Size fitted = m_magnifier->frame().size;
    m_magnifier->setFrame({ 0, 0, fitted.width + mp_search_bar_detail::kMagnifierPadding, fitted.height + mp_search_bar_detail::kMagnifierPadding });
    std::weak_ptr<MPSearchBar> weak = std::static_pointer_cast<MPSearchBar>(self());
    m_magnifier->addAction(
        [weak](Control&) {
            if (auto bar = weak.lock())
                bar->search();
        },
        ControlEventTouchUpInside, "search");
    // Off until there is text: searchFieldTextDidChange turns it on, and cancel turns it off
    // again.
    m_magnifier->setUserInteractionEnabled(false);
    m_field->setLeftView(m_magnifier);
    m_field->setLeftViewMode(TextFieldViewMode::Always);
    m_field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    m_field->setReturnKeyType(ReturnKeyType::Search);
    m_field->setEnablesReturnKeyAutomatically(true);
    addSubview(m_field);
    return m_field;
}

// Settles only the size and the vertical position; setCancelButtonHidden gives the horizontal one.
std::shared_ptr<Button> MPSearchBar::cancelButton()
{
    if (m_cancel)
        return m_cancel;
    m_cancel = makeView<Button>(ButtonType::Custom);
    m_cancel->setTitle(localized("cCancel"), ControlStateNormal);
    m_cancel->titleLabel().setFont(MPCellTheme::lightCustomFontWithSize(18));
    m_cancel->setTitleColor(Color::fromRGB255(0, 127, 203), ControlStateNormal);
    m_cancel->sizeToFit();
    Rect frame = m_cancel->frame();
    frame.size.width += mp_search_bar_detail::kCancelExtraWidth;
    frame.origin.y = (bounds().size.height - frame.size.height) * 0.5;
    m_cancel->setFrame(frame.integral());
    m_cancel->setAutoresizingMask(AutoresizingFlexibleTopMargin);
    std::weak_ptr<MPSearchBar> weak = std::static_pointer_cast<MPSearchBar>(self());
    m_cancel->addAction(
        [weak](Control&) {
            if (auto bar = weak.lock())
                bar->cancel();
        },
        ControlEventTouchUpInside, "cancel");
    addSubview(m_cancel);
    return m_cancel;
}

std::shared_ptr<MPTouchEventView> MPSearchBar::fullScreenView()
{
    if (!m_fullScreenView) {
        m_fullScreenView = makeView<MPTouchEventView>();
        m_fullScreenView->setDataSource(std::static_pointer_cast<MPSearchBar>(self()));
    }
    return m_fullScreenView;
}

std::shared_ptr<ScrollView> MPSearchBar::wrapView()
{
    if (!m_wrapView)
        m_wrapView = makeView<ScrollView>();
    return m_wrapView;
}

// Compared with the bar's own stored text, not with what the field shows.
void MPSearchBar::setPlaceHolder(const std::string& text)
{
    if (text == m_placeHolder)
        return;
    m_placeHolder = text;
    searchTextField()->setPlaceholder(text);
}

// Passing true only records the state and does not focus the field. Passing false resigns first,
// so listeners told of the end of editing still find isActive() true. A repeated value does
// nothing, which lets cancel() follow a touch outside that has already ended editing.
void MPSearchBar::setActive(bool active)
{
    if (active == m_active)
        return;
    if (!active)
        (void)searchTextField()->resignFirstResponder();
    m_active = active;
}

// The bar is held until both calls return, since a listener may drop its last owner. The
// controller is looked up after the delegate has run, so a controller changed by the delegate is
// the one told.
template <typename Call> void MPSearchBar::tellAll(Call call)
{
    auto keep = self();
    if (auto d = delegate())
        call(*d);
    if (auto c = controller())
        call(*c);
}

// A no from the delegate settles it and the controller is not asked. A missing listener counts as
// yes, like an unanswered question.
bool MPSearchBar::combinedShouldBeginEditing()
{
    auto d = delegate();
    bool answer = d ? d->searchBarShouldBeginEditing(*this).value_or(true) : true;
    if (answer) {
        if (auto c = controller())
            answer = c->searchBarShouldBeginEditing(*this).value_or(true);
    }
    return answer;
}

bool MPSearchBar::combinedShouldEndEditing()
{
    auto d = delegate();
    bool answer = d ? d->searchBarShouldEndEditing(*this).value_or(true) : true;
    if (answer) {
        if (auto c = controller())
            answer = c->searchBarShouldEndEditing(*this).value_or(true);
    }
    return answer;
}

void MPSearchBar::updateMagnifierInteraction()
{
    searchTextField();
    m_magnifier->setUserInteractionEnabled(!m_field->text().empty());
}

void MPSearchBar::searchFieldTextDidChange()
{
    updateMagnifierInteraction();
    // Copied, so both listeners get the same text even if the first one changes the field.
    const std::string text = m_field->text();
    tellAll([&](MPSearchBarDelegate& d) { d.searchBarTextDidChange(*this, text); });
}

bool MPSearchBar::shouldBeginEditing(TextField&)
{
    auto keep = self();
    auto wrap = wrapView();
    if (m_field->superview() == wrap.get())
        return true;
    // The wrap view takes over the field's frame and parent, then the field goes inside at the
    // origin, so nothing moves on screen. The frame has to be read from the field before the
    // field's own is reset.
    wrap->setFrame(m_field->frame());
    if (View* former = m_field->superview())
        former->addSubview(wrap);
    m_field->setFrame({ 0, 0, m_field->frame().size.width, m_field->frame().size.height });
    wrap->addSubview(m_field);

    const bool answer = combinedShouldBeginEditing();

    // The touch view goes above the window's other views, the bar included, which is why
    // shouldViewHandleEvent has to let touches on the bar through. The constraints take effect
    // with layout; the frame covers the window at once.
    if (auto window = UIApplication_Additions::keyNormalWindow()) {
        auto touchView = fullScreenView();
        window->addSubview(touchView);
        touchView->setTranslatesAutoresizingMaskIntoConstraints(false);
        UIView_MPExtension::fillInSuperview(*touchView);
        touchView->setFrame(window->bounds());
    }
    // Keeps the two observers from being added twice; didEndEditing removes them and clears the
    // flag.
    if (!m_observingEditing) {
        m_observingEditing = true;
        std::weak_ptr<MPSearchBar> weak = std::static_pointer_cast<MPSearchBar>(self());
        auto& center = NotificationCenter::defaultCenter();
        center.addObserver(this, kKeyboardDidChangeFrameNotification, nullptr, [weak](const Notification& n) {
            if (auto bar = weak.lock())
                bar->keyboardDidChangeFrame(rectFromValue(n.userInfo[kKeyboardFrameEndUserInfoKey]));
        });
        center.addObserver(this, kApplicationDidEnterBackgroundNotification, nullptr, [weak](const Notification&) {
            if (auto bar = weak.lock())
                bar->applicationDidEnterBackground();
        });
    }
    return answer;
}

void MPSearchBar::didBeginEditing(TextField&)
{
    auto keep = self();
    setCancelButtonHidden(false);
    setActive(true);
    tellAll([&](MPSearchBarDelegate& d) { d.searchBarTextDidBeginEditing(*this); });
}

bool MPSearchBar::shouldEndEditing(TextField&) { return combinedShouldEndEditing(); }

// Undoes shouldBeginEditing for the field and the observers but leaves the touch view up. The
// field takes the wrap view's present frame, which setCancelButtonHidden may have narrowed. Only
// the two named observers go: the foreground one, added on the way to the background, has to
// survive this call.
void MPSearchBar::didEndEditing(TextField&)
{
    auto keep = self();
    if (m_wrapView && m_field->superview() == m_wrapView.get()) {
        m_field->setFrame(m_wrapView->frame());
        if (View* home = m_wrapView->superview())
            home->addSubview(m_field);
        m_wrapView->removeFromSuperview();
    }
    tellAll([&](MPSearchBarDelegate& d) { d.searchBarTextDidEndEditing(*this); });
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(this, kKeyboardDidChangeFrameNotification);
    center.removeObserver(this, kApplicationDidEnterBackgroundNotification);
    m_observingEditing = false;
}

bool MPSearchBar::shouldReturn(TextField&)
{
    search();
    return true;
}

// Listeners hear of the search before the field resigns, so the end events follow the search
// event. The active flag and the touch view are left as they are.
void MPSearchBar::search()
{
    auto keep = self();
    tellAll([&](MPSearchBarDelegate& d) { d.searchBarSearchButtonClicked(*this); });
    (void)searchTextField()->resignFirstResponder();
}

// The text is cleared before editing ends, so listeners to the end of editing find an empty field.
// Listeners hear of the cancel before the button slides away.
void MPSearchBar::cancel()
{
    auto keep = self();
    searchTextField()->setText({});
    m_magnifier->setUserInteractionEnabled(false);
    setActive(false);
    if (m_fullScreenView)
        m_fullScreenView->removeFromSuperview();
    m_keyboardFrame = {};
    tellAll([&](MPSearchBarDelegate& d) { d.searchBarCancelButtonClicked(*this); });
    setCancelButtonHidden(true);
}

// With a 320-wide bar and a 70-wide button, showing puts the button at 320 − 5 − 70 = 245 and
// makes the field 320 − 15 − 70 = 235 wide; starting at 5, it ends at 240, five points before the
// button. Hiding puts the button at 320, just past the edge, and the field back to 310.
void MPSearchBar::setCancelButtonHidden(bool hidden)
{
    auto button = cancelButton();
    auto field = searchTextField();
    const double rightEdge = bounds().maxX();
    Rect buttonFrame = button->frame();
    double fieldWidth = 0;
    if (hidden) {
        buttonFrame.origin.x = rightEdge;
        fieldWidth = rightEdge - 10;
    } else {
        buttonFrame.origin.x = rightEdge - mp_search_bar_detail::kCancelGap - buttonFrame.size.width;
        fieldWidth = rightEdge - 15 - buttonFrame.size.width;
    }
    View::animate(mp_search_bar_detail::kDefaultAnimationDuration, [&] {
        button->setFrame(buttonFrame.integral());
        // During editing the wrap view stands in the field's place, so it takes the new width and
        // the field fills it from the origin.
        if (m_wrapView && m_wrapView->window()) {
            const Rect wrap = m_wrapView->frame();
            m_wrapView->setFrame(Rect { wrap.origin.x, wrap.origin.y, fieldWidth, field->frame().size.height }.integral());
            field->setFrame({ 0, 0, m_wrapView->frame().size.width, field->frame().size.height });
        } else {
            const Rect f = field->frame();
            field->setFrame(Rect { f.origin.x, f.origin.y, fieldWidth, f.size.height }.integral());
        }
    });
}

// The bar and the keyboard are ruled out first, so touches there do not end editing here. For a
// real touch elsewhere, an empty field means it is swallowed and the search cancelled; with text,
// editing ends and the touch goes on to the view below.
bool MPSearchBar::shouldViewHandleEvent(MPTouchEventView& view, const Event* event, Point point)
{
    auto keep = self();
    const Point inBar = convertPointFrom(point, &view);
    if (bounds().contains(inBar))
        return false;
    if (keyboardHandlePoint(point))
        return false;
    // A hit test without a touch only asks where a touch would go (which
    // window takes it, whether a control is covered): it answers what a
    // touch would meet and ends no editing.
    if (!event)
        return searchTextField()->text().empty();
    setActive(false);
    if (searchTextField()->text().empty()) {
        // cancel() takes the touch view off the window, so it waits for the next turn, when the
        // hit test now asking has finished. Queued under this pointer, it can be dropped by the
        // destructor.
        std::weak_ptr<MPSearchBar> weak = std::static_pointer_cast<MPSearchBar>(self());
        RunLoop::main()->performAfterDelay(0, this, [weak] {
            if (auto bar = weak.lock())
                bar->cancel();
        });
        return true;
    }
    return false;
}

// The point is compared without conversion, so it has to be in the same coordinates as the
// keyboard frame.
bool MPSearchBar::keyboardHandlePoint(Point point) const
{
    if (GBSystemVersion::systemVersion() < mp_search_bar_detail::kKeyboardGapSystemVersion)
        return false;
    if (!m_keyboardFrame.contains(point))
        return false;
    // At 1024 wide, x = 500 falls in the gap and is not claimed. At 320 wide the right part would
    // start at 320 − 293 = 27, so the two parts overlap and the whole width is claimed.
    if (std::fabs(m_keyboardFrame.size.height - mp_search_bar_detail::kSplitKeyboardHeight) < std::numeric_limits<float>::epsilon())
        return point.x <= mp_search_bar_detail::kSplitKeyboardLeftEnd
            || point.x >= m_keyboardFrame.size.width - mp_search_bar_detail::kSplitKeyboardRightStart;
    return true;
}

void MPSearchBar::keyboardDidChangeFrame(const Rect& endFrame) { m_keyboardFrame = endFrame; }

// The foreground observer is added before editing ends; didEndEditing, reached through
// setActive(false), does not touch it.
void MPSearchBar::applicationDidEnterBackground()
{
    std::weak_ptr<MPSearchBar> weak = std::static_pointer_cast<MPSearchBar>(self());
    NotificationCenter::defaultCenter().addObserver(this, kApplicationWillEnterForegroundNotification, nullptr, [weak](const Notification&) {
        if (auto bar = weak.lock())
            bar->applicationWillEnterForeground();
    });
    setActive(false);
}

// Removes its own observer first, so it runs once per trip to the background. Taking the focus
// goes through shouldBeginEditing again, which wraps the field, lays the touch view and adds the
// editing observers anew.
void MPSearchBar::applicationWillEnterForeground()
{
    NotificationCenter::defaultCenter().removeObserver(this, kApplicationWillEnterForegroundNotification);
    (void)searchTextField()->becomeFirstResponder();
    setActive(true);
}
