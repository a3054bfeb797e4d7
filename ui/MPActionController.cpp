/*
 * Builds an action sheet on top of the hint controller: a content controller owns and stacks the
 * buttons, and the sheet measures it, presents it and reports the choice. Buttons have to be added
 * before presenting, because the size is worked out in presentFromRect and the frames are set when
 * the content's view loads. A tap goes from the button to the content controller, which turns it
 * into an index, then to the sheet, which starts closing and tells its own delegate. Tablets get a
 * popover, phones a sheet.
 */
#include "ui/MPActionController.h"

#include <cstdio>

#include <algorithm>
#include <limits>

#include "core/system/UIDevice+MPExtension.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPContentActionViewController);
PLATFORM_DEFINE_CLASS(MPActionControllerBackgroundView);
PLATFORM_DEFINE_CLASS(MPActionController);

namespace action_sheet_detail {

bool pad() { return UIDevice_MPExtension::iPadInterface(); }

// Null when there is no manager. Callers check for that and then keep the platform's font and skip
// the builder's setup.
std::shared_ptr<MPUIScreenBuilding> builder()
{
    auto manager = MPUIManaging::sharedManager();
    return manager ? manager->defaultUIBuilder() : nullptr;
}

// Used for measuring and for placing alike; contentSizeWithSize and viewDidLoad must agree on it,
// or the buttons would not fit the sheet.
constexpr double kButtonHeight = 44;

} // namespace action_sheet_detail

std::shared_ptr<MPContentActionViewController> MPContentActionViewController::create(const std::optional<std::string>& title,
    const std::optional<std::string>& cancelButtonTitle)
{
    // The buttons' actions take a weak reference to this controller, so it has to be owned by a
    // shared pointer before a button is made.
    auto controller = std::make_shared<MPContentActionViewController>();
    controller->setTitle(title.value_or(""));
    // A missing or empty cancel title means no cancel button. The style passed here just picks the
    // pictures: no tag is set and the button stays out of m_buttons, so it shifts no index and is
    // not counted as destructive.
    if (cancelButtonTitle && !cancelButtonTitle->empty())
        controller->m_cancelButton = controller->buttonWithTitle(*cancelButtonTitle,
            action_sheet_detail::pad() ? MPActionButtonStyleDestructive : MPActionButtonStyleCancel);
    return controller;
}

// Makes the label on first use and keeps it. It is null while the title is empty, and callers use
// that as the test for having a title. The text is taken when the label is made.
std::shared_ptr<platform::Label> MPContentActionViewController::titleLabel()
{
    if (!m_titleLabel && !title().empty()) {
        m_titleLabel = platform::makeView<platform::Label>();
        m_titleLabel->setText(title());
        m_titleLabel->setTextColor(platform::Color::gray());
        m_titleLabel->setTextAlignment(platform::TextAlignment::Center);
        if (auto b = action_sheet_detail::builder())
            m_titleLabel->setFont(b->lightCustomFontWithSize(13.0));
        // Zero lifts the limit on lines, so a long title wraps and can be measured at its full
        // height.
        m_titleLabel->setNumberOfLines(0);
        m_titleLabel->setBackgroundColor(platform::Color::clear());
        m_titleLabel->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    }
    return m_titleLabel;
}

// Gives the index the button went to, or -1 for the cancel style, as a cancel button can be made
// only in create(). An index can shift later: "Copy" in the default style gets 0, then a
// destructive "Delete" takes 0 and "Copy" moves to 1.
long MPContentActionViewController::addButtonWithTitle(const std::string& title, int style)
{
    if (style == MPActionButtonStyleCancel)
        return -1;
    auto button = buttonWithTitle(title, style);
    if (!button)
        return -1;
    // The tag is where a button's style is kept; finding the place for the next destructive button
    // and buttonStyleAtIndex both rely on it.
    button->setTag(style);
    const std::size_t index = style == MPActionButtonStyleDestructive ? indexForNewDestructiveButton() : m_buttons.size();
    m_buttons.insert(m_buttons.begin() + static_cast<long>(index), button);
    return static_cast<long>(index);
}

// Counting is enough, since destructive buttons stand together at the front: with two of them in
// place the next goes to index 2, after them and before the first default one.
std::size_t MPContentActionViewController::indexForNewDestructiveButton() const
{
    return static_cast<std::size_t>(std::count_if(m_buttons.begin(), m_buttons.end(),
        [](const auto& b) { return b->tag() == MPActionButtonStyleDestructive; }));
}

// Covers the added buttons only; the cancel button is not in this list, so its title can't be had
// here.
std::optional<std::string> MPContentActionViewController::buttonTitleAtIndex(long index) const
{
    if (index < 0 || index >= static_cast<long>(m_buttons.size()))
        return std::nullopt;
    return m_buttons[static_cast<std::size_t>(index)]->currentTitle();
}

int MPContentActionViewController::buttonStyleAtIndex(long index) const
{
    // No button in the list has the cancel style, because addButtonWithTitle refuses it, so this
    // answer also means that there is no such button.
    if (index < 0 || index >= static_cast<long>(m_buttons.size()))
        return MPActionButtonStyleCancel;
    return m_buttons[static_cast<std::size_t>(index)]->tag();
}

std::shared_ptr<platform::Image> MPContentActionViewController::imageNamed(const std::string& name)
{
    auto image = platform::Image::named(name);
    if (!image)
        return nullptr;
    // The caps are the edges that keep their size while the middle stretches, so that corners stay
    // sharp at any button width.
    const platform::EdgeInsets caps = action_sheet_detail::pad() ? platform::EdgeInsets { 5, 7, 5, 7 } : platform::EdgeInsets { 3, 3, 3, 3 };
    return image->resizable(caps, platform::ImageResizingMode::Stretch);
}

std::shared_ptr<platform::Button> MPContentActionViewController::buttonWithTitle(const std::string& title, int style)
{
    auto button = platform::Button::withType(platform::ButtonType::Custom);
    button->setTitle(title, platform::ControlStateNormal);
    auto b = action_sheet_detail::builder();
    if (b)
        button->titleLabel().setFont(b->regularCustomFontWithSize(18.0));
    // Styles other than destructive and default, cancel among them, fall through to the standard
    // pictures.
    const char* normal = style == MPActionButtonStyleDestructive ? "Btn_L_Caution_Nrml"
        : style == MPActionButtonStyleDefault                     ? "Btn_L_Action_Nrml"
                                                                  : "Btn_L_Standart_Nrml";
    const char* pressed = style == MPActionButtonStyleDestructive ? "Btn_L_Caution_Prsd"
        : style == MPActionButtonStyleDefault                      ? "Btn_L_Action_Prsd"
                                                                   : "Btn_L_Standart_Prsd";
    button->setBackgroundImage(imageNamed(normal), platform::ControlStateNormal);
    button->setBackgroundImage(imageNamed(pressed), platform::ControlStateHighlighted);
    // The controller owns the button and the button owns this action, so a strong pointer would
    // close a ring and neither would be freed. If the controller is gone, a tap does nothing.
    std::weak_ptr<platform::ViewController> weak = selfRef();
    button->addAction(
        [weak](platform::Control& sender) {
            if (auto self = std::static_pointer_cast<MPContentActionViewController>(weak.lock()))
                self->doButtonTap(static_cast<platform::Button&>(sender));
        },
        platform::ControlEventTouchUpInside);
    button->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleTopMargin);
    // Called last, so what the builder sets wins over the settings above.
    if (b)
        b->setupButton(*button);
    return button;
}

void MPContentActionViewController::doButtonTap(platform::Button& button)
{
    auto d = delegate();
    if (!d)
        return;
    // The index is looked up at the tap and not stored in the action, because a destructive button
    // added later moves the others.
    auto found = std::find_if(m_buttons.begin(), m_buttons.end(), [&](const auto& b) { return b.get() == &button; });
    long index = found != m_buttons.end() ? static_cast<long>(found - m_buttons.begin())
        : (&button == m_cancelButton.get()) ? cancelButtonIndex()
                                             : std::numeric_limits<long>::max(); // the platform's not-found
    d->contentActionControllerDidTapAtIndex(*this, index);
}

double MPContentActionViewController::spacing() { return action_sheet_detail::pad() ? 5.0 : 15.0; }

// Gives the height that title, buttons and gaps need at this width; the height passed in is not
// used.
platform::Size MPContentActionViewController::contentSizeWithSize(platform::Size size)
{
    const double w = size.width;
    double t = 0;
    if (auto label = titleLabel())
        t = label->textRectForBounds({ 0, 0, w, std::numeric_limits<float>::max() }, 0).size.height;
    // Stacked items have one gap fewer than their number, and a title counts as three, which adds
    // two gaps around its text. A title, two buttons and a cancel button give 3 + 2 + 1 - 1 = 5
    // gaps, on the phone 75, and with 132 for the buttons 207 plus the text.
    const long gaps = (titleLabel() ? 3 : 0) + static_cast<long>(m_buttons.size()) + (m_cancelButton ? 1 : 0) - 1;
    const double height = t + action_sheet_detail::kButtonHeight * static_cast<double>(m_buttons.size())
        + (m_cancelButton ? action_sheet_detail::kButtonHeight : 0) + spacing() * static_cast<double>(gaps);
    return { w, height };
}

// Stacks from the bottom edge upwards: cancel lowest, then the buttons in index order, so index 0
// lies nearest to cancel and the title takes what is left on top. Frames come from the bounds at
// this moment; after that the autoresizing masks keep the buttons at the bottom.
void MPContentActionViewController::viewDidLoad()
{
    auto root = view();
    const auto bounds = root->bounds();
    const double w = bounds.size.width;
    double bottom = bounds.size.height; // the top edge of the lowest item so far
    bool any = false;
    auto place = [&](const std::shared_ptr<platform::Button>& button) {
        // The first item sits on the bottom edge and later ones leave a gap. In a phone view 200
        // tall the first is at 156, the second at 156 - 15 - 44 = 97.
        const double y = any ? bottom - spacing() - action_sheet_detail::kButtonHeight : bottom - action_sheet_detail::kButtonHeight;
        button->setFrame({ 0, y, w, action_sheet_detail::kButtonHeight });
        root->addSubview(button);
        bottom = y;
        any = true;
    };
    if (m_cancelButton)
        place(m_cancelButton);
    for (const auto& button : m_buttons)
        place(button);
    if (auto label = titleLabel()) {
        const double end = any ? bottom - spacing() : bounds.size.height;
        // If the buttons fill the view there is no room left, and max keeps the label's height
        // from going below zero.
        label->setFrame({ 0, 0, w, std::max(0.0, end) });
        root->addSubview(label);
    }
    ViewController::viewDidLoad();
}

std::shared_ptr<MPActionControllerBackgroundView> MPActionControllerBackgroundView::create(platform::Rect frame)
{
    auto view = platform::makeView<MPActionControllerBackgroundView>(frame);
    view->setup(action_sheet_detail::pad() ? 0 : 1);
    return view;
}

// Both arrow sizes are zero on the phone, where the sheet points at nothing and needs no room for
// an arrow.
double MPActionControllerBackgroundView::arrowBase() const { return action_sheet_detail::pad() ? 27.0 : 0; }
double MPActionControllerBackgroundView::arrowHeight() const { return action_sheet_detail::pad() ? 12.0 : 0; }

platform::EdgeInsets MPActionControllerBackgroundView::contentViewInsets() const
{
    return action_sheet_detail::pad() ? platform::EdgeInsets { 5, 5, 7, 5 } : platform::EdgeInsets { 15, 15, 15, 15 };
}

// The sheet is at once the hint being shown and the delegate of its content. The content is also
// kept under its own type, as presentFromRect needs its measuring method. The background is set
// after setupHint, so this one is in place at the end.
std::shared_ptr<MPActionController> MPActionController::create(const std::optional<std::string>& title,
    const std::optional<std::string>& cancelButtonTitle)
{
    auto content = MPContentActionViewController::create(title, cancelButtonTitle);
    auto controller = std::make_shared<MPActionController>();
    controller->setupHint(content, action_sheet_detail::pad() ? MPHintPresentationStylePopover : MPHintPresentationStyleSheet);
    controller->m_contentController = content;
    content->setDelegate(std::static_pointer_cast<MPContentActionViewControllerDelegate>(controller));
    controller->setBackgroundView(MPActionControllerBackgroundView::create());
    return controller;
}

void MPActionController::addActionButtonsWithTitles(const std::vector<std::string>& titles)
{
    // The indexes can be dropped: default buttons go to the end, so they follow the order of the
    // titles.
    for (const auto& title : titles)
        (void)addButtonWithTitle(title, MPActionButtonStyleDefault);
}

void MPActionController::presentFromRect(const platform::Rect& rect, const std::shared_ptr<platform::View>& view, bool animated)
{
    const double width = action_sheet_detail::pad() ? 297.0 : platform::Screen::main().bounds().size.width - 30.0;
    // Has to come before the presentation, which places the sheet by this size. On a phone 320
    // wide the content gets 290, the screen less the background's 15 on each side.
    setHintContentSize(m_contentController->contentSizeWithSize({ width, std::numeric_limits<float>::max() }));
    // The class name is needed here: a plain call would reach the override below, which prints a
    // message and shows nothing.
    MPHintController::presentHintFromRect(rect, view, animated);
}

// Closes the inherited way in, which would present the sheet without measuring its buttons first.
void MPActionController::presentHintFromRect(const platform::Rect&, const std::shared_ptr<platform::View>&, bool)
{
    std::fprintf(stderr, "MPActionController: presentHintFromRect is not available on an action sheet; "
                         "present it with presentFromRect\n");
}

// On the tablet such a tap counts as cancelling, even if there is no cancel button; on the phone
// it is ignored and the sheet stays.
void MPActionController::handleTap()
{
    if (action_sheet_detail::pad())
        notifyDelegateTapAtIndex(cancelButtonIndex());
}

void MPActionController::contentActionControllerDidTapAtIndex(MPContentActionViewController&, long index)
{
    notifyDelegateTapAtIndex(index);
}

// Button taps and tablet cancelling both end here. Closing starts before the delegate is told, so
// the delegate is called for a sheet already on its way out. The index may be a button's, the
// cancel index or the not-found value, and the sheet closes in each case, with or without a
// delegate.
void MPActionController::notifyDelegateTapAtIndex(long index)
{
    dismissAnimated(true);
    if (auto d = delegate())
        d->actionControllerClickedButtonAtIndex(*this, index);
}

unsigned MPActionController::supportedInterfaceOrientations() const
{
    return action_sheet_detail::pad() ? platform::OrientationMaskLandscape : platform::OrientationMaskAll;
}
