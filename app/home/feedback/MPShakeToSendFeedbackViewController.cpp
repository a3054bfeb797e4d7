/*
 * Builds the prompt's views in code, moves them in and out of a window and reports the chosen
 * button to the completion. No other controller presents the prompt: showAnimated() adds its view
 * straight to a window, so showing and hiding each have to begin and end the appearance transition
 * themselves, and hasModalActivity() looks at the view's window to tell whether the prompt is up.
 * The buttons only report a choice and leave hiding to the completion. An interruption runs the
 * other way round, hiding first and reporting Cancel afterwards.
 */
#include "app/home/feedback/MPShakeToSendFeedbackViewController.h"

#include "app/analytics/MPGANEnvironment.h"
#include "app/analytics/MPGANVocabulary.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "ui/UIApplication+Additions.h"

PLATFORM_DEFINE_CLASS(MPShakeToSendFeedbackViewController);

namespace shake_prompt_detail {

// The slide and the fade share this duration in both directions; a call with animated false uses 0
// instead.
inline constexpr double kDuration = 0.3;
// Added to the y of the panel's centre. In a view 568 high the centre starts at 284 - 300 = -16
// and ends at 284. The lower edge of the 250 high panel then starts at 109, still inside the view,
// so it is the alpha of 0 that keeps the panel from being seen at the start.
inline constexpr double kHiddenOffset = -300;
inline constexpr double kPanelWidth = 280;
// The fixed frames in loadView() depend on this height: the cancel button ends at 212 + 28 = 240,
// which leaves 10 below it. Moving or enlarging a row means changing this too.
inline constexpr double kPanelHeight = 250;

std::string text(const char* key)
{
    return platform::Bundle::mainBundle()->localizedString(key, "");
}

// "%@" of a format filled with one value.
std::string filled(std::string format, const std::string& value)
{
    // Only the first "%@" is replaced, so "My %@" with "iPad" gives "My iPad". A format without
    // the mark comes back unchanged, so a translation may leave the value out.
    auto at = format.find("%@");
    return at == std::string::npos ? format : format.replace(at, 2, value);
}

std::shared_ptr<platform::Label> label(double size, int lines)
{
    auto made = platform::makeView<platform::Label>();
    made->setFont(platform::Font::systemFont(size));
    made->setTextAlignment(platform::TextAlignment::Center);
    made->setNumberOfLines(lines);
    return made;
}

} // namespace shake_prompt_detail

MPShakeToSendFeedbackViewController::~MPShakeToSendFeedbackViewController()
{
    // The task manager was given a raw pointer to this object, so the entry has to be gone before
    // the object is. The flag is set only where viewDidLoad() found a manager, so a prompt whose
    // view never loaded has nothing to remove.
    if (m_registered) {
        if (auto manager = MPModalActivityTaskManaging::defaultManager())
            manager->removeModalActivityTask(this);
    }
}

void MPShakeToSendFeedbackViewController::loadView()
{
    using shake_prompt_detail::label;
    // The screen size is only a first value; showAnimated() sets the frame to the bounds of the
    // window it picks.
    auto root = platform::makeView<platform::View>(platform::Screen::main().bounds());
    // Black at 0.4 alpha dims the screen behind the panel without hiding it.
    root->setBackgroundColor(platform::Color(0, 0, 0, 0.4));
    holderView = platform::makeView<platform::View>(platform::Rect { 0, 0, shake_prompt_detail::kPanelWidth, shake_prompt_detail::kPanelHeight });
    holderView->setBackgroundColor(platform::Color::whiteColor());
    root->addSubview(holderView);
    titleLabel = label(19, 1);
    titleLabel->setFrame({ 10, 16, shake_prompt_detail::kPanelWidth - 20, 26 });
    descriptionLabel = label(15, 3);
    descriptionLabel->setFrame({ 16, 50, shake_prompt_detail::kPanelWidth - 32, 60 });
    tipLabel = label(13, 3);
    tipLabel->setTextColor(platform::Color::darkGray());
    tipLabel->setFrame({ 16, 116, shake_prompt_detail::kPanelWidth - 32, 52 });
    for (const auto& view : { titleLabel, descriptionLabel, tipLabel })
        holderView->addSubview(view);
    sendFeedbackButton = platform::Button::withType(platform::ButtonType::System);
    sendFeedbackButton->setFrame({ 16, 180, shake_prompt_detail::kPanelWidth - 32, 28 });
    cancelButton = platform::Button::withType(platform::ButtonType::System);
    cancelButton->setFrame({ 16, 212, shake_prompt_detail::kPanelWidth - 32, 28 });
    holderView->addSubview(sendFeedbackButton);
    holderView->addSubview(cancelButton);
    setView(root);
}

void MPShakeToSendFeedbackViewController::viewDidLoad()
{
    if (auto manager = MPModalActivityTaskManaging::defaultManager()) {
        manager->addModalActivityTask(this);
        m_registered = true;
    }
    titleLabel->setText(shake_prompt_detail::text("cShakeToSendFeedback"));
    descriptionLabel->setText(shake_prompt_detail::filled(shake_prompt_detail::text("cYouShookYour%@"),
        platform::Device::currentDevice()->localizedModel()));
    tipLabel->setText(shake_prompt_detail::text("cShakeTip"));
    auto background = platform::Image::named("notification-button");
    for (const auto& button : { sendFeedbackButton, cancelButton }) {
        // Without the image the buttons still get their titles and actions below.
        if (background)
            button->setBackgroundImage(background->resizable({ 2, 0, 2, 0 }), platform::ControlStateNormal);
    }
    cancelButton->setTitle(shake_prompt_detail::text("cCancel"), platform::ControlStateNormal);
    sendFeedbackButton->setTitle(shake_prompt_detail::text("cSendFeedback"), platform::ControlStateNormal);
    // The controller owns the buttons and the buttons keep these actions, so capturing a strong
    // pointer would make a cycle and the destructor would never run. The pointer is to the base
    // Object, hence the casts after locking.
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    sendFeedbackButton->addAction(
        [weakSelf](platform::Control&) {
            if (auto self = std::static_pointer_cast<MPShakeToSendFeedbackViewController>(weakSelf.lock()))
                self->sendFeedback();
        },
        platform::ControlEventTouchUpInside, "sendFeedback");
    cancelButton->addAction(
        [weakSelf](platform::Control&) {
            if (auto self = std::static_pointer_cast<MPShakeToSendFeedbackViewController>(weakSelf.lock()))
                self->cancel();
        },
        platform::ControlEventTouchUpInside, "cancel");
    holderView->setCornerRadius(6);
    ViewController::viewDidLoad();
}

void MPShakeToSendFeedbackViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    MPGANEnvironment::environment().trackScreenView(std::string(MPGANVocabularyText(MPGANText::ScreenShakeToSendFeedback)));
}

unsigned MPShakeToSendFeedbackViewController::supportedInterfaceOrientations() const
{
    using platform::InterfaceOrientation;
    // On a pad the prompt supports the two landscape directions only, elsewhere upright portrait
    // only.
    if (platform::isPadIdiom())
        return platform::maskFor(InterfaceOrientation::LandscapeLeft) | platform::maskFor(InterfaceOrientation::LandscapeRight);
    return platform::maskFor(InterfaceOrientation::Portrait);
}

// Works from the view's current bounds, so the frame has to be set before the call. Offset 0 puts
// the panel in the middle.
void MPShakeToSendFeedbackViewController::applyOffset(double offset)
{
    auto bounds = view()->bounds();
    holderView->setCenter({ bounds.width() / 2, bounds.height() / 2 + offset });
}

void MPShakeToSendFeedbackViewController::showAnimated(bool animated, std::function<void()> completion)
{
    // The window of the top controller comes first, so that the prompt covers the screen in use;
    // the key window is the fallback when that controller has no loaded view or its view is in no
    // window.
    auto top = UIApplication_Additions::topViewController();
    platform::View* window = top && top->viewIfLoaded() ? top->viewIfLoaded()->window() : nullptr;
    if (!window) {
        if (auto key = UIApplication_Additions::keyNormalWindow())
            window = key.get();
    }
    if (!window)
        return;
    auto prompt = view();
    prompt->setFrame(window->bounds());
    prompt->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    window->addSubview(prompt);
    beginAppearanceTransition(true, animated);
    // The starting position and alpha are set outside the animation block, so that the block has a
    // state to move away from.
    applyOffset(shake_prompt_detail::kHiddenOffset);
    prompt->setAlpha(0);
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    // The transition begun above is ended only after the animation. The caller's completion runs
    // even if the controller has gone by then.
    auto end = [weakSelf, completion = std::move(completion)](bool) {
        if (auto self = std::static_pointer_cast<MPShakeToSendFeedbackViewController>(weakSelf.lock()))
            self->endAppearanceTransition();
        if (completion)
            completion();
    };
    platform::View::animate(animated ? shake_prompt_detail::kDuration : 0,
        [weakSelf] {
            if (auto self = std::static_pointer_cast<MPShakeToSendFeedbackViewController>(weakSelf.lock())) {
                self->view()->setAlpha(1);
                self->applyOffset(0);
            }
        },
        end);
}

// Plays the entrance backwards and takes the view out of its window only when the animation is
// over. By the time the completion runs, hasModalActivity() is false, and MPShakeManager relies on
// that to tell an interrupted prompt from one it still has to hide.
void MPShakeToSendFeedbackViewController::hideAnimated(bool animated, std::function<void()> completion)
{
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    beginAppearanceTransition(false, animated);
    platform::View::animate(animated ? shake_prompt_detail::kDuration : 0,
        [weakSelf] {
            if (auto self = std::static_pointer_cast<MPShakeToSendFeedbackViewController>(weakSelf.lock())) {
                self->view()->setAlpha(0);
                self->applyOffset(shake_prompt_detail::kHiddenOffset);
            }
        },
        [weakSelf, completion = std::move(completion)](bool) {
            if (auto self = std::static_pointer_cast<MPShakeToSendFeedbackViewController>(weakSelf.lock())) {
                self->view()->removeFromSuperview();
                self->endAppearanceTransition();
            }
            if (completion)
                completion();
        });
}

void MPShakeToSendFeedbackViewController::finish(int choice)
{
    // Calling a copy keeps the function alive until it returns, even if the completion is replaced
    // or the prompt released meanwhile.
    if (auto completion = m_completion)
        completion(choice);
}

void MPShakeToSendFeedbackViewController::sendFeedback()
{
    MPGANEnvironment::environment().trackEvent(std::string(MPGANVocabularyText(MPGANText::ShakeSendFeedback)),
        std::string(MPGANVocabularyText(MPGANText::SendFeedback)), std::nullopt, 0);
    // The prompt is still on screen at this point; the completion decides when to hide it.
    finish(SendFeedback);
}

void MPShakeToSendFeedbackViewController::cancel()
{
    MPGANEnvironment::environment().trackEvent(std::string(MPGANVocabularyText(MPGANText::ShakeSendFeedback)),
        std::string(MPGANVocabularyText(MPGANText::Cancel)), std::nullopt, 0);
    finish(Cancel);
}

bool MPShakeToSendFeedbackViewController::hasModalActivity() const
{
    // Asking for viewIfLoaded() rather than view() keeps a mere question from building the whole
    // view.
    auto shown = viewIfLoaded();
    return shown && shown->window();
}

void MPShakeToSendFeedbackViewController::interruptModalActivity()
{
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    // With no animation the duration is 0. Calling finish() rather than cancel() is what leaves
    // out the event for the button.
    hideAnimated(false, [weakSelf] {
        if (auto self = std::static_pointer_cast<MPShakeToSendFeedbackViewController>(weakSelf.lock()))
            self->finish(Cancel);
    });
}
