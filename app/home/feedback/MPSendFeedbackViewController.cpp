/*
 * Shows a text field for feedback with Cancel and Send in the navigation bar. Text changes drive
 * the Send button and the placeholder together. Sending hands the text to the feedback sender,
 * hides the form, shows a confirmation for a while and then runs the completion; cancelling passes
 * the completion to the presenter instead. While loaded, the form is registered as a modal
 * activity task, which counts as active as long as there is text.
 */
#include "app/home/feedback/MPSendFeedbackViewController.h"

#include "app/analytics/MPGANVocabulary.h"
#include "core/system/NSLocale+Additions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Responder.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

PLATFORM_DEFINE_CLASS(MPSendFeedbackViewController);

namespace send_feedback_form_detail {

std::string text(const char* key)
{
    return platform::Bundle::mainBundle()->localizedString(key, "");
}

// The form's layout: the text on top, the description and privacy lines under it.
class FormView final : public platform::View {
public:
    std::shared_ptr<platform::TextView> text = platform::makeView<platform::TextView>();
    std::shared_ptr<platform::Label> description = platform::makeView<platform::Label>();
    std::shared_ptr<platform::Label> privacy = platform::makeView<platform::Label>();
    // Zero lines lets the description wrap over as many lines as its frame holds.
    FormView()
    {
        setBackgroundColor(platform::Color::white(0.95));
        text->setBackgroundColor(platform::Color::whiteColor());
        description->setNumberOfLines(0);
        description->setFont(platform::Font::systemFont(14));
        privacy->setFont(platform::Font::systemFont(14));
        privacy->setTextColor(platform::Color::fromRGB255(26, 150, 214));
        for (const auto& view : std::initializer_list<std::shared_ptr<platform::View>> { text, description, privacy })
            addSubview(view);
    }
    // Widths follow the view and heights are fixed. With a width of 320 the text is 300 wide and
    // spans 74 to 234, the description is 296 wide and spans 244 to 304, and the privacy line
    // spans 310 to 332.
    void layoutSubviews() override
    {
        View::layoutSubviews();
        auto area = bounds();
        double top = 74;
        text->setFrame({ 10, top, area.width() - 20, 160 });
        description->setFrame({ 12, top + 170, area.width() - 24, 60 });
        privacy->setFrame({ 12, top + 236, area.width() - 24, 22 });
    }
};

} // namespace send_feedback_form_detail

MPSendFeedbackViewController::~MPSendFeedbackViewController()
{
    // The task manager was given a plain pointer to this object, so it must be withdrawn before
    // the object goes. A form whose view never loaded was not registered and skips this.
    if (m_registered) {
        if (auto manager = MPModalActivityTaskManaging::defaultManager())
            manager->removeModalActivityTask(this);
    }
}

void MPSendFeedbackViewController::loadView()
{
    auto form = platform::makeView<send_feedback_form_detail::FormView>();
    form->setFrame(platform::Screen::main().bounds());
    // The controller shares the form view's parts through its own members, which viewDidLoad fills
    // in.
    textView = form->text;
    descriptionLabel = form->description;
    privacyLinkLabel = form->privacy;
    setView(form);
}

void MPSendFeedbackViewController::viewDidLoad()
{
    using send_feedback_form_detail::text;
    setTitle(text("cSendFeedback"));
    // There may be no task manager; m_registered then stays false and the destructor has nothing
    // to withdraw.
    if (auto manager = MPModalActivityTaskManaging::defaultManager()) {
        manager->addModalActivityTask(this);
        m_registered = true;
    }
    m_feedbackSender = std::make_unique<MPFeedbackSender>();
    textView->setText("");
    textView->setCornerRadius(6);
    textView->setDelegate(std::static_pointer_cast<MPSendFeedbackViewController>(shared_from_this()));
    presentPlaceholder(true);
    descriptionLabel->setText(text("cSendFeedbackDescription"));
    privacyLinkLabel->setText(text("cVQOnlinePrivacyStatement"));
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    // The controller owns its buttons, so their actions refer back to it weakly to avoid a cycle.
    cancelButton = MPBarItemButton::create(1, text("cCancel"), [weakSelf] {
        if (auto self = std::static_pointer_cast<MPSendFeedbackViewController>(weakSelf.lock()))
            self->dismiss();
    });
    sendButton = MPBarItemButton::create(1, text("cSend"), [weakSelf] {
        if (auto self = std::static_pointer_cast<MPSendFeedbackViewController>(weakSelf.lock()))
            self->send();
    });
    // Nothing has been typed yet; didChange enables the button with the first character.
    sendButton->setEnabled(false);
    cancelButton->setExclusiveTouch(true);
    sendButton->setExclusiveTouch(true);
    navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(cancelButton));
    navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(sendButton));
    ViewController::viewDidLoad();
}

void MPSendFeedbackViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Clears what an earlier appearance left behind, since viewDidLoad runs once but the view can
    // appear again. Button and placeholder are set here directly, to match the empty text.
    textView->setText("");
    sendButton->setEnabled(false);
    presentPlaceholder(true);
    // Counted on each appearance, not once per form.
    MPGANEnvironment::environment().trackScreenView(std::string(MPGANVocabularyText(MPGANText::ScreenSendFeedback)));
}

unsigned MPSendFeedbackViewController::supportedInterfaceOrientations() const
{
    using platform::InterfaceOrientation;
    // The same rule as for coachmarks: a pad allows both landscape directions, a phone portrait
    // alone.
    if (platform::isPadIdiom())
        return platform::maskFor(InterfaceOrientation::LandscapeLeft) | platform::maskFor(InterfaceOrientation::LandscapeRight);
    return platform::maskFor(InterfaceOrientation::Portrait);
}

// Made on first use and kept when hidden, so the text is looked up and measured once.
const std::shared_ptr<MPPlaceholderLabel>& MPSendFeedbackViewController::placeholder()
{
    if (!m_placeholder) {
        m_placeholder = platform::makeView<MPPlaceholderLabel>();
        m_placeholder->setText(send_feedback_form_detail::text("cWriteYourFeedback"));
        m_placeholder->sizeToFit();
    }
    return m_placeholder;
}

void MPSendFeedbackViewController::presentPlaceholder(bool present)
{
    const auto& label = placeholder();
    if (!present) {
        label->removeFromSuperview();
        return;
    }
    // Already in place, so repeated calls, such as from viewDidLoad and then viewWillAppear, do
    // not add it again.
    if (label->superview())
        return;
    auto frame = label->frame();
    // Changes the origin alone and keeps the size that sizeToFit gave the label.
    frame.origin = { 5, 8 };
    label->setFrame(frame);
    textView->addSubview(label);
}

// Send is enabled exactly when the placeholder is hidden. Any character counts, so a single space
// is enough to enable it.
void MPSendFeedbackViewController::didChange(platform::TextView& changed)
{
    bool empty = changed.text().empty();
    sendButton->setEnabled(!empty);
    presentPlaceholder(empty);
}

// The confirmation is created with the first message sent and reused by this form afterwards.
const std::shared_ptr<MPDecoratedProgressViewController>& MPSendFeedbackViewController::sentController()
{
    if (!m_sentController) {
        m_sentController = std::make_shared<MPDecoratedProgressViewController>();
        m_sentController->setMessage(send_feedback_form_detail::text("cSent"));
        m_sentController->setAnimating(false);
    }
    return m_sentController;
}

void MPSendFeedbackViewController::send()
{
    // The text is read before the form is hidden.
    m_feedbackSender->sendFeedbackMessage(textView->text(), NSLocale_Additions::deviceLanguageCode());
    if (auto* editing = platform::Responder::firstResponder())
        (void)editing->resignFirstResponder();
    // No completion is passed here, because it lets the manager drop the form and has to wait
    // until the confirmation has been shown.
    if (auto presenter = m_dialogPresenter.lock())
        presenter->hideSendFeedbackDialogWithCompletion(nullptr);
    auto sent = sentController();
    sent->show();
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    // The confirmation is captured strongly so that it is taken down even if the form has gone by
    // then; the form itself is captured weakly, and its completion is skipped in that case.
    platform::RunLoop::main()->performAfterDelay(kSentConfirmationSeconds, this, [weakSelf, sent] {
        sent->dismiss();
        if (auto self = std::static_pointer_cast<MPSendFeedbackViewController>(weakSelf.lock())) {
            // Works on a copy, so the function stays valid while it runs even if the member
            // changes.
            if (auto completion = self->m_completion)
                completion();
        }
    });
}

void MPSendFeedbackViewController::dismiss()
{
    // Ends editing first, so the keyboard does not outlast the form.
    if (auto* editing = platform::Responder::firstResponder())
        (void)editing->resignFirstResponder();
    // With a presenter the completion goes along with the hide request; without one there is
    // nothing to hide, so it runs directly.
    if (auto presenter = m_dialogPresenter.lock())
        presenter->hideSendFeedbackDialogWithCompletion(m_completion);
    else if (auto completion = m_completion)
        completion();
}

bool MPSendFeedbackViewController::hasModalActivity() const
{
    // textView is null until the view loads, and an unloaded form has no activity.
    return textView && !textView->text().empty();
}
