/*
 * Builds a screen with a title, a message and two stacked buttons, and reports the button pressed
 * to a delegate as a result code. loadView creates the views and constraints; viewDidLoad then
 * fills in the texts, images and actions, and is the only place that reads the custom texts, so
 * setting one later changes nothing on screen. Each button action tells the delegate first and
 * then saves an analytics event. The delegate is held weakly, so once it is gone a press still
 * saves its event but has no other effect here.
 */
#include "app/agreements/MPAgreementsAlertViewController.h"

#include "app/analytics/MPGANEnvironment.h"
#include "app/analytics/MPGANVocabulary.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "ui/UIColor+KELColors.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPAgreementsAlertViewController);

namespace agreements_alert_detail {

// Gives the vocabulary entry as a string of its own, the form in which both button handlers pass
// it to saveEvent.
std::string text(MPGANText entry)
{
    return std::string(MPGANVocabularyText(entry));
}

} // namespace agreements_alert_detail

void MPAgreementsAlertViewController::loadView()
{
    using platform::LayoutConstraint;
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(platform::Color::whiteColor());
    m_titleLabel = platform::makeView<platform::Label>();
    m_infoTextLabel = platform::makeView<platform::Label>();
    m_infoTextLabel->setNumberOfLines(0);
    m_titleLabel->setNumberOfLines(0);
    m_continueButton = platform::Button::withType(platform::ButtonType::Custom);
    m_exitButton = platform::Button::withType(platform::ButtonType::Custom);
    std::map<std::string, platform::ViewRef> views {
        { "title", m_titleLabel }, { "info", m_infoTextLabel }, { "ok", m_continueButton }, { "exit", m_exitButton } };
    // A view has to be in the root before constraints tying the two together are added.
    // Autoresizing translation is off because the constraints it generates would compete with the
    // ones below.
    for (const auto& [name, view] : views) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }
    // The side margins of 20 leave each view 280 points of the initial 320-point root. Below the
    // message the buttons take 30 + 41 + 10 + 41 = 122 points. Nothing ties the exit button to the
    // root's bottom, so the stack hangs from the top and moves down as the texts grow.
    std::vector<platform::LayoutConstraintRef> constraints;
    for (const char* format : { "H:|-20-[title]-20-|", "H:|-20-[info]-20-|", "H:|-20-[ok]-20-|", "H:|-20-[exit]-20-|",
             "V:[info]-30-[ok(==41)]-10-[exit(==41)]" }) {
        auto made = LayoutConstraint::withVisualFormat(format, 0, {}, views);
        constraints.insert(constraints.end(), made.begin(), made.end());
    }
    // The title's room: its top margin and the space below it.
    m_titleLabelConstraints = {
        LayoutConstraint::make(m_titleLabel, platform::LayoutAttribute::Top, platform::LayoutRelation::Equal, root,
            platform::LayoutAttribute::Top, 1, 30),
        LayoutConstraint::make(m_infoTextLabel, platform::LayoutAttribute::Top, platform::LayoutRelation::Equal, m_titleLabel,
            platform::LayoutAttribute::Bottom, 1, 20),
    };
    // The same constraint objects are installed in the root and kept in the member, so viewDidLoad
    // can change their constants and move the live layout.
    constraints.insert(constraints.end(), m_titleLabelConstraints.begin(), m_titleLabelConstraints.end());
    root->addConstraints(constraints);
    setView(root);
}

void MPAgreementsAlertViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // An unset custom title gives the standard one, while a custom title set to an empty string
    // stays empty. In that case the margins of 30 and 20 both drop to 0 and the message moves up
    // into the title's room.
    std::string title = m_customTitle ? *m_customTitle : platform::localized("cAgreement");
    m_titleLabel->setText(title);
    if (title.empty())
        for (const auto& constraint : m_titleLabelConstraints)
            constraint->setConstant(0);

    m_continueButton->setTitle(m_customContinueButtonTitle ? *m_customContinueButtonTitle : platform::localized("cOk"),
        platform::ControlStateNormal);
    m_exitButton->setTitle(platform::localized("cExitSetup"), platform::ControlStateNormal);
    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    // The screen owns the buttons and the buttons own their actions; a strong pointer in an action
    // would close that circle and keep the screen alive for good.
    std::weak_ptr<MPAgreementsAlertViewController> weak = std::static_pointer_cast<MPAgreementsAlertViewController>(selfRef());
    m_continueButton->addAction([weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onOkButton();
    }, platform::ControlEventTouchUpInside, "onOkButton");
    m_exitButton->addAction([weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onExitButton();
    }, platform::ControlEventTouchUpInside, "onExitButton");
    // The continue button is the blue action, the exit button the plain
    // outlined one: each title reads on its own background.
    m_continueButton->setBackgroundImage(platform::Image::named("button-blue-normal"), platform::ControlStateNormal);
    m_continueButton->setBackgroundImage(platform::Image::named("button-blue-pressed"), platform::ControlStateHighlighted);
    m_continueButton->setTitleColor(platform::Color::whiteColor(), platform::ControlStateNormal);
    m_exitButton->setBackgroundImage(platform::Image::named("button-outline-grey-small-normal"), platform::ControlStateNormal);
    m_exitButton->setBackgroundImage(platform::Image::named("button-outline-grey-small-pressed"), platform::ControlStateHighlighted);
    m_exitButton->setTitleColor(UIColor_KELColors::controlDarkGrayColorForState(platform::ControlStateNormal), platform::ControlStateNormal);
    // Without a builder the buttons keep just the images and colours set above. Exclusive touch
    // stops both buttons from being pressed at the same time.
    for (const auto& button : { m_continueButton, m_exitButton }) {
        if (builder)
            builder->setupButton(*button);
        button->setExclusiveTouch(true);
    }
    if (auto* navigation = navigationController()) {
        if (builder)
            builder->setupNavigationBar(navigation->navigationBar());
    }
    navigationItem().setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(
        platform::Image::named("VQ_logo.png"), platform::BarButtonItemStyle::Plain));
    m_infoTextLabel->setText(m_customMessage ? *m_customMessage : platform::localized("cToUseThisAppToSetUpAnVQPrinter_Message"));
}

unsigned MPAgreementsAlertViewController::supportedInterfaceOrientations() const
{
    // The tablet shows the screen in landscape only, every other device in portrait only.
    bool pad = platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
    return pad ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPAgreementsAlertViewController::onOkButton()
{
    auto keep = selfRef(); // the delegate may dismiss and release this screen
    if (auto delegate = m_delegate.lock())
        delegate->alertViewDidFinishWithResult(kResultContinue);
    MPGANEnvironment::environment().saveEvent(agreements_alert_detail::text(MPGANText::AgreementAlertScreenPassed),
        agreements_alert_detail::text(MPGANText::Ok), std::nullopt, 0);
}

void MPAgreementsAlertViewController::onExitButton()
{
    // Held for the same reason as in onOkButton. Both handlers save the same event name and differ
    // only in the label, Ok or Exit.
    auto keep = selfRef();
    if (auto delegate = m_delegate.lock())
        delegate->alertViewDidFinishWithResult(kResultExit);
    MPGANEnvironment::environment().saveEvent(agreements_alert_detail::text(MPGANText::AgreementAlertScreenPassed),
        agreements_alert_detail::text(MPGANText::Exit), std::nullopt, 0);
}
