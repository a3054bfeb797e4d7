/*
 * Lays out a table row with a fixed-size picture on the left and a wrapping label beside it.
 * heightForWidth() and layoutSubviews() both take the label's width from messageWidth(), so a row
 * measured at its real width has room for its text when laid out.
 */
#include "supplies/notifications/MPStatusDetailsCell.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Image.h"

PLATFORM_DEFINE_CLASS(MPStatusDetailsCell);

MPStatusDetailsCell::MPStatusDetailsCell()
    : TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    if (auto background = platform::Image::named("iPhonzAdadeerSettingsCellBackground")) {
        auto backgroundView = platform::makeView<platform::ImageView>();
        backgroundView->setImage(background->resizable({ 0, 0, 1, 0 }, platform::ImageResizingMode::Stretch));
        setBackgroundView(backgroundView);
    }
    m_severityImage = platform::makeView<platform::ImageView>();
    m_messageLabel = platform::makeView<platform::Label>();
    m_messageLabel->setNumberOfLines(0);
    contentView().addSubview(m_severityImage);
    contentView().addSubview(m_messageLabel);
}

double MPStatusDetailsCell::messageWidth(double cellWidth) const
{
    // A cell 320 wide leaves 320 - 12 - 24 - 12 - 32 = 240 for the text; a very narrow cell gives
    // 0, not a negative width.
    return std::max(0.0, cellWidth - kMargin - kImageSize - kMargin - kAccessoryRoom);
}

double MPStatusDetailsCell::heightForWidth(double width) const
{
    const double text = std::ceil(m_messageLabel->sizeThatFits({ messageWidth(width), 10000 }).height);
    // Text 40 high needs 40 + 24 + 1 = 65; text of 19 or less gets the minimum.
    return std::max(kMinimumHeight, text + 2 * kMargin + 1);
}

void MPStatusDetailsCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const double width = bounds().size.width;
    const double height = std::max(0.0, bounds().size.height - 1);
    const double textWidth = messageWidth(width);
    m_messageLabel->setPreferredMaxLayoutWidth(textWidth);
    m_severityImage->setFrame({ kMargin, std::round((height - kImageSize) / 2), kImageSize, kImageSize });
    m_messageLabel->setFrame({ kMargin + kImageSize + kMargin, 0, textWidth, height });
}
