#include "platform/ui/TextField.h"

#include <cctype>
#include <cstring>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/UINotifications.h"
#include "platform/ui/Window.h"

namespace platform {

PLATFORM_DEFINE_CLASS(TextField);

namespace {
constexpr double kClearSize = 19;

bool allowedFor(KeyboardType type, const std::string& text)
{
    auto all = [&](auto pred) {
        for (unsigned char c : text)
            if (!pred(c))
                return false;
        return true;
    };
    switch (type) {
    case KeyboardType::NumberPad: return all([](unsigned char c) { return std::isdigit(c) != 0; });
    case KeyboardType::DecimalPad: return all([](unsigned char c) { return std::isdigit(c) || c == '.' || c == ','; });
    case KeyboardType::PhonePad: return all([](unsigned char c) { return std::isdigit(c) || std::strchr("+*#() -", c); });
    default: return true;
    }
}

// The byte length of the last UTF-8 character of `s`.
std::size_t lastCharacterLength(const std::string& s)
{
    std::size_t n = 0;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        ++n;
        if ((static_cast<unsigned char>(*it) & 0xC0) != 0x80)
            break;
    }
    return n;
}

std::size_t characterCount(const std::string& s)
{
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}
} // namespace

TextField::TextField() { init(); }
TextField::TextField(Rect frame) : Control(frame) { init(); }

void TextField::init()
{
    setOpaque(false);
    setContentVerticalAlignment(ContentVerticalAlignment::Center);
}

void TextField::setText(const std::string& text)
{
    m_text = text;
    m_caret = m_text.size();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void TextField::setPlaceholder(const std::string& p)
{
    m_placeholder = p;
    setNeedsDisplay();
}

void TextField::setFont(const Font& f)
{
    m_font = f;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void TextField::setTextColor(const Color& c)
{
    m_textColor = c;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment a)
{
    m_alignment = a;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle s)
{
    m_borderStyle = s;
    if (s == TextBorderStyle::RoundedRect && !backgroundColor())
        setBackgroundColor(Color::whiteColor());
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void TextField::setBackgroundImage(std::shared_ptr<Image> image)
{
    m_background = std::move(image);
    setNeedsDisplay();
}

void TextField::setClearButtonMode(TextFieldViewMode m)
{
    m_clearMode = m;
    setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> v)
{
    if (m_leftView)
        m_leftView->removeFromSuperview();
    m_leftView = std::move(v);
    if (m_leftView)
        addSubview(m_leftView);
    setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> v)
{
    if (m_rightView)
        m_rightView->removeFromSuperview();
    m_rightView = std::move(v);
    if (m_rightView)
        addSubview(m_rightView);
    setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode m)
{
    m_leftMode = m;
    setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode m)
{
    m_rightMode = m;
    setNeedsLayout();
}

void TextField::setSecureTextEntry(bool s)
{
    m_secure = s;
    setNeedsDisplay();
}

bool TextField::showsView(TextFieldViewMode mode) const
{
    switch (mode) {
    case TextFieldViewMode::Never: return false;
    case TextFieldViewMode::Always: return true;
    case TextFieldViewMode::WhileEditing: return m_editing;
    case TextFieldViewMode::UnlessEditing: return !m_editing;
    }
    return false;
}

bool TextField::showsClearButton() const { return !m_text.empty() && showsView(m_clearMode); }

Rect TextField::leftViewRectForBounds(const Rect& b) const
{
    if (!m_leftView)
        return {};
    Size s = m_leftView->frame().size;
    return { 0, std::round((b.height() - s.height) / 2), s.width, s.height };
}

Rect TextField::rightViewRectForBounds(const Rect& b) const
{
    if (!m_rightView)
        return {};
    Size s = m_rightView->frame().size;
    return { b.width() - s.width, std::round((b.height() - s.height) / 2), s.width, s.height };
}

Rect TextField::clearButtonRectForBounds(const Rect& b) const
{
    double right = m_rightView && showsView(m_rightMode) ? rightViewRectForBounds(b).x() : b.width();
    return { right - kClearSize - 6, std::round((b.height() - kClearSize) / 2), kClearSize, kClearSize };
}

Rect TextField::textRectForBounds(const Rect& b) const
{
    double pad = m_borderStyle == TextBorderStyle::None ? 0 : 7;
    double left = pad, right = b.width() - pad;
    if (m_leftView && showsView(m_leftMode))
        left = std::max(left, leftViewRectForBounds(b).maxX());
    if (m_rightView && showsView(m_rightMode))
        right = std::min(right, rightViewRectForBounds(b).x());
    if (showsClearButton())
        right = std::min(right, clearButtonRectForBounds(b).x() - 2);
    return { left, b.y(), std::max(0.0, right - left), b.height() };
}

Size TextField::intrinsicContentSize() const
{
    double h = std::ceil(m_font.lineHeight()) + (m_borderStyle == TextBorderStyle::RoundedRect ? 9 : (m_borderStyle == TextBorderStyle::None ? 0 : 6));
    return { kNoIntrinsicMetric, std::max(h, m_borderStyle == TextBorderStyle::RoundedRect ? 30.0 : 0.0) };
}

Size TextField::sizeThatFits(Size size) const
{
    double w = TextLayout::measure(displayedText().empty() ? m_placeholder : displayedText(), m_font).width + 14;
    return { w, intrinsicContentSize().height };
}

double TextField::firstBaselineOffsetFromTop() const
{
    return std::round((bounds().height() - m_font.lineHeight()) / 2) + m_font.ascender();
}

void TextField::layoutSubviews()
{
    const Rect b = bounds();
    if (m_leftView) {
        m_leftView->setHidden(!showsView(m_leftMode));
        m_leftView->setFrame(leftViewRectForBounds(b));
    }
    if (m_rightView) {
        m_rightView->setHidden(!showsView(m_rightMode));
        m_rightView->setFrame(rightViewRectForBounds(b));
    }
}

std::string TextField::displayedText() const
{
    if (!m_secure)
        return m_text;
    std::string bullets;
    for (std::size_t i = 0, n = characterCount(m_text); i < n; ++i)
        bullets += "\u2022";
    return bullets;
}

void TextField::draw(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    if (m_background) {
        context.drawImage(m_background, b);
    } else if (m_borderStyle == TextBorderStyle::RoundedRect) {
        context.setStrokeColor(Color::white(0.8));
        context.setLineWidth(1);
        context.strokePath(Path::roundedRect(b.insetBy(0.5, 0.5), 5));
    } else if (m_borderStyle == TextBorderStyle::Line || m_borderStyle == TextBorderStyle::Bezel) {
        context.setStrokeColor(Color::white(0.3));
        context.setLineWidth(1);
        context.strokeRect(b.insetBy(0.5, 0.5));
    }
    Rect r = m_editing ? editingRectForBounds(b) : textRectForBounds(b);
    std::string shown = displayedText();
    TextStyle style;
    style.font = m_font;
    style.alignment = m_alignment;
    style.lineBreakMode = m_editing ? LineBreakMode::TruncateHead : LineBreakMode::TruncateTail;
    style.color = shown.empty() ? Color::white(0.7) : m_textColor;
    if (!isEnabled())
        style.color = style.color.withAlpha(0.5);
    TextLayout layout(shown.empty() ? m_placeholder : shown, style, r.width());
    double y = r.y() + std::round((r.height() - std::ceil(m_font.lineHeight())) / 2);
    context.save();
    context.clipToRect(r);
    layout.draw(context, { r.x(), y });
    if (m_editing) {
        // The caret sits after the characters before it (bullets count one each).
        std::size_t caretOffset = std::min(m_caret, m_text.size());
        std::string before = m_secure ? std::string() : m_text.substr(0, caretOffset);
        if (m_secure)
            for (std::size_t i = 0, n = characterCount(m_text.substr(0, caretOffset)); i < n; ++i)
                before += "\u2022";
        double prefix = TextLayout::measure(before, m_font).width;
        double full = layout.size().width;
        double x0 = r.x();
        if (m_alignment == TextAlignment::Center)
            x0 = r.midX() - (shown.empty() ? 0 : full / 2);
        else if (m_alignment == TextAlignment::Right)
            x0 = r.maxX() - (shown.empty() ? 0 : full);
        double caret = std::min(x0 + prefix + (caretOffset > 0 ? 1 : 0), r.maxX() - 2);
        context.setFillColor(tintColor());
        context.fillRect({ caret, y, 2, std::ceil(m_font.lineHeight()) });
    }
    context.restore();
    if (showsClearButton()) {
        Rect c = clearButtonRectForBounds(b);
        context.setFillColor(Color::white(0.7));
        context.fillPath(Path::ellipse(c));
        Path cross;
        Rect i = c.insetBy(6, 6);
        cross.moveTo({ i.minX(), i.minY() });
        cross.lineTo({ i.maxX(), i.maxY() });
        cross.moveTo({ i.maxX(), i.minY() });
        cross.lineTo({ i.minX(), i.maxY() });
        context.setStrokeColor(Color::whiteColor());
        context.setLineWidth(1.5);
        context.strokePath(cross);
    }
}

bool TextField::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    auto keep = self();
    if (auto d = delegate(); d && !d->shouldBeginEditing(*this))
        return false;
    if (!Control::becomeFirstResponder())
        return false;
    m_editing = true;
    if (m_clearsOnBegin)
        m_text.clear();
    setNeedsLayout();
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    if (auto d = delegate())
        d->didBeginEditing(*this);
    postUINotification(kTextFieldTextDidBeginEditingNotification, this);
    if (Window* w = window())
        w->keyboardFocusChanged();
    return true;
}

bool TextField::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    auto keep = self();
    if (auto d = delegate(); d && !d->shouldEndEditing(*this))
        return false;
    if (!Control::resignFirstResponder())
        return false;
    m_editing = false;
    setNeedsLayout();
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    if (auto d = delegate())
        d->didEndEditing(*this);
    postUINotification(kTextFieldTextDidEndEditingNotification, this);
    if (Window* w = window())
        w->keyboardFocusChanged();
    return true;
}

void TextField::replace(std::size_t start, std::size_t length, const std::string& replacement)
{
    if (auto d = delegate(); d && !d->shouldChangeCharacters(*this, start, length, replacement))
        return;
    m_text.replace(start, length, replacement);
    m_caret = std::min(start + replacement.size(), m_text.size());
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    postUINotification(kTextFieldTextDidChangeNotification, this);
}

void TextField::insertText(const std::string& text)
{
    if (!m_editing || text.empty() || !allowedFor(m_keyboardType, text))
        return;
    auto keep = self();
    replace(std::min(m_caret, m_text.size()), 0, text);
}

void TextField::deleteBackward()
{
    std::size_t caret = std::min(m_caret, m_text.size());
    if (!m_editing || caret == 0)
        return;
    auto keep = self();
    std::size_t n = lastCharacterLength(m_text.substr(0, caret));
    replace(caret - n, n, "");
}

void TextField::moveCaret(CaretMove move)
{
    if (!m_editing)
        return;
    std::size_t caret = std::min(m_caret, m_text.size());
    switch (move) {
    case CaretMove::Start: caret = 0; break;
    case CaretMove::End: caret = m_text.size(); break;
    case CaretMove::Left:
        if (caret > 0)
            caret -= lastCharacterLength(m_text.substr(0, caret));
        break;
    case CaretMove::Right:
        while (caret < m_text.size()) {
            ++caret;
            if (caret == m_text.size() || (static_cast<unsigned char>(m_text[caret]) & 0xC0) != 0x80)
                break;
        }
        break;
    }
    m_caret = caret;
    setNeedsDisplay();
}

void TextField::insertNewline()
{
    if (!m_editing)
        return;
    auto keep = self();
    if (auto d = delegate(); d && !d->shouldReturn(*this))
        return;
    bool exits = hasActionsForEvents(ControlEventEditingDidEndOnExit);
    sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
    if (exits)
        resignFirstResponder();
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event)
{
    Control::touchesEnded(touches, event);
    if (!isEnabled() || touches.empty())
        return;
    Point p = touches.front()->locationInView(this);
    if (showsClearButton() && clearButtonRectForBounds(bounds()).insetBy(-6, -6).contains(p)) {
        auto d = delegate();
        if (!d || d->shouldClear(*this))
            replace(0, m_text.size(), "");
        return;
    }
    becomeFirstResponder();
}

} // namespace platform
