/*
 * Builds a panel of a text, a button and a linked line, and turns taps on them into an opened web
 * page or an alert. loadView makes the views and viewDidLoad fills them by m_type, so the type has
 * to be set before the view is first loaded. PanelView places the views with the same constants
 * that heightForWidth adds up, so the two must change together. The button and the link share
 * openMerrow, which keeps the running session in m_initiator and gets its answer through a weak
 * pointer to the panel.
 */
#include "supplies/consumables/MPMerrowViewController.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "app/analytics/MPGANEnvironment.h"
#include "core/values/NSString+MPExtension.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "supplies/MPWebServiceUtility.h"
#include "supplies/consumables/MPMerrowSession.h"
#include "supplies/consumables/MPSuppliesFonts.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPMerrowViewController);

namespace merrow_view_controller {

// The margin stands on all four sides; the gap follows the text and again the button.
constexpr double kMargin = 15;
constexpr double kGap = 10;
constexpr double kButtonHeight = 44;

class PanelView final : public platform::View {
public:
    // A plain pointer, since the panel holds this view and a shared one would make a cycle. It is
    // null until loadView sets it, and layout is skipped till then.
    MPMerrowViewController* owner { nullptr };
    void layoutSubviews() override
    {
        View::layoutSubviews();
        if (!owner)
            return;
        const double width = bounds().size.width;
        // Below a width of 30 the margins alone would make this negative, so it stops at 0.
        const double textWidth = std::max(0.0, width - 2 * kMargin);
        double y = kMargin;
        // The height of 10000 is just a roomy limit for measuring; the wrapped text's own height
        // comes back.
        const double info = owner->infoLabel->sizeThatFits({ textWidth, 10000 }).height;
        owner->infoLabel->setFrame({ kMargin, y, textWidth, info });
        y += info + kGap;
        // The button is centred and at most 280 wide. At width 320 the text gets 290 and the
        // button 280 at x 20; at width 200 both get 170 at x 15.
        const double buttonWidth = std::min(textWidth, 280.0);
        owner->actionButton->setFrame({ (width - buttonWidth) / 2, y, buttonWidth, kButtonHeight });
        y += kButtonHeight + kGap;
        // A hidden line takes no height, as in heightForWidth.
        const double bottom = owner->bottomInfoLabel->isHidden() ? 0 : owner->bottomInfoLabel->sizeThatFits({ textWidth, 10000 }).height;
        owner->bottomInfoLabel->setFrame({ kMargin, y, textWidth, bottom });
    }
};

// The first place of `name` in `text`, without regard to ASCII case.
std::optional<std::size_t> findIgnoringCase(const std::string& text, const std::string& name)
{
    // Works on a copy and changes bytes one for one, so a place found in the lowered text holds in
    // the original too. The unsigned char matters because std::tolower is undefined for negative
    // values.
    auto lower = [](std::string value) {
        std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return value;
    };
    const auto at = lower(text).find(lower(name));
    // For example, "VQ Tindle" in "Try VQ TINDLE" gives 4; a missing name gives none.
    return at == std::string::npos ? std::nullopt : std::optional<std::size_t>(at);
}

// Events of the panel: straight to the tracker while the opt-in is on.
void track(const std::string& category, const std::optional<std::string>& action, const std::optional<std::string>& label)
{
    if (platform::UserDefaults::standardUserDefaults()->boolForKey("MPGANEnable"))
        (void)MPGANEnvironment::environment().trackEvent(category, action, label, 0);
}

} // namespace merrow_view_controller

std::shared_ptr<MPMerrowViewController> MPMerrowViewController::initWithSupplyInfoType(unsigned type)
{
    auto panel = std::make_shared<MPMerrowViewController>();
    // Set here, before anyone can ask for the view, because viewDidLoad reads it once to choose
    // texts, link and title.
    panel->m_type = type;
    return panel;
}

// Both members may still be empty: the label when the view was never loaded, the session when no
// purchase was started. A label held elsewhere loses its delegate, and a running session is
// cancelled, as its answer has no panel to go to.
MPMerrowViewController::~MPMerrowViewController()
{
    if (bottomInfoLabel)
        bottomInfoLabel->setDelegate({});
    if (m_initiator)
        m_initiator->cancel();
}

double MPMerrowViewController::heightForWidth(double width)
{
    using namespace merrow_view_controller;
    // Asking for the view first makes sure that the labels measured below exist.
    view();
    const double textWidth = std::max(0.0, width - 2 * kMargin);
    // With text heights of 16 and 15 this gives 15 + 16 + 10 + 44 + 10 = 95; the bottom line and
    // the lower margin make it 125, or 110 when that line is hidden.
    double height = kMargin + infoLabel->sizeThatFits({ textWidth, 10000 }).height + kGap + kButtonHeight + kGap;
    if (!bottomInfoLabel->isHidden())
        height += bottomInfoLabel->sizeThatFits({ textWidth, 10000 }).height;
    return height + kMargin;
}

void MPMerrowViewController::loadView()
{
    auto root = platform::makeView<merrow_view_controller::PanelView>();
    root->owner = this;
    root->setFrame({ 0, 0, 320, 160 });
    root->setBackgroundColor(platform::Color::whiteColor());
    infoLabel = platform::makeView<platform::Label>();
    bottomInfoLabel = platform::makeView<MPLinkLabel>();
    bottomInfoLabel->setExclusiveTouch(true);
    bottomInfoLabel->setUserInteractionEnabled(true);
    actionButton = platform::Button::withType(platform::ButtonType::System);
    // The cast brings both labels to one pointer type, which the braced list needs.
    for (const auto& label : { infoLabel, std::static_pointer_cast<platform::Label>(bottomInfoLabel) }) {
        // Zero lifts the limit on lines, so long translations wrap instead of being cut.
        label->setNumberOfLines(0);
        label->setTextAlignment(platform::TextAlignment::Center);
        root->addSubview(label);
    }
    root->addSubview(actionButton);
    setView(root);
}

void MPMerrowViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    const bool tindle = m_type == 0;
    infoLabel->setText(platform::localized(tindle ? "cSaveMoneyOnInkWithVQTindle" : "cBuyGenuineVQPrintingSuppliesOnline"));
    infoLabel->setTextColor(platform::Color::gray());
    infoLabel->setFont(MPSuppliesFonts::regularFont(this, 13));
    bottomInfoLabel->setTextColor(platform::Color::gray());
    bottomInfoLabel->setFont(MPSuppliesFonts::regularFont(this, MPSuppliesFonts::isTablet() ? 14 : 12));
    const std::string bottom = platform::localized(tindle ? "cYouCanBuyGenuineVQPrinting_Message" : "cYouCanSaveMoneyOnInkWithVQTindle");
    bottomInfoLabel->setText(bottom);
    const std::string linked = tindle ? "VQ Merrow" : "VQ Tindle";
    // The buy-supplies link has no page of its own: a tap starts the flow.
    const auto target = tindle ? platform::URL::parse("about:blank") : MPWebServiceUtility::tindleHomePageURLForCurrentLocale();
    // Place and length are both counted in bytes. A translation that does not hold the name leaves
    // the line as plain text without a link.
    if (auto at = merrow_view_controller::findIgnoringCase(bottom, linked))
        bottomInfoLabel->addLinkForRange(*at, linked.size(), target);
    bottomInfoLabel->setDelegate(std::static_pointer_cast<MPMerrowViewController>(shared_from_this()));
    // Type 1 alone hides the line. A type of 2 or more shows the buy form together with its link.
    bottomInfoLabel->setHidden(m_type == 1);
    actionButton->setTitle(platform::localized(tindle ? "cGoToVQTindle" : "cBuyNow"), platform::ControlStateNormal);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupButton(*actionButton);
    // The panel holds the button and the button holds this action, so a strong pointer here would
    // keep the panel alive for good.
    std::weak_ptr<MPMerrowViewController> weak = std::static_pointer_cast<MPMerrowViewController>(shared_from_this());
    actionButton->addAction([weak](platform::Control&) {
        if (auto panel = weak.lock())
            panel->buttonAction();
    }, platform::ControlEventTouchUpInside, "buttonAction:");
}

void MPMerrowViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    // The labels have their widths only after layout; they are handed back so that wrapped text is
    // measured at the width really used.
    infoLabel->setPreferredMaxLayoutWidth(infoLabel->bounds().size.width);
    bottomInfoLabel->setPreferredMaxLayoutWidth(bottomInfoLabel->bounds().size.width);
}

void MPMerrowViewController::buttonAction()
{
    using merrow_view_controller::track;
    if (m_type == 0) {
        track("Tindle", std::string("Go-to-tindle-button"), std::string("Supply-screen"));
        openTindle();
        return;
    }
    track("Supply", std::string("Buy-now"), std::string("Buy-now-button"));
    track("Hit Buy Now within Supplies Information", std::nullopt, std::nullopt);
    // The delegate hears of the tap before the printer is checked, so it is told even when the
    // connection alert follows.
    if (auto listener = delegate())
        listener->merrowButtonDidPressed();
    openMerrow();
}

void MPMerrowViewController::linkLabel(MPLinkLabel&, const platform::URL& url)
{
    // The addresses are compared as text. Without a home page for the locale, a tapped link goes
    // on to the buy flow.
    const auto home = MPWebServiceUtility::tindleHomePageURLForCurrentLocale();
    if (home && home->absoluteString() == url.absoluteString()) {
        platform::Application::sharedApplication()->openURL(url.absoluteString());
        return;
    }
    // The label differs from the button's "Buy-now-button", so the two ways into the flow can be
    // told apart in the events.
    merrow_view_controller::track("Supply", std::string("Buy-now"), std::string("VQ-merrow-link"));
    if (auto listener = delegate())
        listener->merrowButtonDidPressed();
    openMerrow();
}

void MPMerrowViewController::openTindle()
{
    // Without a home page for the current locale the tap does nothing.
    if (auto url = MPWebServiceUtility::tindleHomePageURLForCurrentLocale())
        platform::Application::sharedApplication()->openURL(url->absoluteString());
}

void MPMerrowViewController::openMerrow()
{
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    // Checked before the panel is locked, so this early return leaves it usable.
    if (!device || !device->isAvailable()) {
        showConnectionFailedAlert();
        return;
    }
    // Touches stay off until the session answers. Otherwise a second tap could start another
    // session and replace the one held in m_initiator.
    view()->setUserInteractionEnabled(false);
    m_initiator = MPMerrowSession::create(device);
    // The dialog is made at the first purchase and used again for later ones.
    if (!m_progressController) {
        m_progressController = std::make_shared<MPDecoratedProgressViewController>();
        m_progressController->setMessage(platform::localized("cProcessingEllipsis"));
        m_progressController->setAnimating(true);
    }
    m_progressController->show();
    std::weak_ptr<MPMerrowViewController> weak = std::static_pointer_cast<MPMerrowViewController>(shared_from_this());
    m_initiator->startSessionWithCompletion([weak](std::shared_ptr<MPFetchSession>, const std::optional<platform::URL>& url,
                                                const std::optional<platform::Error>& error) {
        auto panel = weak.lock();
        if (!panel)
            return;
        if (panel->m_progressController)
            panel->m_progressController->dismiss();
        // Touches come back on both outcomes, before the alert or the browser is shown.
        panel->view()->setUserInteractionEnabled(true);
        // An error counts as failure even when an address came with it.
        if (!url || error)
            panel->showConnectionFailedAlert();
        else
            platform::Application::sharedApplication()->openURL(url->absoluteString());
    });
}

void MPMerrowViewController::showConnectionFailedAlert()
{
    const std::string message = NSString_MPExtension::stringWithPositionalArguments(
        platform::localized("cCheckTheNetworkSettingsOn_Message"), { platform::Device::currentDevice()->localizedModel() });
    // The member keeps the alert alive after this method returns. Its delegate is empty, since
    // nothing has to follow the press of its button.
    m_alert = std::make_shared<platform::AlertView>(platform::localized("cConnectionError"), message,
        std::weak_ptr<platform::AlertViewDelegate>(), platform::localized("cOk"));
    m_alert->show();
}
