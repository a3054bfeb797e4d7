/*
 * Stacks a fixed-size picture, a title and a wrapping summary in one centred column.
 * setupWithTitle fills the three parts and asks for a new layout. sizeThatFits and layoutSubviews
 * measure the labels through the same two helpers and add up the same gaps, so the reported height
 * matches what is laid out; a gap changed in one needs the same change in the other.
 */
#include "tools/connections/MPiPhoneAboutView.h"

#include <algorithm>

#include "platform/graphics/Image.h"
#include "ui/MPCellTheme.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPiPhoneAboutView);

MPiPhoneAboutView::MPiPhoneAboutView(Rect frame)
    : View(frame)
    , m_connectionImage(makeView<ImageView>(Rect { 0, 0, kImageSize, kImageSize }))
    , m_titleLabel(makeView<Label>())
    , m_summaryLabel(makeView<Label>())
{
    m_connectionImage->setContentMode(ContentMode::ScaleAspectFit);
    m_titleLabel->setFont(MPCellTheme::boldCustomFontWithSize(18));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setTextColor(Color::fromRGB255(60, 60, 60));
    m_summaryLabel->setFont(MPCellTheme::regularCustomFontWithSize(14));
    m_summaryLabel->setTextAlignment(TextAlignment::Center);
    m_summaryLabel->setTextColor(Color::white(0.45));
    m_summaryLabel->setNumberOfLines(0);
    m_summaryLabel->setLineBreakMode(LineBreakMode::WordWrap);
    addSubview(m_connectionImage);
    addSubview(m_titleLabel);
    addSubview(m_summaryLabel);
}

void MPiPhoneAboutView::setupWithTitle(const std::string& title, const std::string& imageName, const std::string& summary)
{
    m_titleLabel->setText(title);
    m_connectionImage->setImage(Image::named(imageName));
    m_summaryLabel->setText(summary);
    setNeedsLayout();
}

double MPiPhoneAboutView::titleHeight(double width) const
{
    return std::max(0.0, m_titleLabel->sizeThatFits(Size { width, 0 }).height);
}

double MPiPhoneAboutView::summaryHeight(double width) const
{
    return std::max(0.0, m_summaryLabel->sizeThatFits(Size { width, 0 }).height);
}

// The fixed parts come to 16 + 64 + 8 + 4 + 16 = 108 points, and the two labels add to that. For a
// width of 320 the labels are measured at 320 - 32 = 288. The width itself is returned as given.
Size MPiPhoneAboutView::sizeThatFits(Size size) const
{
    const double width = std::max(0.0, size.width - 2 * kMargin);
    const double height = kMargin + kImageSize + 8 + titleHeight(width) + 4 + summaryHeight(width) + kMargin;
    return Size { size.width, height };
}

void MPiPhoneAboutView::layoutSubviews()
{
    View::layoutSubviews();
    const double width = bounds().size.width;
    const double textWidth = std::max(0.0, width - 2 * kMargin);
    double y = kMargin;
    // At a width of 320 the picture starts at x = 128 and the title below it at y = 88.
    m_connectionImage->setFrame(Rect { (width - kImageSize) / 2, y, kImageSize, kImageSize });
    y += kImageSize + 8;
    const double title = titleHeight(textWidth);
    m_titleLabel->setFrame(Rect { kMargin, y, textWidth, title });
    y += title + 4;
    m_summaryLabel->setFrame(Rect { kMargin, y, textWidth, summaryHeight(textWidth) });
}
