/*
 * Shows a title, an image and a background that depend on the control's state. Each kind of
 * content has a table by state, and lookup() picks the entry for the current one. Most setters and
 * every state change here end in refresh(), which creates the label and image view when first
 * needed, copies the current entries into them and asks for layout and drawing. Layout then places
 * both views side by side, while the background is drawn by the button itself.
 */
#include "platform/ui/Button.h"

#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform {

PLATFORM_DEFINE_CLASS(Button);

Button::Button() { init(); }
Button::Button(Rect frame) : Control(frame) { init(); }
Button::Button(ButtonType type) : m_type(type) { init(); }

// Reads m_type, so the type must be set before the constructor body runs. The titles given here go
// through setTitle() and so already create the label.
void Button::init()
{
    setOpaque(false);
    if (m_type == ButtonType::ContactAdd)
        setTitle("+", ControlStateNormal);
    if (m_type == ButtonType::InfoLight || m_type == ButtonType::InfoDark || m_type == ButtonType::DetailDisclosure)
        setTitle("\u24D8", ControlStateNormal);
}

template <class T>
const T* Button::lookup(const std::map<unsigned, T>& m, unsigned state) const
{
    // The exact state, then its most important part, then normal.
    const unsigned candidates[] = { state, state & ControlStateDisabled, state & ControlStateSelected, state & ControlStateHighlighted };
    // For selected and highlighted together, with entries for highlighted and normal only, the
    // exact pair fails, the disabled part is zero, selected is not found, and highlighted is
    // taken. Disabled beats selected, which beats highlighted.
    for (unsigned s : candidates) {
        // A zero part means the state lacks that flag. Looking it up would return the normal entry
        // too early, before the remaining parts had been tried.
        if (s == 0 && state != 0)
            continue;
        if (auto it = m.find(s); it != m.end())
            return &it->second;
    }
    if (auto it = m.find(ControlStateNormal); it != m.end())
        return &it->second;
    return nullptr;
}

void Button::setTitle(const std::string& title, unsigned state)
{
    m_titles[state] = title;
    refresh();
}

std::optional<std::string> Button::titleForState(unsigned state) const
{
    if (auto* t = lookup(m_titles, state))
        return *t;
    return std::nullopt;
}

void Button::setAttributedTitle(const AttributedString& title, unsigned state)
{
    m_attributedTitles[state] = title;
    refresh();
}

void Button::setTitleColor(const Color& color, unsigned state)
{
    m_titleColors[state] = color;
    refresh();
}

Color Button::titleColorForState(unsigned state) const
{
    // A colour set for normal also answers for the other states through the fallback, so the
    // built-in colours below apply only when neither the state nor normal has one. Among those,
    // disabled is tested before highlighted.
    if (auto* c = lookup(m_titleColors, state))
        return *c;
    if (m_type == ButtonType::Custom)
        return Color::whiteColor();
    Color tint = tintColor();
    if (state & ControlStateDisabled)
        return Color::white(0.55, 1);
    if (state & ControlStateHighlighted)
        return tint.withAlpha(0.2);
    return tint;
}

void Button::setTitleShadowColor(const Color& color, unsigned state) { m_shadowColors[state] = color; }

void Button::setImage(std::shared_ptr<Image> image, unsigned state)
{
    m_images[state] = std::move(image);
    refresh();
}

std::shared_ptr<Image> Button::imageForState(unsigned state) const
{
    auto* i = lookup(m_images, state);
    // Null both when no entry matches and when the matching entry holds a null picture.
    return i ? *i : nullptr;
}

void Button::setBackgroundImage(std::shared_ptr<Image> image, unsigned state)
{
    m_backgrounds[state] = std::move(image);
    refresh();
}

std::shared_ptr<Image> Button::backgroundImageForState(unsigned state) const
{
    auto* i = lookup(m_backgrounds, state);
    return i ? *i : nullptr;
}

std::string Button::currentTitle() const
{
    // An attributed title wins whenever the lookup finds one, even if it is only the normal entry
    // and a plain title exists for the exact state.
    if (auto* a = lookup(m_attributedTitles, state()))
        return a->string();
    return titleForState(state()).value_or("");
}

Color Button::currentTitleColor() const { return titleColorForState(state()); }
std::shared_ptr<Image> Button::currentImage() const { return imageForState(state()); }
std::shared_ptr<Image> Button::currentBackgroundImage() const { return backgroundImageForState(state()); }

Label& Button::titleLabel() { return *titleLabelRef(); }

std::shared_ptr<Label> Button::titleLabelRef()
{
    // Asking for the label creates it, even on a button with no title.
    if (!m_titleLabel) {
        m_titleLabel = makeView<Label>();
        m_titleLabel->setFont(Font::systemFont(15));
        m_titleLabel->setTextAlignment(TextAlignment::Left);
        m_titleLabel->setLineBreakMode(LineBreakMode::TruncateMiddle);
        addSubview(m_titleLabel);
        // Fills the new label with the current title and colour. m_titleLabel is already set, so
        // refresh() does not come back here to make another.
        refresh();
    }
    return m_titleLabel;
}

ImageView& Button::imageView() { return *imageViewRef(); }

std::shared_ptr<ImageView> Button::imageViewRef()
{
    if (!m_imageView) {
        m_imageView = makeView<ImageView>();
        m_imageView->setContentMode(ContentMode::Center);
        // Index 0 puts the picture behind the title, whichever of the two was created first.
        insertSubview(m_imageView, 0);
        refresh();
    }
    return m_imageView;
}

void Button::refresh()
{
    // Views are made only once their table has an entry. The call runs a nested refresh() that
    // finishes before this one continues.
    if (!m_titleLabel && (!m_titles.empty() || !m_attributedTitles.empty()))
        titleLabelRef();
    if (!m_imageView && !m_images.empty())
        imageViewRef();
    if (m_titleLabel) {
        if (auto* a = lookup(m_attributedTitles, state()))
            m_titleLabel->setAttributedText(*a);
        else
            m_titleLabel->setText(titleForState(state()).value_or(""));
        m_titleLabel->setTextColor(currentTitleColor());
    }
    if (m_imageView) {
        m_imageView->setImage(currentImage());
        double alpha = 1;
        // A highlighted system button gets 0.2 even when it is disabled as well, because this test
        // comes first.
        if (m_type == ButtonType::System && isHighlighted())
            alpha = 0.2;
        else if (m_adjustsImageWhenDisabled && !isEnabled())
            alpha = 0.5;
        m_imageView->setAlpha(alpha);
    }
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    setNeedsDisplay();
}

void Button::setHighlighted(bool h)
{
    // The base class must store the flag first, since refresh() reads state(). The enabled and
    // selected setters follow the same order.
    Control::setHighlighted(h);
    refresh();
}

void Button::setEnabled(bool e)
{
    Control::setEnabled(e);
    refresh();
}

void Button::setSelected(bool s)
{
    Control::setSelected(s);
    refresh();
}

// The default title colour of a non-custom button comes from the tint, so the label has to be
// coloured again.
void Button::tintColorDidChange() { refresh(); }

void Button::setContentEdgeInsets(const EdgeInsets& i)
{
    // These insets count in sizeThatFits(), so the intrinsic size must be invalidated too. The
    // title and image insets do not count there and need only a new layout.
    m_contentInsets = i;
    refresh();
}

void Button::setTitleEdgeInsets(const EdgeInsets& i)
{
    m_titleInsets = i;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& i)
{
    m_imageInsets = i;
    setNeedsLayout();
}

Size Button::titleSize() const
{
    std::string title = currentTitle();
    // Measuring uses the label's font, so without a label the size is zero.
    if (title.empty() || !m_titleLabel)
        return {};
    if (auto* a = lookup(m_attributedTitles, state())) {
        TextStyle s;
        s.font = m_titleLabel->font();
        return TextLayout(*a, s, 0).size();
    }
    return TextLayout::measure(title, m_titleLabel->font());
}

Size Button::imageSize() const
{
    auto image = currentImage();
    return image ? image->size() : Size {};
}

Rect Button::contentRectForBounds(const Rect& b) const { return b.inset(m_contentInsets); }

namespace {
// Lays image and title side by side within the content rectangle.
void placeContent(const Button& button, const Rect& content, Size image, Size title, Rect& imageRect, Rect& titleRect)
{
    // With a content width of 100 from x = 0, an image of 20 and a title of 50, the total is 70
    // and centring starts at 15: image at 15, title at 35. A title of 100 would be cut to 80 and
    // the image would start at 0.
    double total = image.width + title.width;
    double avail = content.width();
    // Only the title gives way; the image keeps its width even when it is wider than the content.
    if (total > avail)
        title.width = std::max(0.0, avail - image.width);
    // Added up again, because the title may just have become narrower and the alignment below
    // needs the real total.
    total = image.width + title.width;
    double x = content.x();
    switch (button.contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::Center:
    // Fill is placed like centre; nothing is stretched.
    case ContentHorizontalAlignment::Fill: x = content.x() + std::round((avail - total) / 2); break;
    case ContentHorizontalAlignment::Left: break;
    case ContentHorizontalAlignment::Right: x = content.maxX() - total; break;
    }
    auto vert = [&](double h) {
        switch (button.contentVerticalAlignment()) {
        case ContentVerticalAlignment::Top: return content.y();
        case ContentVerticalAlignment::Bottom: return content.maxY() - h;
        default: return content.y() + std::round((content.height() - h) / 2);
        }
    };
    imageRect = { x, vert(image.height), image.width, image.height };
    // The title's height is limited to the content's, so a tall title is not centred beyond its
    // edges. The image's height is not limited.
    double th = std::min(title.height, content.height());
    titleRect = { x + image.width, vert(th), title.width, th };
}
} // namespace

Rect Button::titleRectForContentRect(const Rect& content) const
{
    Rect ir, tr;
    placeContent(*this, content, imageSize(), titleSize(), ir, tr);
    // The insets are applied after both parts are placed, so moving the title leaves the image
    // where it was, and the same holds the other way round.
    return tr.inset(m_titleInsets);
}

Rect Button::imageRectForContentRect(const Rect& content) const
{
    Rect ir, tr;
    placeContent(*this, content, imageSize(), titleSize(), ir, tr);
    return ir.inset(m_imageInsets);
}

// The proposed size is ignored. The background picture's size is a lower limit, not an addition: a
// title of 40.2 by 18 without insets or image asks for 41 by 18, and with a 60 by 44 background
// for 60 by 44. A system button is at least 30 high.
Size Button::sizeThatFits(Size) const
{
    Size t = titleSize(), i = imageSize();
    double w = t.width + i.width + m_contentInsets.left + m_contentInsets.right;
    double h = std::max(t.height, i.height) + m_contentInsets.top + m_contentInsets.bottom;
    if (auto bg = currentBackgroundImage()) {
        w = std::max(w, bg->size().width);
        h = std::max(h, bg->size().height);
    }
    if (m_type == ButtonType::System && h < 30)
        h = 30;
    return { std::ceil(w), std::ceil(h) };
}

Size Button::intrinsicContentSize() const { return sizeThatFits({}); }

double Button::firstBaselineOffsetFromTop() const
{
    if (!m_titleLabel)
        return kNoIntrinsicMetric;
    // Worked out from the bounds and not from the label's frame, so the answer does not depend on
    // a layout having run.
    Rect content = contentRectForBounds(bounds());
    Rect t = titleRectForContentRect(content);
    return t.y() + m_titleLabel->firstBaselineOffsetFromTop();
}

void Button::layoutSubviews()
{
    Rect content = contentRectForBounds(bounds());
    if (m_imageView)
        m_imageView->setFrame(imageRectForContentRect(content));
    if (m_titleLabel)
        m_titleLabel->setFrame(titleRectForContentRect(content));
}

void Button::draw(GraphicsContext& context, const Rect&)
{
    // Drawn in the button's own content, which lies beneath the image and title subviews. The
    // touch mark, a half-transparent white circle 30 points across, goes over the background.
    if (auto bg = currentBackgroundImage())
        context.drawImage(bg, backgroundRectForBounds(bounds()));
    if (m_showsTouch && isHighlighted()) {
        context.setFillColor(Color(1, 1, 1, 0.5));
        context.fillPath(Path::ellipse(rectFromCenter(bounds().center(), { 30, 30 })));
    }
}

} // namespace platform
