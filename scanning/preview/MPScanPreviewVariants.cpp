/*
 * Builds the phone and tablet forms of the scan preview on top of MPScanPreviewController, and a
 * scroll view that passes its touches on. Each variant makes its buttons while its view loads and
 * hands them to the base through setters; later steps read them back through the getters. The
 * phone keeps them in a bar under the pages, while the tablet puts them in a container for the
 * navigation bar and adds a floating add-page button and a coachmark. In both, loadView has to run
 * before viewDidLoad embeds the page collection, and the current mode decides which bar items are
 * handed out.
 */
#include "scanning/preview/MPScanPreviewVariants.h"

#include <limits>

#include "app/home/coachmarks/MPCoachmarkManager.h"
#include "app/shell/MPUIScreenBuilder.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPScanPreviewView);
PLATFORM_DEFINE_CLASS(MPiPhoneScanPreviewController);
PLATFORM_DEFINE_CLASS(MPiPadScanPreviewController);

namespace scan_preview_variants_detail {

// Also sizes the tablet's button container, so changing it moves Save there as well.
constexpr double kPageActionButtonWidth = 52;
constexpr unsigned kSaveColorType = 2;

// Falls back to a fresh MPUIScreenBuilder when there is no shared manager or the manager has no
// builder, so callers use the result without a null check.
std::shared_ptr<MPUIScreenBuilding> variantThemeBuilder()
{
    if (auto manager = MPUIManaging::sharedManager())
        if (auto builder = manager->defaultUIBuilder())
            return builder;
    return std::make_shared<MPUIScreenBuilder>();
}

// A page action button: its picture when the resources have one, else
// its short title.
std::shared_ptr<platform::Button> pageActionButton(const char* imageName, const char* titleKey)
{
    auto button = platform::Button::withType(platform::ButtonType::System);
    if (auto image = platform::Image::named(imageName))
        button->setImage(image, platform::ControlStateNormal);
    else
        button->setTitle(platform::localized(titleKey), platform::ControlStateNormal);
    // A starting size only: the phone gives each button its share of the bar on every layout pass,
    // and the tablet sets its own frames in a row.
    button->setFrame({ 0, 0, kPageActionButtonWidth, 44 });
    return button;
}

// Shared by both variants so that the add-page button looks the same on each. The zero offset
// spreads the shadow evenly on all sides.
void addShadowToAddPageButton(platform::Button& button)
{
    button.setShadow(platform::Color::black(), 0.06, { 0, 0 }, 10);
}

// Lays the buttons out left to right, evenly over the width, skipping
// hidden ones.
void distribute(const std::vector<std::shared_ptr<platform::Button>>& buttons, platform::Rect area)
{
    std::vector<std::shared_ptr<platform::Button>> shown;
    // Null entries are dropped along with hidden ones, so callers can pass getters straight in
    // without checking that each button was made.
    for (const auto& button : buttons)
        if (button && !button->isHidden())
            shown.push_back(button);
    // With no button to show there is no row to divide; returning here keeps the divisor below
    // from being zero.
    if (shown.empty())
        return;
    // Hidden buttons leave no gap, as the others share their room. A width of 360 with six shown
    // gives steps of 60, at x 0, 60, 120 and so on to 300; with one hidden the step becomes 72.
    const double step = area.size.width / double(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i]->setFrame({ area.origin.x + step * double(i), area.origin.y, step, area.size.height });
}

} // namespace scan_preview_variants_detail

// ---- The scroll view that forwards touches ----

void MPScanPreviewView::touchesBegan(const platform::TouchSet& touches, const platform::Event& event)
{
    // The scroll view handles the touch first, then the next responder gets the same touches, so
    // that both see them. The moved and ended handlers keep the same order. At the end of the
    // responder chain there is no next responder, hence the null check.
    platform::ScrollView::touchesBegan(touches, event);
    if (auto* next = nextResponder())
        next->touchesBegan(touches, event);
}

void MPScanPreviewView::touchesMoved(const platform::TouchSet& touches, const platform::Event& event)
{
    platform::ScrollView::touchesMoved(touches, event);
    if (auto* next = nextResponder())
        next->touchesMoved(touches, event);
}

void MPScanPreviewView::touchesEnded(const platform::TouchSet& touches, const platform::Event& event)
{
    platform::ScrollView::touchesEnded(touches, event);
    if (auto* next = nextResponder())
        next->touchesEnded(touches, event);
}

// ---- Phone ----

MPiPhoneScanPreviewController::MPiPhoneScanPreviewController()
{
    setNibName("MPScanPreviewView");
}

// The interface "MPScanPreviewView": the background, the pages container
// above the controls bar, and the page action buttons in the bar.
void MPiPhoneScanPreviewController::loadView()
{
    using namespace scan_preview_variants_detail;
    // Has to come first: the views below are added to the root view read right after it.
    MPScanPreviewController::loadView();
    auto root = view();
    m_backgroundView = platform::makeView<platform::ImageView>(root->bounds());
    m_backgroundView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    m_backgroundView->setBackgroundColor(platform::Color::white(0.96));
    root->addSubview(m_backgroundView);

    m_scrollView = platform::makeView<platform::View>();
    // The container and the bar are placed by the constraints below; frames translated from the
    // autoresizing mask would conflict with them.
    m_scrollView->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(m_scrollView);
    m_controlsBar = platform::makeView<platform::View>();
    m_controlsBar->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_controlsBar->setBackgroundColor(platform::Color::whiteColor());
    // The buttons keep their full-height frames while the bar folds to zero in crop mode; without
    // clipping they would still be drawn outside it.
    m_controlsBar->setClipsToBounds(true);
    root->addSubview(m_controlsBar);

    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    // Kept in members because toggleCropMode changes its constant later to fold and unfold the
    // bar.
    m_barHeightConstraintHolder = LayoutConstraint::make(m_controlsBar, LayoutAttribute::Height, LayoutRelation::Equal, kControlsBarHeight);
    m_barHeightConstraint = m_barHeightConstraintHolder;
    // The container's bottom follows the bar's top, not the root's bottom, so the pages take up
    // the room when the bar folds and give it back when it unfolds.
    LayoutConstraint::activate({
        LayoutConstraint::make(m_scrollView, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left),
        LayoutConstraint::make(m_scrollView, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right),
        LayoutConstraint::make(m_scrollView, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top),
        LayoutConstraint::make(m_scrollView, LayoutAttribute::Bottom, LayoutRelation::Equal, m_controlsBar, LayoutAttribute::Top),
        LayoutConstraint::make(m_controlsBar, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left),
        LayoutConstraint::make(m_controlsBar, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right),
        LayoutConstraint::make(m_controlsBar, LayoutAttribute::Bottom, LayoutRelation::Equal, root, LayoutAttribute::Bottom),
        m_barHeightConstraintHolder,
    });

    setBarTrashButton(pageActionButton("icon-trash", "cDelete"));
    setBarRotateLeftButton(pageActionButton("icon-rotate-left", "cScanRotateLeftShort"));
    setBarRotateRightButton(pageActionButton("icon-rotate-right", "cScanRotateRightShort"));
    setBarCropButton(pageActionButton("icon-crop", "cScanCropShort"));
    setBarRearrangeButton(pageActionButton("icon-rearrange", "cScanRearrangeShort"));
    setAddPageButton(pageActionButton("icon-add-page-normal", "cScanAddPageShort"));
    auto applyToAll = platform::Button::withType(platform::ButtonType::Custom);
    applyToAll->setTitle(platform::localized("cApplyToAll"), platform::ControlStateNormal);
    // Starts transparent because it is laid over the whole row that the page action buttons
    // occupy.
    applyToAll->setAlpha(0);
    setApplyToAllButton(applyToAll);
    // The getters are read here, so the setters above must have run. The apply-to-all button goes
    // in last and so lies above the others.
    for (const auto& button : { barTrashButton(), barRotateLeftButton(), barRotateRightButton(), barCropButton(), barRearrangeButton(),
             addPageButton(), applyToAll })
        m_controlsBar->addSubview(button);
    // The rearrange button gives way to the add-page button when that is
    // offered; the screen sets this constraint's priority.
    auto width = LayoutConstraint::make(barRearrangeButton(), LayoutAttribute::Width, LayoutRelation::Equal, kPageActionButtonWidth);
    width->setPriority(850);
    setRearrangeButtonWidthConstraint(width);
    // Comes after the setters, once the buttons to connect exist.
    connectPageActionButtons();
}

void MPiPhoneScanPreviewController::viewDidLoad()
{
    MPScanPreviewController::viewDidLoad();
    // Needs the container made in loadView.
    embedPageCollectionIn(m_scrollView);
    if (auto add = addPageButton())
        scan_preview_variants_detail::addShadowToAddPageButton(*add);
    if (auto image = m_backgroundView->image())
        m_backgroundView->setImage(image->resizable({ 1, 0, 1, 0 }, platform::ImageResizingMode::Stretch));
}

void MPiPhoneScanPreviewController::viewDidLayoutSubviews()
{
    MPScanPreviewController::viewDidLayoutSubviews();
    const platform::Rect bar = m_controlsBar->bounds();
    // Uses the constant and not the bar's current height, so the buttons are not squashed while
    // the bar is folded or being animated.
    const platform::Rect row { 0, 0, bar.size.width, kControlsBarHeight };
    // Done on each layout pass, so a button that was hidden or shown since the last one changes
    // the spacing only when the view is laid out again.
    scan_preview_variants_detail::distribute(
        { addPageButton(), barRearrangeButton(), barCropButton(), barRotateLeftButton(), barRotateRightButton(), barTrashButton() }, row);
    if (auto applyToAll = applyToAllButton())
        applyToAll->setFrame(row);
}

std::vector<platform::BarButtonItemRef> MPiPhoneScanPreviewController::makeRightBarButtonItems()
{
    // Browsing offers Save, and every other mode offers Done. Both branches are cast to View to
    // give the conditional a single type.
    std::shared_ptr<platform::View> button = currentMode() != MPScanPreviewModeBrowsing ? std::shared_ptr<platform::View>(barDoneButton())
                                                                                       : std::shared_ptr<platform::View>(barSaveButton());
    return { std::make_shared<platform::BarButtonItem>(button) };
}

void MPiPhoneScanPreviewController::presentTrashActionController()
{
    if (auto sheet = trashActionController())
        sheet->presentFromRect({}, m_controlsBar, true);
}

void MPiPhoneScanPreviewController::updateRearrangeButtonAvailability()
{
    // Disabled rather than hidden with fewer than two pages, so it keeps its place in the row and
    // the other buttons do not shift. The tablet hides its button instead.
    if (auto button = barRearrangeButton())
        button->setEnabled(scanPages().size() > 1);
}

void MPiPhoneScanPreviewController::toggleCropMode()
{
    // The base call comes first, as the mode read below must be the one after the toggle.
    MPScanPreviewController::toggleCropMode();
    auto height = barHeightConstraint();
    if (!height)
        return;
    auto applyToAll = applyToAllButton();
    // The bar folds only in crop mode and only when it has no apply-to-all button to show. If that
    // button is visible, the bar keeps its height for it; on leaving crop mode the height returns
    // to kControlsBarHeight.
    const bool collapse = currentMode() == MPScanPreviewModeCropping && (!applyToAll || applyToAll->isHidden());
    auto root = view();
    platform::View::animate(kControlsBarAnimationDuration, [height, collapse, root] {
        height->setConstant(collapse ? 0 : kControlsBarHeight);
        // Laying out inside the animation block is what makes the change gradual; otherwise the
        // new height would take effect in one jump at the next layout pass.
        root->layoutIfNeeded();
    });
}

// ---- Tablet ----

void MPiPadScanPreviewController::loadView()
{
    // The root view is made here without calling the base loadView, and must be set before
    // setupAddPageButton, which adds its button to it.
    setView(platform::makeView<platform::View>(platform::Screen::main().bounds()));
    view()->setBackgroundColor(platform::Color::white(0.96));
    setupAddPageButton();
    // Makes the container and the Save button that makeRightBarButtonItems and setupSaveButton use
    // without a null check, so it must run before either.
    loadNavigationBarButtons();
}

// The interface "IPadNavigationBarScanByCameraView": Save and the page
// action buttons in one container for the right of the navigation bar.
void MPiPadScanPreviewController::loadNavigationBarButtons()
{
    using namespace scan_preview_variants_detail;
    // Room for six button widths plus 70: 6 * 52 + 70 = 382. Five buttons go in, and Save takes
    // what is left.
    m_rightButtonContainerView = platform::makeView<platform::View>(platform::Rect { 0, 0, 6 * kPageActionButtonWidth + 70, 44 });
    m_saveButton = platform::Button::withType(platform::ButtonType::Custom);
    setBarTrashButton(pageActionButton("icon-trash", "cDelete"));
    setBarRotateLeftButton(pageActionButton("icon-rotate-left", "cScanRotateLeftShort"));
    setBarRotateRightButton(pageActionButton("icon-rotate-right", "cScanRotateRightShort"));
    setBarCropButton(pageActionButton("icon-crop", "cScanCropShort"));
    setBarRearrangeButton(pageActionButton("icon-rearrange", "cScanRearrangeShort"));
    double x = 0;
    for (const auto& button : { barRearrangeButton(), barCropButton(), barRotateLeftButton(), barRotateRightButton(), barTrashButton() }) {
        button->setFrame({ x, 0, kPageActionButtonWidth, 44 });
        m_rightButtonContainerView->addSubview(button);
        x += kPageActionButtonWidth;
    }
    // After five buttons x is 260, so Save starts at 270, past a gap of 10, and is 382 - 260 - 10
    // = 112 wide, which ends it at the container's right edge.
    m_saveButton->setFrame({ x + 10, 0, m_rightButtonContainerView->bounds().size.width - x - 10, 44 });
    m_rightButtonContainerView->addSubview(m_saveButton);
    // The controller holds the Save button and the button holds its action, so a strong reference
    // here would keep both alive for good.
    std::weak_ptr<MPiPadScanPreviewController> weak = std::static_pointer_cast<MPiPadScanPreviewController>(selfRef());
    m_saveButton->addAction(
        [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->onSaveTapped();
        },
        platform::ControlEventTouchUpInside);
    connectPageActionButtons();
}

void MPiPadScanPreviewController::setupAddPageButton()
{
    auto button = platform::Button::withType(platform::ButtonType::Custom);
    setAddPageButton(button);
    button->setImage(platform::Image::named("icon-add-page-normal"), platform::ControlStateNormal);
    button->setImage(platform::Image::named("icon-add-page-pressed"), platform::ControlStateHighlighted);
    if (!button->imageForState(platform::ControlStateNormal)) {
        // A custom button's titles are white: on the preview's light grey
        // the stand-in title takes the tint, as the page buttons' do.
        button->setTitle(platform::localized("cScanAddPageShort"), platform::ControlStateNormal);
        button->setTitleColor(platform::Color::systemBlue(), platform::ControlStateNormal);
        button->setTitleColor(platform::Color::systemBlue().withAlpha(0.4), platform::ControlStateHighlighted);
    }
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto root = view();
    root->addSubview(button);
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    // The offset from the right edge is worked out once, from the screen width at load. A width of
    // 1024 gives 40 - 128 = -88, which puts the button's right edge 88 points inside the root's.
    // The other constraint lifts it 15 points above the centre.
    const double width = platform::Screen::main().bounds().size.width;
    LayoutConstraint::activate({
        LayoutConstraint::make(button, LayoutAttribute::CenterY, LayoutRelation::Equal, root, LayoutAttribute::CenterY, 1, -15),
        LayoutConstraint::make(button, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, 40 - width / 8),
    });
    root->bringSubviewToFront(button.get());
    scan_preview_variants_detail::addShadowToAddPageButton(*button);
}

void MPiPadScanPreviewController::viewDidLoad()
{
    MPScanPreviewController::viewDidLoad();
    embedPageCollectionIn(view());
    // The collection is embedded straight into the root view, which already holds the add-page
    // button. Sending it to the back, possible only once it is embedded, keeps that button visible
    // and within reach of touches.
    view()->sendSubviewToBack(scannedCollectionController()->viewController()->view().get());
}

void MPiPadScanPreviewController::viewDidAppear(bool animated)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // The flag is set only when the coachmark can be shown, so an appearance without one does not
    // use up the single automatic showing. Later showings come from the title view through
    // onShowCoachmark.
    if (!defaults->boolForKey(kCoachmarkWasShownKey) && showsCoachmark()) {
        defaults->setBool(true, kCoachmarkWasShownKey);
        (void)defaults->synchronize(); // best effort: written again at exit
        showCoachmark();
    }
    MPScanPreviewController::viewDidAppear(animated);
}

const std::shared_ptr<MPNavigationTitleView>& MPiPadScanPreviewController::titleView()
{
    // Made on first use with the title of that moment and then kept, which is why setTitle has to
    // drop it to show another title.
    if (!m_titleView)
        m_titleView = MPNavigationTitleView::create(title(), selfRef(), [](platform::Object& target, MPNavigationTitleView&) {
            static_cast<MPiPadScanPreviewController&>(target).onShowCoachmark();
        });
    return m_titleView;
}

void MPiPadScanPreviewController::addNavigationBarItems()
{
    MPScanPreviewController::addNavigationBarItems();
    navigationItem().setTitleView(titleView());
}

void MPiPadScanPreviewController::setTitle(const std::string& title)
{
    // The order matters: the base stores the title first, since the new title view reads it
    // through title(). The old view is then dropped, a new one is made and installed, and its
    // coachmark state is set again because it does not carry over.
    MPScanPreviewController::setTitle(title);
    m_titleView.reset();
    navigationItem().setTitleView(titleView());
    updateCoachmarkAvailability();
}

std::shared_ptr<platform::Button> MPiPadScanPreviewController::applyToAllButton()
{
    // Creates the button on the first call and stores it through the setter, so later calls return
    // the same one and its action is added only once.
    if (auto existing = MPScanPreviewController::applyToAllButton())
        return existing;
    auto button = platform::Button::withType(platform::ButtonType::Custom);
    // Weak for the same reason as the Save button's action: the controller keeps this button.
    std::weak_ptr<MPiPadScanPreviewController> weak = std::static_pointer_cast<MPiPadScanPreviewController>(selfRef());
    button->addAction(
        [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->onApplyToAllButton();
        },
        platform::ControlEventTouchUpInside);
    button->setTitle(platform::localized("cApplyToAll"), platform::ControlStateNormal);
    button->titleLabel().setFont(scan_preview_variants_detail::variantThemeBuilder()->lightCustomFontWithSize(18));
    setApplyToAllButton(button);
    return button;
}

void MPiPadScanPreviewController::setupSaveButton()
{
    m_saveButton->setTitle(platform::localized("cSave"), platform::ControlStateNormal);
    scan_preview_variants_detail::variantThemeBuilder()->setupTitleColorType(scan_preview_variants_detail::kSaveColorType, *m_saveButton);
}

std::vector<platform::BarButtonItemRef> MPiPadScanPreviewController::makeRightBarButtonItems()
{
    switch (currentMode()) {
    case MPScanPreviewModeBrowsing:
        // Save gets its title and colour each time the browsing items are made;
        // loadNavigationBarButtons creates it without either.
        setupSaveButton();
        return { std::make_shared<platform::BarButtonItem>(m_rightButtonContainerView) };
    case MPScanPreviewModeRearranging:
        return { std::make_shared<platform::BarButtonItem>(std::shared_ptr<platform::View>(barDoneButton())) };
    // Cropping and any mode not named above: Done, together with the apply-to-all button in a
    // container of its own.
    default: {
        auto button = applyToAllButton();
        const float huge = std::numeric_limits<float>::max();
        // The huge limits leave the button free to report the height its content needs, which
        // becomes the container's height.
        const double height = button->systemLayoutSizeFitting({ huge, huge }).height;
        auto container = platform::makeView<platform::View>(platform::Rect { 0, 0, kApplyToAllContainerWidth, height });
        // The same button is reused on each call, so it may still sit in the container of an
        // earlier one; it is taken out before going into the new one.
        button->removeFromSuperview();
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(button);
        using platform::LayoutAttribute;
        using platform::LayoutConstraint;
        using platform::LayoutRelation;
        // No left edge is pinned: the button takes the width of its title and stays 20 points in
        // from the container's right edge, whatever the length of the translation.
        LayoutConstraint::activate({
            LayoutConstraint::make(button, LayoutAttribute::Top, LayoutRelation::Equal, container, LayoutAttribute::Top),
            LayoutConstraint::make(button, LayoutAttribute::Bottom, LayoutRelation::Equal, container, LayoutAttribute::Bottom),
            LayoutConstraint::make(button, LayoutAttribute::Right, LayoutRelation::Equal, container, LayoutAttribute::Right, 1, -20),
        });
        return { std::make_shared<platform::BarButtonItem>(std::shared_ptr<platform::View>(barDoneButton())),
            std::make_shared<platform::BarButtonItem>(container) };
    }
    }
}

void MPiPadScanPreviewController::presentTrashActionController()
{
    // The button's frame is in the coordinates of the container it was added to, so the container
    // has to be the view passed with it.
    if (auto sheet = trashActionController())
        sheet->presentFromRect(barTrashButton()->frame(), m_rightButtonContainerView, false);
}

void MPiPadScanPreviewController::updateRearrangeButtonAvailability()
{
    // With fewer than two pages there is nothing to rearrange. Hiding the button also changes
    // which coachmark coachmarkName picks.
    if (auto button = barRearrangeButton())
        button->setHidden(scanPages().size() < 2);
}

void MPiPadScanPreviewController::updateCoachmarkAvailability()
{
    // The double negative reads as: the coachmark is offered only if showsCoachmark() allows it
    // and the mode is neither rearranging nor cropping.
    titleView()->setHidesCoachmark(!(showsCoachmark() && currentMode() != MPScanPreviewModeRearranging
        && currentMode() != MPScanPreviewModeCropping));
}

unsigned MPiPadScanPreviewController::supportedInterfaceOrientations() const
{
    // Landscape both ways and no portrait. Turning from one to the other leaves the screen width
    // the same, so the add-page button's offset, worked out once at load, still fits.
    return platform::maskFor(platform::InterfaceOrientation::LandscapeLeft) | platform::maskFor(platform::InterfaceOrientation::LandscapeRight);
}

void MPiPadScanPreviewController::onShowCoachmark()
{
    showCoachmark();
}

void MPiPadScanPreviewController::showCoachmark()
{
    if (auto manager = MPCoachmarkManager::coachmarkManager())
        manager->showCoachmark(coachmarkName(), true);
}

// Picks the picture that matches the buttons on screen: 1 with back and rearrange, 2 with
// rearrange only, 3 with back only, 4 with neither. With a single page rearrange is hidden, so the
// result is 3 or 4.
std::string MPiPadScanPreviewController::coachmarkName()
{
    auto back = backButton();
    // A button faded to an alpha of 0.1 or less counts as absent, even if it is not marked hidden.
    const bool backShown = back && back->alpha() > 0.1 && !back->isHidden();
    auto rearrange = barRearrangeButton();
    // The width test also rules out a rearrange button squeezed to nothing, which is neither
    // hidden nor transparent.
    const bool rearrangeShown = rearrange && rearrange->alpha() > 0.1 && !rearrange->isHidden() && rearrange->frame().size.width > 1;
    if (backShown)
        return rearrangeShown ? "Capture_Preview_1~ipad" : "Capture_Preview_3~ipad";
    return rearrangeShown ? "Capture_Preview_2~ipad" : "Capture_Preview_4~ipad";
}
