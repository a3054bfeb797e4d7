/*
 * Builds the two usage tracking rows and the labels above and below them. The constructor and
 * update() both replace the cells through predefinedCells(), so the tick follows the user defaults
 * and not a state kept here; this code only reads the choice. The header and footer are built on
 * first request and then kept, so they hold the text and margins of that moment.
 */
#include "app/agreements/MPUsageTrackingTableViewSection.h"

#include <algorithm>
#include <cctype>

#include "app/agreements/MPPrivacySectionStyle.h"
#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "ui/UIColor+KELColors.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPUsageTrackingTableViewSection);

MPUsageTrackingTableViewSection::MPUsageTrackingTableViewSection(bool borderedCells)
    : m_borderedCells(borderedCells)
{
    // No stored choice is no consent: analytics stays off until the user
    // picks a row.
    setCells(predefinedCells());
}

// Needed after the stored choice or the bordered setting changes, as existing cells are not
// altered. It makes new cells, so pointers to the former ones no longer refer to the section's
// rows; the header and footer stay as they are.
void MPUsageTrackingTableViewSection::update()
{
    setCells(predefinedCells());
}

// Three states come out of one value: nothing stored ticks neither row, true ticks the first,
// false the second. Testing for null separately is what keeps "not chosen" apart from "refused".
// The order of the rows matters, since callers address them by index.
MPTableViewSection::Cells MPUsageTrackingTableViewSection::predefinedCells() const
{
    auto stored = platform::UserDefaults::standardUserDefaults()->objectForKey(kMPGANEnableKey);
    bool chosen = !stored.isNull();
    bool enabled = stored.boolValue();
    return { cellWithName(platform::localized("cAutomaticallySend"), chosen && enabled),
        cellWithName(platform::localized("cDontAllow"), chosen && !enabled) };
}

std::shared_ptr<MPTableViewCell> MPUsageTrackingTableViewSection::cellWithName(const std::string& name, bool checked) const
{
    auto cell = std::make_shared<MPTableViewCell>(platform::TableViewCellStyle::Value1, "cellReuseIdentifier");
    cell->setHasMargins(m_borderedCells);
    if (m_borderedCells)
        cell->setCellOffset(30);
    cell->textLabel().setHighlightedTextColor(platform::Color::whiteColor());
    cell->textLabel().setFont(privacy_section_style::font(15, false));
    cell->textLabel().setText(name);
    // An unticked cell gets no accessory view at all, so the presence of one can be read as the
    // tick.
    if (checked) {
        auto tick = platform::makeView<platform::ImageView>(platform::Image::named("icon-tick-blue"));
        tick->setHighlightedImage(platform::Image::named("icon-tick-white"));
        cell->setAccessoryView(tick);
    }
    return cell;
}

const std::shared_ptr<MPHeaderFooterTableView>& MPUsageTrackingTableViewSection::header()
{
    if (!m_header) {
        std::string title = platform::localized("cUsageTracking");
        std::transform(title.begin(), title.end(), title.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // Bordered cells are set further in, so the title's left and right insets grow from 10 to
        // 31 with them.
        double side = m_borderedCells ? 31 : 10;
        m_header = platform::makeView<MPHeaderFooterTableView>();
        m_header->setEstimatedWidth(privacy_section_style::estimatedWidth());
        m_header->setTitleFont(privacy_section_style::font(16, true));
        m_header->setTitleColor(UIColor_KELColors::controlGrayColorForState(platform::ControlStateNormal));
        m_header->setTitleAlignment(platform::TextAlignment::Left);
        m_header->setInsets({ 10, side, 5, side });
        m_header->setTitle(title);
        // Measured last, because the size depends on the font, insets and text set above. The
        // height limit of 1e9 is in effect none, so the title may wrap to as many lines as the
        // estimated width requires.
        auto size = m_header->sizeThatFits({ m_header->estimatedWidth(), 1e9 });
        m_header->setFrame({ 0, 0, size.width, size.height });
    }
    return m_header;
}

const std::shared_ptr<MPHeaderFooterTableView>& MPUsageTrackingTableViewSection::footer()
{
    // Built once like the header, with the same side insets; a later setBorderedCells() does not
    // move an existing footer.
    if (!m_footer) {
        double side = m_borderedCells ? 31 : 10;
        m_footer = platform::makeView<MPHeaderFooterTableView>();
        m_footer->setEstimatedWidth(privacy_section_style::estimatedWidth());
        m_footer->setTitleFont(privacy_section_style::font(13, false));
        // The text is centred on a pad and left-aligned elsewhere, unlike the header, which is
        // left-aligned on both.
        m_footer->setTitleAlignment(privacy_section_style::isPad() ? platform::TextAlignment::Center : platform::TextAlignment::Left);
        m_footer->setTitleColor(UIColor_KELColors::controlGrayColorForState(platform::ControlStateNormal));
        m_footer->setInsets({ 10, side, 10, side });
        m_footer->setTitle(platform::localized("cPeriodicallySend"));
        auto size = m_footer->sizeThatFits({ m_footer->estimatedWidth(), 1e9 });
        m_footer->setFrame({ 0, 0, size.width, size.height });
    }
    return m_footer;
}
