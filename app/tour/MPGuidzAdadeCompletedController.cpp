/*
 * Builds and runs a small screen made of a header, a text and one button, laid out by hand.
 * loadView creates the three views, viewDidLoad fills them from the header, message and
 * buttonTitle fields, and viewDidLayoutSubviews places them from the view's current bounds. Those
 * fields have to be set before the view loads, since viewDidLoad is where they are copied into the
 * views. A tap goes through onButton to the delegate, which decides how the screen goes away.
 */
#include "app/tour/MPGuidzAdadeCompletedController.h"

#include "app/tour/MPGuideContentViewController.h"
#include "core/system/GBResources.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Screen.h"
#include "ui/shell/MPUIScreenBuilding.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPGuidzAdadeCompletedController);

namespace guide_completed_detail {

// Falls back to the system bold font when either the shared manager or its builder is missing, so
// callers get a font even before the shell is set up.
Font boldFont(double size)
{
    const auto manager = MPUIManaging::sharedManager();
    const auto builder = manager ? manager->defaultUIBuilder() : nullptr;
    return builder ? builder->boldCustomFontWithSize(size) : Font::boldSystemFont(size);
}

} // namespace guide_completed_detail

MPGuidzAdadeCompletedController::MPGuidzAdadeCompletedController()
{
    // The screen's interface file has no counterpart here; the view is built
    // in code with the same three parts.
    setNibName("MPGuidzAdadeCompletedController");
}

void MPGuidzAdadeCompletedController::loadView()
{
    auto root = makeView<View>(Rect { { 0, 0 }, Screen::main().bounds().size });
    root->setBackgroundColor(Color::whiteColor());
    m_headerLabel = makeView<Label>();
    m_headerLabel->setTextAlignment(TextAlignment::Center);
    m_headerLabel->setNumberOfLines(0);
    m_descriptionLabel = makeView<Label>();
    m_descriptionLabel->setNumberOfLines(0);
    m_button = Button::withType(ButtonType::Custom);
    // The controller owns the button and the button holds this action, so a strong pointer
    // captured here would form a cycle. The weak one is locked at each tap, and a tap after the
    // controller is gone does nothing.
    std::weak_ptr<MPGuidzAdadeCompletedController> weak =
        std::static_pointer_cast<MPGuidzAdadeCompletedController>(selfRef());
    m_button->addAction([weak](Control&) {
        if (auto self = weak.lock())
            self->onButton();
    }, ControlEventTouchUpInside);
    root->addSubview(m_headerLabel);
    root->addSubview(m_descriptionLabel);
    root->addSubview(m_button);
    setView(root);
}

void MPGuidzAdadeCompletedController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The default is stored back into the field, so the dereference below has a value. An empty
    // string counts as set and is kept.
    if (!buttonTitle)
        buttonTitle = localized("cOk");
    m_headerLabel->setText(header);
    m_headerLabel->setFont(guide_completed_detail::boldFont(18));
    m_descriptionLabel->setText(message);
    m_descriptionLabel->setFont(MPGuideRegularFont(16));
    m_button->setTitle(*buttonTitle, ControlStateNormal);
    m_button->titleLabel().setFont(guide_completed_detail::boldFont(17));
    m_button->setBackgroundImage(GBResources::blueButtonImage(), ControlStateNormal);
    navigationItem().setHidesBackButton(true);
    if (isPadIdiom())
        m_descriptionLabel->setTextAlignment(TextAlignment::Center);
}

void MPGuidzAdadeCompletedController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    // Header, text and button stacked with 20-point margins; on a tablet the
    // header's bottom sits 20 points above the middle of the screen.
    const Rect bounds = view()->bounds();
    // Takes 20 points off each side; the floor at 0 keeps a view narrower than 40 points from
    // giving a negative width.
    const double width = std::max(0.0, bounds.width() - 40);
    // The height of 1e9 means no practical limit, so the label reports the height its wrapped text
    // needs at this width.
    const Size headerSize = m_headerLabel->sizeThatFits({ width, 1e9 });
    // On a tablet view 1000 points high the header ends at 480. Elsewhere its top is fixed at 40,
    // so a header 30 high ends at 70, the text starts at 90, and with a text 100 high the button
    // starts at 210.
    const double headerBottom = isPadIdiom() ? bounds.height() / 2 - 20 : 40 + headerSize.height;
    m_headerLabel->setFrame({ 20, headerBottom - headerSize.height, width, headerSize.height });
    const Size textSize = m_descriptionLabel->sizeThatFits({ width, 1e9 });
    m_descriptionLabel->setFrame({ 20, headerBottom + 20, width, textSize.height });
    m_button->setFrame({ 20, headerBottom + 40 + textSize.height, width, 44 });
}

void MPGuidzAdadeCompletedController::onButton()
{
    // The delegate may already be gone, and the tap then has no effect. The local shared pointer
    // keeps it alive during the call.
    if (auto target = delegate())
        target->printCompletedControllerWantsToDismiss(*this);
}
