/*
 * Builds a header with a status light, a title and a details line, and a button form that wraps
 * that header next to a drop-down mark. Both create() functions make the object first and then
 * build its subviews, because the build code needs self() as a shared pointer. The state number is
 * stored in the plain view and turned into an image name by one shared function, so the button
 * form passes state changes inward. In the button form, touches land on a button lying behind the
 * content, and a flag shared by the touch handlers and the resign-active handler decides whether
 * the lift of the finger runs the action.
 */
#include "devices/screens/MPBriefDeviceInfoView.h"

#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "ui/MPCellTheme.h"

PLATFORM_DEFINE_CLASS(MPBriefDeviceInfoView);
PLATFORM_DEFINE_CLASS(MPBriefDeviceInfoButtonView);

namespace brief_device_info_view_detail {

constexpr double kStatusSide = 13;
constexpr double kTitleFontSize = 14;
constexpr double kButtonTitleFontSize = 20;
constexpr double kDisclosureSide = 24;
constexpr double kButtonHeight = 38;

} // namespace brief_device_info_view_detail

// The default branch takes Unavailable, Error and any number outside the enum, so 0, 3 and 7 all
// give "Status_Red", and the result is never null.
const char* MPBriefDeviceInfoStatusImageName(unsigned state)
{
    switch (state) {
    case kMPBriefDeviceInfoViewStateFine: return "Status_Green";
    case kMPBriefDeviceInfoViewStateWarning: return "Status_Yellow";
    default: return "Status_Red";
    }
}

std::shared_ptr<MPBriefDeviceInfoView> MPBriefDeviceInfoView::create(platform::Rect frame)
{
    auto view = platform::makeView<MPBriefDeviceInfoView>();
    view->setFrame(frame);
    view->loadContentView();
    return view;
}

// Must run once, before any accessor is used, since the inline getters and setters dereference the
// views made here. The first image comes from the initial m_state, 0, so a new header shows
// "Status_Red" until setState() is given another colour.
void MPBriefDeviceInfoView::loadContentView()
{
    using namespace brief_device_info_view_detail;
    m_statusImageView = platform::makeView<platform::ImageView>();
    m_statusImageView->setContentMode(platform::ContentMode::ScaleAspectFill);
    m_statusImageView->setImage(statusImage());
    m_titleLabel = platform::makeView<platform::Label>();
    m_titleLabel->setText(platform::Bundle::mainBundle()->localizedString("cSearchForPrinter", "cSearchForPrinter"));
    m_titleLabel->setShadowOffset({ 0, 1 });
    m_titleLabel->setFont(MPCellTheme::regularCustomFontWithSize(kTitleFontSize));
    m_detailsLabel = platform::makeView<platform::Label>();
    m_detailsLabel->setFont(MPCellTheme::lightCustomFontWithSize(kTitleFontSize));
    for (const auto& label : { m_titleLabel, m_detailsLabel }) {
        label->setBackgroundColor(platform::Color::clear());
        label->setLineBreakMode(platform::LineBreakMode::TruncateTail);
        label->setNumberOfLines(1);
    }
    for (const platform::ViewRef& view : std::initializer_list<platform::ViewRef> { m_statusImageView, m_titleLabel, m_detailsLabel }) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(view);
    }
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    addConstraint(LayoutConstraint::make(m_statusImageView, LayoutAttribute::Width, LayoutRelation::Equal, kStatusSide));
    addConstraint(LayoutConstraint::make(m_statusImageView, LayoutAttribute::Height, LayoutRelation::Equal, kStatusSide));
    addConstraint(LayoutConstraint::make(m_statusImageView, LayoutAttribute::CenterY, LayoutRelation::Equal, self(), LayoutAttribute::CenterY));
    const std::map<std::string, platform::ViewRef> views { { "statusImageView", m_statusImageView }, { "titleLabel", m_titleLabel },
        { "detailsLabel", m_detailsLabel } };
    // The trailing gaps of at least 0 keep long text inside the view, where the labels cut off its
    // tail. Priority 751 lets the 13-point gap give way to a required constraint instead of
    // conflicting with it. The title hangs from the top edge and the details line must end above
    // the bottom edge, so the two lines together set the least height.
    for (const char* format : { "H:|-0-[statusImageView]-(13@751)-[titleLabel]-(>=0)-|", "H:[statusImageView]-(13@751)-[detailsLabel]-(>=0)-|",
             "V:|-0-[titleLabel]", "V:[detailsLabel]-(>=0)-|" })
        addConstraints(LayoutConstraint::withVisualFormat(format, 0, {}, views));
    // Kept in a member because setDetailedDeviceInfoMode() addresses this constraint later; it is
    // never null once the view is built.
    m_detailsLabelTopConstraint = LayoutConstraint::make(m_detailsLabel, LayoutAttribute::Top, LayoutRelation::Equal, m_titleLabel, LayoutAttribute::Bottom);
    addConstraint(m_detailsLabelTopConstraint);
    setBackgroundColor(platform::Color::clear());
}

// Skipping an equal state is correct even for the first call, because loadContentView() has
// already drawn the initial one. A change from 0 to 3 passes the test although both states use the
// same image.
void MPBriefDeviceInfoView::setState(unsigned state)
{
    if (state == m_state)
        return;
    m_state = state;
    m_statusImageView->setImage(statusImage());
}

std::shared_ptr<platform::Image> MPBriefDeviceInfoView::statusImage() const
{
    return platform::Image::named(MPBriefDeviceInfoStatusImageName(m_state));
}

// Collapses the details line by adding a zero-height constraint to its label and restores it by
// removing that constraint. The constraint exists exactly while the mode is off. The early return
// keeps this true: without it, a second call with false would add another constraint and lose the
// pointer to the first.
void MPBriefDeviceInfoView::setDetailedDeviceInfoMode(bool detailed)
{
    if (detailed == m_detailedDeviceInfoMode)
        return;
    m_detailedDeviceInfoMode = detailed;
    if (detailed) {
        if (m_detailsLabelHeightConstraint) {
            m_detailsLabel->removeConstraint(m_detailsLabelHeightConstraint);
            m_detailsLabelHeightConstraint.reset();
        }
    } else {
        m_detailsLabelHeightConstraint = platform::LayoutConstraint::make(m_detailsLabel, platform::LayoutAttribute::Height,
            platform::LayoutRelation::Equal, 0);
        m_detailsLabel->addConstraint(m_detailsLabelHeightConstraint);
    }
    m_detailsLabelTopConstraint->setConstant(0);
}

std::shared_ptr<MPBriefDeviceInfoButtonView> MPBriefDeviceInfoButtonView::create(Action action)
{
    auto view = platform::makeView<MPBriefDeviceInfoButtonView>();
    view->setUp(std::move(action));
    return view;
}

// Needs the object to be owned by a shared pointer already, as self() is cast to one here and in
// setupButton().
void MPBriefDeviceInfoButtonView::setUp(Action action)
{
    using namespace brief_device_info_view_detail;
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    auto disclosure = platform::makeView<platform::ImageView>(platform::Image::named("icon-drop-down"));
    disclosure->setContentMode(platform::ContentMode::ScaleAspectFill);
    disclosure->setTranslatesAutoresizingMaskIntoConstraints(false);
    disclosure->addConstraint(LayoutConstraint::make(disclosure, LayoutAttribute::Width, LayoutRelation::Equal, kDisclosureSide));
    disclosure->addConstraint(LayoutConstraint::make(disclosure, LayoutAttribute::Height, LayoutRelation::Equal, kDisclosureSide));
    m_deviceInfoView = MPBriefDeviceInfoView::create();
    m_deviceInfoView->setTranslatesAutoresizingMaskIntoConstraints(false);
    setupButton();
    addSubview(disclosure);
    addSubview(m_deviceInfoView);
    addConstraint(LayoutConstraint::make(m_deviceInfoView, LayoutAttribute::CenterY, LayoutRelation::Equal, self(), LayoutAttribute::CenterY));
    const std::map<std::string, platform::ViewRef> views { { "theDeviceInfoView", m_deviceInfoView }, { "theDisclosureImage", disclosure } };
    // From the right edge inward come 8 points, the 24-point mark and a gap of 8, so the header
    // ends 40 points before the edge: in a 300-point view it is 260 wide.
    for (const char* format : { "V:|-(>=0)-[theDeviceInfoView]-(>=0@751)-|", "H:|-0-[theDeviceInfoView]-(8@751)-[theDisclosureImage]-8-|" })
        addConstraints(LayoutConstraint::withVisualFormat(format, 0, {}, views));
    addConstraint(LayoutConstraint::make(disclosure, LayoutAttribute::CenterY, LayoutRelation::Equal, m_deviceInfoView, LayoutAttribute::CenterY));

    setBackgroundColor(platform::Color::clear());
    m_deviceInfoView->setStatusImageHidden(true);
    m_deviceInfoView->titleLabel()->setFont(MPCellTheme::lightCustomFontWithSize(kButtonTitleFontSize));
    // The header lies on top of the button, so it must refuse touches for them to reach the
    // button.
    m_deviceInfoView->setUserInteractionEnabled(false);
    m_action = std::move(action);
    // The notification centre keeps the block. A strong pointer in it would keep the view alive,
    // and the destructor that removes the observer would not run.
    std::weak_ptr<MPBriefDeviceInfoButtonView> weak = std::static_pointer_cast<MPBriefDeviceInfoButtonView>(self());
    m_resignObserver = platform::NotificationCenter::defaultCenter().addObserver(platform::kApplicationWillResignActiveNotification, nullptr,
        [weak](const platform::Notification&) {
            if (auto view = weak.lock())
                view->onApplicationWillResignActive();
        });
}

void MPBriefDeviceInfoButtonView::setupButton()
{
    using namespace brief_device_info_view_detail;
    m_button = platform::makeView<platform::Button>(platform::ButtonType::Custom);
    m_button->setBackgroundColor(platform::Color::clear());
    // If the image cannot be loaded the button has no pressed background. The 4-point borders keep
    // their size while the middle stretches.
    if (auto pressed = platform::Image::named("TableView_Cell_Grey_Prsd2"))
        m_button->setBackgroundImage(pressed->resizable({ 4, 4, 4, 4 }, platform::ImageResizingMode::Stretch), platform::ControlStateHighlighted);
    m_button->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_button->setExclusiveTouch(true);
    // Index 0 puts the button behind the other subviews, whatever order they are added in.
    insertSubview(m_button, 0);
    const std::map<std::string, platform::ViewRef> views { { "_button", m_button } };
    // The button fills the view, so its preferred height of 38 becomes the view's own; at priority
    // 751 it yields to a required height.
    for (const char* format : { "V:[_button(buttonHeight@751)]", "V:|[_button]|", "H:|[_button]|" })
        addConstraints(platform::LayoutConstraint::withVisualFormat(format, 0, { { "buttonHeight", kButtonHeight } }, views));
    // The view owns the button and the button owns these actions, so strong captures would form a
    // cycle.
    std::weak_ptr<MPBriefDeviceInfoButtonView> weak = std::static_pointer_cast<MPBriefDeviceInfoButtonView>(self());
    // Each new touch starts with the flag cleared; otherwise one abandoned touch would silence
    // later taps.
    m_button->addAction([weak](platform::Control&) { if (auto view = weak.lock()) view->m_touchAbandoned = false; }, platform::ControlEventTouchDown);
    m_button->addAction([weak](platform::Control&) { if (auto view = weak.lock()) view->doButtonUp(); }, platform::ControlEventTouchUpInside);
}

MPBriefDeviceInfoButtonView::~MPBriefDeviceInfoButtonView()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_resignObserver);
}

// Runs the action unless the touch was abandoned. Finger down sets the flag to false, leaving the
// application sets it to true, and a lift inside the button then returns here without firing. The
// action is tested because calling an empty std::function throws.
void MPBriefDeviceInfoButtonView::doButtonUp()
{
    if (m_touchAbandoned)
        return;
    if (m_action)
        m_action(*this);
}

void MPBriefDeviceInfoButtonView::onApplicationWillResignActive()
{
    // The test must come before the highlight is cleared, since the highlight is part of it. With
    // no touch in progress the flag stays as it was.
    if (m_button->isTracking() || m_button->isHighlighted())
        m_touchAbandoned = true;
    m_button->setHighlighted(false);
}
