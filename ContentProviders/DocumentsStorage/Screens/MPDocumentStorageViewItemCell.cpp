/*
 * Builds and places the subviews of one document row. setChecked() redraws at once through
 * updateCell(), while a new attachment count or editing state only asks for a layout pass. That
 * pass runs updateCell() first, which makes or drops the check mark and the staple badge, and then
 * measures the texts around whatever exists. Optional views are held by pointers that are null
 * while unused, so each pointer doubles as the flag for its view. prepareForReuse() drops these
 * views before the row serves another item.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageViewItemCell.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/ui/Screen.h"
#include "ui/MPCellTheme.h"

PLATFORM_DEFINE_CLASS(MPDocumentStorageViewItemCell);

using namespace platform;

namespace document_item_cell {

constexpr double kTextGap = 6;      // after the thumbnail
constexpr double kRightMargin = 10;
constexpr double kCountGap = 5;     // between the name and its count
constexpr double kDetailsTop = 30;
constexpr double kDetailsHeight = 14;

std::shared_ptr<Label> makeLabel(const Font& font, const Color& colour)
{
    auto label = makeView<Label>(Rect {});
    label->setFont(font);
    label->setTextColor(colour);
    label->setHighlightedTextColor(Color::whiteColor());
    label->setTextAlignment(TextAlignment::Left);
    return label;
}

} // namespace document_item_cell

MPDocumentStorageViewItemCell::MPDocumentStorageViewItemCell(std::string reuseIdentifier)
    : TableViewCell(TableViewCellStyle::Default, std::move(reuseIdentifier))
{
    using namespace document_item_cell;
    m_thumbnailView = makeView<ImageView>(Rect {});
    m_thumbnailView->setContentMode(ContentMode::ScaleAspectFit);
    m_titleLabel = makeLabel(Font::boldSystemFont(20), Color::black());
    m_titleLabel->setBaselineAdjustment(BaselineAdjustment::AlignCenters);
    m_titleLabel->setLineBreakMode(LineBreakMode::TruncateMiddle);
    m_informationLabel = makeLabel(Font::systemFont(20), Color::gray());
    m_informationLabel->setBaselineAdjustment(BaselineAdjustment::AlignCenters);
    m_detailsInfoLabel = makeLabel(Font::systemFont(13), Color(173 / 255.0, 178 / 255.0, 182 / 255.0, 1));
    // Only these two are attached here. The count and details labels exist from the start but stay
    // detached until the list has text for them, and layoutSubviews() reads their superview to
    // decide whether they take space.
    contentView().addSubview(m_thumbnailView);
    contentView().addSubview(m_titleLabel);
}

// Takes effect at once, unlike setCheckable(), which only stores its flag for the next
// updateCell().
void MPDocumentStorageViewItemCell::setChecked(bool checked)
{
    m_checked = checked;
    updateCell();
}

void MPDocumentStorageViewItemCell::setNumberOfAttachments(std::size_t count)
{
    if (count == m_numberOfAttachments)
        return;
    m_numberOfAttachments = count;
    setNeedsLayout();
}

std::shared_ptr<Image> MPDocumentStorageViewItemCell::checkmarkImageForState(bool checked)
{
    return Image::named(checked ? "Ctrl_Selection_Selected" : "Ctrl_Selection_Empty");
}

double MPDocumentStorageViewItemCell::thumbnailOffset()
{
    // A phone screen 320 points wide gives 0.126 * 320 = 40.32.
    return MPCellTheme::isPad() ? 51 : 0.126 * Screen::main().bounds().width();
}

bool MPDocumentStorageViewItemCell::isInSelectionMode()
{
    auto d = m_delegate.lock();
    return d && d->documentStorageViewItemCellShouldEnterSelectionMode(*this);
}

void MPDocumentStorageViewItemCell::updateCell()
{
    if (isEditing() && isInSelectionMode() && m_checkable) {
        setSelectionStyle(TableViewCellSelectionStyle::None);
        if (!m_checkmarkView) {
            auto image = checkmarkImageForState(false);
            const Size size = image ? image->size() : Size { 24, 24 };
            m_checkmarkView = makeView<ImageView>(Rect { -size.width, (kRowHeight - size.height) / 2, size.width, size.height });
            m_checkmarkView->setImage(image);
            m_checkmarkView->setContentMode(ContentMode::ScaleAspectFill);
        }
        Rect frame = m_checkmarkView->frame();
        frame.origin.x = (thumbnailOffset() - frame.width()) / 2;
        m_checkmarkView->setFrame(frame.integral());
        // The mark goes on the cell itself, not on the content view, because layoutSubviews()
        // moves the content view right to clear this strip and would carry the mark along.
        if (m_checkmarkView->superview() != this)
            addSubview(m_checkmarkView);
        m_checkmarkView->setImage(checkmarkImageForState(m_checked));
        m_checkmarkView->setAlpha(1);
    } else {
        if (m_checkmarkView)
            m_checkmarkView->removeFromSuperview();
        m_checkmarkView.reset();
        setSelectionStyle(TableViewCellSelectionStyle::Blue);
    }
    updateAttachmentsMark();
    setBackgroundColor(Color::whiteColor());
    for (const auto& label : { m_titleLabel, m_informationLabel, m_detailsInfoLabel })
        label->setBackgroundColor(Color::clear());
    if (m_checkmarkView)
        m_checkmarkView->setBackgroundColor(Color::whiteColor());
}

// Shapes the badge by count: none at zero, the staple alone at one, and staple, separator and
// number from two up. Only its size and y are settled here; layoutSubviews() sets x once the name
// is measured.
void MPDocumentStorageViewItemCell::updateAttachmentsMark()
{
    if (m_numberOfAttachments == 0) {
        destroyAttachmentsMark();
        return;
    }
    if (!m_attachmentsMark) {
        m_attachmentsMark = makeView<View>(Rect { 0, 6, 16, 16 });
        m_attachmentsMark->setBackgroundColor(Color::clear());
    }
    if (m_attachmentsMark->superview() != &contentView())
        contentView().addSubview(m_attachmentsMark);
    Rect badge = m_attachmentsMark->frame();
    if (m_numberOfAttachments == 1) {
        if (m_attachmentsCountLabel)
            m_attachmentsCountLabel->removeFromSuperview();
        if (m_attachmentsCountSeparator)
            m_attachmentsCountSeparator->removeFromSuperview();
        m_attachmentsCountLabel.reset();
        m_attachmentsCountSeparator.reset();
        badge.size.width = 20;
    } else {
        if (!m_attachmentsCountSeparator) {
            m_attachmentsCountSeparator = makeView<ImageView>(Rect { 18, 0, 1, badge.height() });
            m_attachmentsCountSeparator->setImage(Image::named("AttachmentCountSeparator"));
            m_attachmentsMark->addSubview(m_attachmentsCountSeparator);
        }
        if (!m_attachmentsCountLabel) {
            m_attachmentsCountLabel = document_item_cell::makeLabel(MPCellTheme::lightCustomFontWithSize(13), Color::gray());
            m_attachmentsCountLabel->setBackgroundColor(Color::clear());
            m_attachmentsMark->addSubview(m_attachmentsCountLabel);
        }
        m_attachmentsCountLabel->setText(std::to_string(m_numberOfAttachments));
        const Size fits = m_attachmentsCountLabel->sizeThatFits({ 1000, badge.height() });
        m_attachmentsCountLabel->setFrame({ 24, 0, std::ceil(fits.width), badge.height() });
        // The label starts at 24, so a number 14.2 wide takes 15, ends at 39 and makes the badge
        // 44 wide.
        badge.size.width = m_attachmentsCountLabel->frame().maxX() + 5;
    }
    if (!m_stapleView) {
        m_stapleView = makeView<ImageView>(Rect {});
        m_stapleView->setImage(Image::named("Icon-attachment-normal"));
        m_stapleView->setHighlightedImage(Image::named("Icon-attachment-pressed"));
        m_attachmentsMark->addSubview(m_stapleView);
    }
    const Size staple = m_stapleView->image() ? m_stapleView->image()->size() : Size { 12, 12 };
    m_stapleView->setFrame({ 2, std::round((badge.height() - staple.height) / 2), staple.width, staple.height });
    badge.origin.y = 6;
    m_attachmentsMark->setFrame(badge);
}

void MPDocumentStorageViewItemCell::destroyAttachmentsMark()
{
    if (m_attachmentsMark)
        m_attachmentsMark->removeFromSuperview();
    m_attachmentsMark.reset();
    // The parts must go together with the badge: updateAttachmentsMark() attaches each one only
    // when it creates it, so a part kept here would never show up in the next badge.
    m_stapleView.reset();
    m_attachmentsCountSeparator.reset();
    m_attachmentsCountLabel.reset();
}

void MPDocumentStorageViewItemCell::setupProgressView()
{
    if (m_progressView)
        return;
    m_progressView = makeView<ProgressView>(ProgressViewStyle::Default);
    contentView().addSubview(m_progressView);
}

void MPDocumentStorageViewItemCell::dismissProgressView()
{
    if (m_progressView)
        m_progressView->removeFromSuperview();
    m_progressView.reset();
}

void MPDocumentStorageViewItemCell::layoutSubviews()
{
    using namespace document_item_cell;
    // The base class runs first because its content frame is the starting point below.
    // updateCell() must come before any measuring, since it decides whether a badge exists and how
    // wide it is.
    TableViewCell::layoutSubviews();
    updateCell();
    View& content = contentView();
    if (isEditing()) {
        Rect frame = content.frame();
        const double offset = thumbnailOffset();
        // Moves the left edge and keeps the right one: a content view at x = 0 and 320 wide with
        // an offset of 40.32 becomes 279.68 wide, still ending at 320.
        frame.size.width -= offset - frame.origin.x;
        frame.origin.x = offset;
        content.setFrame(frame);
    }
    // Without an image the thumbnail has no width, so the text starts at 6 instead of 60.
    const Rect thumbnail { 0, 0, m_thumbnailView->image() ? kRowHeight : 0, kRowHeight };
    m_thumbnailView->setFrame(thumbnail);
    if (m_progressView)
        m_progressView->setFrame({ thumbnail.minX() + 3, std::floor(thumbnail.height() * 4 / 6), thumbnail.width() - 4,
            std::floor(thumbnail.height() / 6) });
    const double textX = thumbnail.maxX() + kTextGap;
    const double available = content.bounds().width() - textX - kRightMargin;
    double titleWidth = available;
    const bool hasCount = m_informationLabel->superview() == &content && !m_informationLabel->text().empty();
    if (hasCount) {
        const double countWidth = std::ceil(m_informationLabel->sizeThatFits({ available, kRowHeight }).width);
        const double measured = std::ceil(m_titleLabel->sizeThatFits({ available, kRowHeight }).width);
        // An empty name measures as zero and then claims the whole width, which the next check
        // cuts down so that the count ends at the right margin.
        titleWidth = measured < 0.1 ? available : measured;
        // The name gives way to the count: with 250 available, a 240-point name and a 30-point
        // count need 275, so the name shrinks to 215 and is truncated in the middle.
        if (available < titleWidth + countWidth + kCountGap)
            titleWidth = available - countWidth - kCountGap;
        m_informationLabel->setFrame({ textX + titleWidth + kCountGap, 0, countWidth, kRowHeight });
    }
    if (m_attachmentsMark) {
        // The badge follows the visible end of the name, not the end of its label: with text at 60
        // and a name measuring 80, it sits at x = 151.
        titleWidth -= m_attachmentsMark->frame().width() + kCountGap;
        const double measured = std::min(titleWidth, std::ceil(m_titleLabel->sizeThatFits({ titleWidth, kRowHeight }).width));
        Rect badge = m_attachmentsMark->frame();
        badge.origin.x = textX + measured + 11;
        m_attachmentsMark->setFrame(badge);
    }
    double titleHeight = kRowHeight;
    // With a details line the name keeps the upper 30 points and the details take 30 to 44;
    // otherwise the name has the full 54.
    if (m_detailsInfoLabel->superview() == &content && !m_detailsInfoLabel->text().empty()) {
        const Size fits = m_detailsInfoLabel->sizeThatFits({ available, kDetailsHeight });
        m_detailsInfoLabel->setFrame(Rect { textX, kDetailsTop, std::min(available, std::ceil(fits.width)), kDetailsHeight }.integral());
        titleHeight = kDetailsTop;
    }
    m_titleLabel->setFrame({ textX, 0, std::max(0.0, titleWidth), titleHeight });
}

// m_checked and the label texts are left as they were, so the list has to set them again for the
// next item.
void MPDocumentStorageViewItemCell::prepareForReuse()
{
    TableViewCell::prepareForReuse();
    setAccessoryView(nullptr);
    destroyAttachmentsMark();
    m_numberOfAttachments = 0;
    dismissProgressView();
    if (m_checkmarkView)
        m_checkmarkView->removeFromSuperview();
    m_checkmarkView.reset();
    m_checkable = false;
    m_storageItem.reset();
}

void MPDocumentStorageViewItemCell::setSelected(bool selected, bool animated)
{
    TableViewCell::setSelected(selected, animated);
    // The thumbnail follows the selection itself, while the labels also need a selection style
    // other than None, since a multi-selecting row shows no blue behind them.
    m_thumbnailView->setHighlighted(selected);
    // The texts turn white on the selection's colour.
    for (const auto& label : { m_titleLabel, m_informationLabel, m_detailsInfoLabel })
        label->setHighlighted(selected && selectionStyle() != TableViewCellSelectionStyle::None);
}

void MPDocumentStorageViewItemCell::setEditing(bool editing, bool animated)
{
    // Read before the base call, which changes isEditing().
    const bool changed = editing != isEditing();
    TableViewCell::setEditing(editing, animated);
    if (changed)
        setNeedsLayout();
}
