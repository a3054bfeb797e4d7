/*
 * Shows a button's title in a wrapping, centred label on a clear face that covers the button. The
 * title is kept in m_title and refresh copies it to the label, so the face can be rebuilt without
 * losing it.
 */
#include "ui/MPAttributedTextButton.h"

#include "ui/UIView+MPExtension.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPAttributedTextButton);

namespace attributed_text_button_detail {
// The face: the label inset a little from the button's edges.
constexpr double kLabelInset = 8.0;

std::shared_ptr<View> makeFace(std::shared_ptr<Label>& titleLabel)
{
    auto face = makeView<View>();
    face->setBackgroundColor(Color::clear());
    // Taps go to the button beneath.
    face->setUserInteractionEnabled(false);
    titleLabel = makeView<Label>();
    titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    titleLabel->setNumberOfLines(0);
    titleLabel->setLineBreakMode(LineBreakMode::WordWrap);
    titleLabel->setTextAlignment(TextAlignment::Center);
    titleLabel->setTextColor(Color::blueColor());
    face->addSubview(titleLabel);
    // The label needs its superview before these constraints are added. With 8 points at each
    // side, a 100-point button gives it 84.
    UIView_MPExtension::addHorizontalContraintsInSuperviewWithLeftOffset(*titleLabel, kLabelInset, kLabelInset);
    UIView_MPExtension::centerVerticallyInSuperview(*titleLabel);
    return face;
}
} // namespace attributed_text_button_detail

MPAttributedTextButton::MPAttributedTextButton(Rect frame)
    : Button(frame)
{
    loadContentView();
}

void MPAttributedTextButton::loadContentView()
{
    if (m_contentView)
        m_contentView->removeFromSuperview();
    // makeFace also replaces m_titleLabel, so the new label is blank until refresh below fills it
    // in.
    m_contentView = attributed_text_button_detail::makeFace(m_titleLabel);
    m_contentView->setFrame(bounds());
    // Lets the face follow the button's later size changes, since its frame is set only here.
    m_contentView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(m_contentView);
    refresh();
}

void MPAttributedTextButton::refresh()
{
    if (!m_contentView)
        return;
    if (m_titleLabel) {
        m_titleLabel->setText(m_title);
        m_titleLabel->setPreferredMaxLayoutWidth(m_titleLabel->frame().width());
    }
    // A button still being made has no owner to lay out under; it is laid
    // out when first shown.
    if (!weak_from_this().expired())
        m_contentView->layoutIfNeeded();
}

void MPAttributedTextButton::setTitle(const std::string& title)
{
    // An unchanged title skips the needless layout.
    if (title == m_title)
        return;
    m_title = title;
    refresh();
}

void MPAttributedTextButton::setHighlighted(bool highlighted)
{
    Button::setHighlighted(highlighted);
    // The colour is set on the label directly, so a rebuilt face starts blue again.
    if (m_titleLabel)
        m_titleLabel->setTextColor(highlighted ? Color::black() : Color::blueColor());
}
