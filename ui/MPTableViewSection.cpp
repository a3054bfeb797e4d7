/*
 * Builds a section's header view and passes row changes on to the delegate. The header is a label
 * held by constraints inside a clear view, made once and then cached. The tell methods lock the
 * weak delegate, ask whether it implements the message and only then send it, so a section without
 * a delegate stays silent. They pass the section itself, which is why the cells must be updated
 * before they are called.
 */
#include "ui/MPTableViewSection.h"

#include <cctype>

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "ui/MPCellTheme.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPTableViewSection);
PLATFORM_DEFINE_CLASS(MPDeviceTableViewSection);

namespace table_view_section_detail {

std::string upperCase(std::string text)
{
    // toupper is undefined for negative values other than EOF, hence the cast through unsigned
    // char. The conversion goes byte by byte.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace table_view_section_detail

std::shared_ptr<View> MPTableViewSection::headerView()
{
    if (m_headerView)
        return m_headerView;
    auto label = makeView<Label>();
    label->setFont(MPCellTheme::lightCustomFontWithSize(15));
    label->setBackgroundColor(Color::clear());
    label->setTextColor(Color::gray());
    label->setText(table_view_section_detail::upperCase(m_title));
    label->setTextAlignment(TextAlignment::Left);
    // Sizing has to follow the font and text, because the fitted size is read below for the
    // label's width and height constraints.
    label->sizeToFit();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);

    auto view = makeView<View>();
    view->setBackgroundColor(Color::clear());
    view->addSubview(label);
    view->removeConstraints(view->constraints());
    const std::map<std::string, ViewRef> views { { "label", label } };
    // The label hangs from the view's bottom edge, so extra height goes above it: in a header 40
    // points high its bottom is at 35.
    view->addConstraints(LayoutConstraint::withVisualFormat("V:[label]-5-|", 0, {}, views));
    view->addConstraints(LayoutConstraint::withVisualFormat("H:|-10-[label]", 0, {}, views));
    const Size fitted = label->frame().size;
    view->addConstraint(LayoutConstraint::make(label, LayoutAttribute::Width, LayoutRelation::Equal, fitted.width));
    view->addConstraint(LayoutConstraint::make(label, LayoutAttribute::Height, LayoutRelation::Equal, fitted.height));
    m_headerView = view;
    return m_headerView;
}

void MPTableViewSection::tellDidReloadRows(const std::vector<std::size_t>& rows)
{
    // The local shared pointer keeps the delegate alive until the call returns.
    if (auto d = delegate(); d && d->implementsDidReloadRows())
        d->tableViewSectionDidReloadRowsAtIndexes(*this, rows);
}

void MPTableViewSection::tellNeedsRevealRow(long row)
{
    if (auto d = delegate(); d && d->implementsNeedsRevealRow())
        d->tableViewSectionNeedsRevealRowAtIndex(*this, row);
}

void MPTableViewSection::tellDidInsertRows(const std::vector<std::size_t>& rows)
{
    if (auto d = delegate(); d && d->implementsDidInsertRows())
        d->tableViewSectionDidInsertRowsAtIndexes(*this, rows);
}

void MPTableViewSection::tellDidDeleteRows(const std::vector<std::size_t>& rows)
{
    if (auto d = delegate(); d && d->implementsDidDeleteRows())
        d->tableViewSectionDidDeleteRowsAtIndexes(*this, rows);
}

void MPTableViewSection::tellNeedsReload()
{
    if (auto d = delegate(); d && d->implementsNeedsReload())
        d->tableViewSectionNeedsReload(*this);
}

void MPDeviceTableViewSection::initWithDevice(std::shared_ptr<Object> device)
{
    // Stored before update runs, so that an override can already read the device.
    m_device = std::move(device);
    update();
}
