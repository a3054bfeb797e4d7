/*
 * Builds a one-row table section whose switch shows and changes kMPPrinterInformationAllowKey in
 * the user defaults. During static initialisation it hands the privacy settings controller a
 * factory that makes the section. The constructor settles the stored value first, because the cell
 * copies its starting state from the defaults when it is made. After that, a change of the switch
 * arrives through the delegate method and is written straight away. Row, header and footer are
 * built on first request and then kept.
 */
#include "supplies/consumables/MPSuppliesShopingTableViewSection.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "app/agreements/MPAgreementsViewController.h"
#include "app/agreements/MPPrivacySectionStyle.h"
#include "app/agreements/MPPrivacySettingsTableViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "ui/UIColor+KELColors.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPSuppliesShopingTableViewSection);

namespace supplies_shopping_section_detail {

// The view is measured only once font, insets and title are in place, since the fitted size
// depends on them. The height limit of 1e9 is in effect no limit, so only the estimated width
// constrains the fit.
std::shared_ptr<MPHeaderFooterTableView> headerFooter(const std::string& title, const platform::Font& font, platform::TextAlignment alignment,
    platform::EdgeInsets insets)
{
    auto view = platform::makeView<MPHeaderFooterTableView>();
    view->setEstimatedWidth(privacy_section_style::estimatedWidth());
    view->setTitleFont(font);
    view->setTitleColor(UIColor_KELColors::controlGrayColorForState(platform::ControlStateNormal));
    view->setTitleAlignment(alignment);
    view->setInsets(insets);
    view->setTitle(title);
    auto size = view->sizeThatFits({ view->estimatedWidth(), 1e9 });
    view->setFrame({ 0, 0, size.width, size.height });
    return view;
}

// The privacy settings take the section from here.
const bool kRegistered = [] {
    // The constant exists to carry this call, which runs while the file's namespace-scope
    // variables are initialised. C++ does not fix that order across source files, so the setter
    // must not depend on a dynamically initialised object elsewhere.
    MPPrivacySettingsTableViewController::setSuppliesShoppingSectionFactory(
        [](bool borderedCells) -> std::shared_ptr<MPTableViewSection> { return MPSuppliesShopingTableViewSection::create(borderedCells); });
    return true;
}();

} // namespace supplies_shopping_section_detail

std::shared_ptr<MPSuppliesShopingTableViewSection> MPSuppliesShopingTableViewSection::create(bool borderedCells)
{
    auto section = std::make_shared<MPSuppliesShopingTableViewSection>(borderedCells);
    // switchCell() uses shared_from_this(), which needs a shared_ptr that already owns the
    // section, so the row cannot be made in the constructor.
    section->setCells({ section->switchCell() });
    return section;
}

MPSuppliesShopingTableViewSection::MPSuppliesShopingTableViewSection(bool borderedCells)
    : m_borderedCells(borderedCells)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // Only an absent value is replaced: a stored false is not null, so an earlier refusal survives
    // the making of a new section.
    if (defaults->objectForKey(kMPPrinterInformationAllowKey).isNull())
    {
        defaults->setBool(true, kMPPrinterInformationAllowKey);
        (void)defaults->synchronize();
    }
}

MPSuppliesShopingTableViewSection::~MPSuppliesShopingTableViewSection()
{
    // The cell is shared and can outlive the section while another owner holds it, so it must not
    // keep a delegate that is being destroyed.
    if (m_switchCell)
        m_switchCell->setDelegate({});
}

const std::shared_ptr<MPSwitchControlCell>& MPSuppliesShopingTableViewSection::switchCell()
{
    if (!m_switchCell) {
        m_switchCell = std::make_shared<MPSwitchControlCell>("MPSuppliesShopingTableViewCellidentifier");
        m_switchCell->setHasMargins(m_borderedCells);
        if (m_borderedCells)
            m_switchCell->setCellOffset(30);
        m_switchCell->titleLabel()->setFont(privacy_section_style::font(17, false));
        m_switchCell->setLabelText(platform::localized("cPrinterInformation"));
        m_switchCell->setDelegate(std::static_pointer_cast<MPSuppliesShopingTableViewSection>(shared_from_this()));
        m_switchCell->setSwitchControlState(platform::UserDefaults::standardUserDefaults()->boolForKey(kMPPrinterInformationAllowKey));
    }
    return m_switchCell;
}

const std::shared_ptr<MPHeaderFooterTableView>& MPSuppliesShopingTableViewSection::header()
{
    namespace detail = supplies_shopping_section_detail;
    if (!m_header) {
        std::string title = platform::localized("cVQSuppliesShopping");
        // The lambda takes an unsigned char because std::toupper is undefined for negative values,
        // which a plain char may hold for non-ASCII bytes.
        std::transform(title.begin(), title.end(), title.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        const double side = m_borderedCells ? 31 : 10;
        m_header = detail::headerFooter(title, privacy_section_style::font(16, true), platform::TextAlignment::Left, { 35, side, 5, side });
    }
    return m_header;
}

const std::shared_ptr<MPHeaderFooterTableView>& MPSuppliesShopingTableViewSection::footer()
{
    namespace detail = supplies_shopping_section_detail;
    if (!m_footer) {
        // The same side inset as in header(), 31 with bordered cells and 10 without, keeps both
        // texts aligned; change the two together.
        const double side = m_borderedCells ? 31 : 10;
        m_footer = detail::headerFooter(platform::localized("cSendPrinterSpecific"), privacy_section_style::font(13, false),
            privacy_section_style::isPad() ? platform::TextAlignment::Center : platform::TextAlignment::Left, { 10, side, 30, side });
    }
    return m_footer;
}

void MPSuppliesShopingTableViewSection::switchControlCellDidChangeState(MPSwitchControlCell&, bool on)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setBool(on, kMPPrinterInformationAllowKey);
    (void)defaults->synchronize();
}
