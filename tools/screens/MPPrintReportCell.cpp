/*
 * Lays out a title on the left and an action button on the right, and passes a tap on the button
 * to the delegate. The button's width comes from its title unless one has been set, and the label
 * gets the room that is left.
 */
#include "tools/screens/MPPrintReportCell.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(MPPrintReportCell);

MPPrintReportCell::MPPrintReportCell(std::string printReportName)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
    , m_printReportName(std::move(printReportName))
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    m_button = platform::Button::withType(platform::ButtonType::System);
    contentView().addSubview(m_button);
    m_button->addAction(
        [this](platform::Control&) {
            // Looked up at the tap, so the delegate may be set later, and one that is gone makes
            // the tap do nothing.
            if (auto delegate = m_delegate.lock())
                delegate->printReportCellWantsToPrint(*this);
        },
        platform::ControlEventTouchUpInside, "print");
}

void MPPrintReportCell::setTitle(const std::string& title)
{
    textLabel().setText(title);
}

void MPPrintReportCell::setButtonTitle(const std::string& title)
{
    m_button->setTitle(title, platform::ControlStateNormal);
    setNeedsLayout();
}

std::string MPPrintReportCell::buttonTitle() const
{
    return m_button->titleForState(platform::ControlStateNormal).value_or("");
}

double MPPrintReportCell::buttonWidth() const
{
    // Zero or less means no width is set, and the title is measured: 60 wide gives 60 + 30 = 90.
    if (m_buttonWidth > 0)
        return m_buttonWidth;
    return m_button->sizeThatFits(platform::Size { 1000, 44 }).width + 2 * kButtonMargin;
}

void MPPrintReportCell::setButtonWidth(double width)
{
    m_buttonWidth = width;
    setNeedsLayout();
}

void MPPrintReportCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const platform::Rect bounds = contentView().bounds();
    const double width = buttonWidth();
    // A row 44 high gives a button of 36 at y 4.
    const double height = std::min(36.0, bounds.size.height - 8);
    m_button->setFrame(platform::Rect { bounds.size.width - width - kButtonMargin, (bounds.size.height - height) / 2, width, height });
    auto label = textLabelRef();
    platform::Rect frame = label->frame();
    // With 320 wide, a button of 90 and a label at 15, the button starts at 215 and the label ends
    // at 185.
    frame.size.width = std::max(0.0, bounds.size.width - width - 3 * kButtonMargin - frame.origin.x);
    label->setFrame(frame);
}
