/*
 * Adapts the base privacy settings for the first launch, mostly through the base's hooks. The
 * base's viewDidLoad asks for the header and sets up navigation; its footerView combines the view
 * map, the metrics, the vertical format and the extra constraints into one footer, so the names
 * used in those overrides must match. The header and the Done button are built on first use and
 * kept. Done and learn-more are passed on to a weakly held delegate; without one, both do nothing.
 */
#include "app/agreements/MPFLPrivacySettingsTableViewController.h"

#include "core/system/GBResources.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPFLPrivacySettingsTableViewController);

namespace fl_privacy_settings_detail {

// The named namespace matters: other files define an isPad with the same signature, and two of
// them in one scope would clash when linking.
bool isPad()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

std::shared_ptr<MPUIScreenBuilding> builder()
{
    auto manager = MPUIManaging::sharedManager();
    return manager ? manager->defaultUIBuilder() : nullptr;
}

constexpr double kDoneButtonHeight = 41;

} // namespace fl_privacy_settings_detail

const std::shared_ptr<platform::Button>& MPFLPrivacySettingsTableViewController::doneButton()
{
    if (!m_doneButton) {
        m_doneButton = platform::Button::withType(platform::ButtonType::Custom);
        m_doneButton->setTitle(platform::localized("cDone"), platform::ControlStateNormal);
        if (auto b = fl_privacy_settings_detail::builder())
            m_doneButton->titleLabel().setFont(b->regularCustomFontWithSize(17));
        m_doneButton->setBackgroundImage(GBResources::blueButtonImage(), platform::ControlStateNormal);
        m_doneButton->setBackgroundImage(GBResources::pressedBlueButtonImage(), platform::ControlStateHighlighted);
        m_doneButton->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_doneButton->addConstraint(platform::LayoutConstraint::make(m_doneButton, platform::LayoutAttribute::Height,
            platform::LayoutRelation::Equal, fl_privacy_settings_detail::kDoneButtonHeight));
        m_doneButton->setExclusiveTouch(true);
        // The controller owns the button and the button its action, so a strong capture here would
        // close a cycle and keep them all alive.
        std::weak_ptr<MPFLPrivacySettingsTableViewController> weak = std::static_pointer_cast<MPFLPrivacySettingsTableViewController>(selfRef());
        m_doneButton->addAction([weak](platform::Control&) {
            if (auto self = weak.lock())
                self->donePressed();
        }, platform::ControlEventTouchUpInside, "donePressed");
    }
    return m_doneButton;
}

void MPFLPrivacySettingsTableViewController::donePressed()
{
    if (auto delegate = m_delegate.lock())
        delegate->privacySettingsTableViewControllerDidFinish(*this);
}

double MPFLPrivacySettingsTableViewController::doneButtonOffset() const
{
    return fl_privacy_settings_detail::isPad() ? 40 : 20;
}

double MPFLPrivacySettingsTableViewController::estimatedDoneButtonWidth()
{
    // On a phone 320 points wide this gives 300, ten points free on either side once the footer
    // centres the button; a tablet gets 480 whatever the view's width.
    return fl_privacy_settings_detail::isPad() ? 480 : view()->bounds().size.width - 20;
}

void MPFLPrivacySettingsTableViewController::viewDidLoad()
{
    MPPrivacySettingsTableViewController::viewDidLoad();
    // Set after the base call, which runs the builder's table set-up, so that white is what stays.
    tableView()->setBackgroundColor(platform::Color::whiteColor());
}

// Replaces the base version without calling it, so the bar is styled but no back button is set up.
void MPFLPrivacySettingsTableViewController::setupNavigation()
{
    if (auto* navigation = navigationController())
        if (auto b = UIViewController_UIAdditions::UIBuilder(*this))
            b->setupNavigationBar(navigation->navigationBar());
}

bool MPFLPrivacySettingsTableViewController::provideBorderedCells() const
{
    return fl_privacy_settings_detail::isPad();
}

std::shared_ptr<platform::View> MPFLPrivacySettingsTableViewController::tableViewHeader()
{
    if (!m_headerView) {
        bool pad = fl_privacy_settings_detail::isPad();
        m_headerView = platform::makeView<MPHeaderFooterTableView>();
        m_headerView->setEstimatedWidth(pad ? 540 : platform::Screen::main().bounds().size.width);
        if (auto b = fl_privacy_settings_detail::builder())
            m_headerView->setTitleFont(b->lightCustomFontWithSize(pad ? 20 : 17));
        m_headerView->setTitleColor(platform::Color::black());
        m_headerView->setTitleAlignment(pad ? platform::TextAlignment::Center : platform::TextAlignment::Left);
        m_headerView->setInsets(pad ? platform::EdgeInsets { 35, 0, 35, 0 } : platform::EdgeInsets { 10, 10, 5, 10 });
        m_headerView->setTitle(platform::localized("cHelpUsToProvideWithBetter"));
        // Measured last, since the height depends on the font, insets and title set above; 1e9
        // stands for no limit on the height.
        auto size = m_headerView->sizeThatFits({ m_headerView->estimatedWidth(), 1e9 });
        m_headerView->setFrame({ 0, 0, size.width, size.height });
    }
    return m_headerView;
}

const platform::ClassObject& MPFLPrivacySettingsTableViewController::learnMoreControllerClass() const
{
    return fl_privacy_settings_detail::isPad() ? MPFLiPadLearnMoreViewController::staticClass()
                                                : MPPrivacySettingsTableViewController::learnMoreControllerClass();
}

void MPFLPrivacySettingsTableViewController::showLearnMoreStatement()
{
    // The controller is asked for only when a delegate is there to show it; the base creates it on
    // first request and hands out the same one until it is cleared.
    if (auto delegate = m_delegate.lock())
        delegate->privacySettingsTableViewController(*this, learnMoreStatementController());
}

std::map<std::string, platform::ViewRef> MPFLPrivacySettingsTableViewController::footerConstraintsMap()
{
    auto map = MPPrivacySettingsTableViewController::footerConstraintsMap();
    map["button"] = doneButton();
    return map;
}

std::map<std::string, double> MPFLPrivacySettingsTableViewController::footerConstraintsMetrics() const
{
    auto metrics = MPPrivacySettingsTableViewController::footerConstraintsMetrics();
    metrics["buttonOffset"] = doneButtonOffset();
    return metrics;
}

std::string MPFLPrivacySettingsTableViewController::verticalFooterContrainsFormat() const
{
    // Done comes first, then 20 or 40 points, then the two links; "button" and "buttonOffset" are
    // the keys added to the map and the metrics above.
    return "V:|-(>=0)-[button]-buttonOffset-[privacyButton]-buttonSpacing-[learnMoreButton]-bottomMargin-|";
}

std::vector<platform::LayoutConstraintRef> MPFLPrivacySettingsTableViewController::additionalFooterConstraints()
{
    return { platform::LayoutConstraint::make(doneButton(), platform::LayoutAttribute::Width, platform::LayoutRelation::Equal,
        estimatedDoneButtonWidth()) };
}

double MPFLPrivacySettingsTableViewController::footerEstimatedHeight()
{
    // Adds what the Done button takes up: 20 + 41 = 61 points on a phone, 40 + 41 = 81 on a
    // tablet.
    return MPPrivacySettingsTableViewController::footerEstimatedHeight() + doneButtonOffset() + fl_privacy_settings_detail::kDoneButtonHeight;
}
