/*
 * Draws text with tappable link ranges and turns touches into delegate calls. Links sit in
 * m_links, and updateLinksHighlight paints their attributes over the text, then rebuilds the
 * layout that both drawing and hit testing read. A touch that lands on a link sets m_pressedLink;
 * lifting the finger opens that link, while a pan that leaves it drops the press. Attribute sets
 * are cached and built on demand, so a setter has to reset the ones it affects before it repaints.
 */
#include "ui/MPLinkLabel.h"

#include <cmath>
#include <limits>

#include "platform/graphics/GraphicsContext.h"
#include "ui/NSString+MPLinkLabelAdditions.h"
#include "ui/UIColor+KELColors.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPLinkLabel);

namespace link_label_detail {

constexpr double kFloatEpsilon = 1.1920929e-7;
constexpr double kLargestFloat = 3.4028235e38;

// Takes the smaller and larger edge on each axis, so a rectangle of negative size works too:
// origin.x 10 with width -4 covers 6 to 10. Points on an edge count as inside.
bool containsInclusive(const Rect& r, Point p)
{
    const double x0 = std::min(r.origin.x, r.origin.x + r.size.width);
    const double x1 = std::max(r.origin.x, r.origin.x + r.size.width);
    const double y0 = std::min(r.origin.y, r.origin.y + r.size.height);
    const double y1 = std::max(r.origin.y, r.origin.y + r.size.height);
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

} // namespace link_label_detail

MPLinkLabel::MPLinkLabel()
{
    linkLabelInit();
}

MPLinkLabel::MPLinkLabel(Rect frame)
    : Label(frame)
{
    linkLabelInit();
}

MPLinkLabel::~MPLinkLabel()
{
    // The recogniser is shared and may outlive the label, so it must not keep it as its delegate.
    if (m_gestureRecognizer)
        m_gestureRecognizer->setDelegate({});
}

void MPLinkLabel::linkLabelInit()
{
    setNumberOfLines(0);
}

std::shared_ptr<MPLinkLabel> MPLinkLabel::linkWithText(const std::string& text, const URL& url)
{
    auto label = makeView<MPLinkLabel>();
    label->setNumberOfLines(0);
    label->setUserInteractionEnabled(true);
    label->setText(text);
    label->setUnderlinesLinks(false);
    label->setExclusiveTouch(true);
    // setText clears the links, so the link is added after it. Its length is that of the whole
    // text, which makes appliesLinkToWholeText true.
    label->addLinkForRange(0, text.size(), url);
    label->m_defaultColor = label->textColor();
    return label;
}

void MPLinkLabel::setupLinkLabelWithTaggedString(const std::string& tagged, const std::vector<URL>& urls)
{
    const auto linkTexts = NSString_MPLinkLabelAdditions::linkStringsFromTaggedString(tagged);
    if (tagged.empty() || urls.empty() || linkTexts.size() != urls.size()) {
        setText(tagged);
        return;
    }
    setText(NSString_MPLinkLabelAdditions::stringByRemovingLinkTags(tagged));
    for (std::size_t i = 0; i < linkTexts.size(); ++i) {
        if (linkTexts[i].empty())
            continue;
        // The search starts from the beginning each time, so a link text that also occurs earlier
        // is linked there: with the last word of "help me: help" tagged, the link lands at 0, not
        // 9.
        const std::size_t at = text().find(linkTexts[i]);
        if (at != std::string::npos)
            addLinkForRange(at, linkTexts[i].size(), urls[i]);
    }
}

void MPLinkLabel::addLinkForRange(std::size_t location, std::size_t length, const std::optional<URL>& url)
{
    if (!url)
        return;
    m_links.push_back(std::make_shared<const MPLinkLabelLink>(MPLinkLabelLink { location, length, *url }));
    updateLinksHighlight();
}

void MPLinkLabel::cancelTouches()
{
    // A touch that ends later finds no pressed link and opens nothing.
    m_pressedLink = nullptr;
    updateLinksHighlight();
}

bool MPLinkLabel::appliesLinkToWholeText() const
{
    return m_links.size() == 1 && m_links.front()->length == attributedText().length();
}

// Colours and attribute sets

const Color& MPLinkLabel::linkColor()
{
    if (!m_linkColor)
        m_linkColor = UIColor_KELColors::controlBlueColorForState(0);
    return *m_linkColor;
}

void MPLinkLabel::setLinkColor(const Color& color)
{
    m_linkColor = color;
    // The colour in use is worked out first, because linkAttributes reads it when
    // updateLinksHighlight rebuilds the set dropped here.
    updateCurrentLinkColor();
    m_linkAttributes.reset();
    updateLinksHighlight();
}

const Color& MPLinkLabel::pressedLinkColor()
{
    if (!m_pressedLinkColor)
        m_pressedLinkColor = UIColor_KELColors::controlBlueColorForState(1);
    return *m_pressedLinkColor;
}

const Color& MPLinkLabel::currentLinkColor()
{
    if (!m_currentLinkColor)
        m_currentLinkColor = linkColor();
    return *m_currentLinkColor;
}

void MPLinkLabel::updateCurrentLinkColor()
{
    // A missing disabled colour falls back to the link colour.
    m_currentLinkColor = isEnabled() || !m_disabledLinkColor ? linkColor() : *m_disabledLinkColor;
}

const Color& MPLinkLabel::defaultColor() const
{
    return m_defaultColor ? *m_defaultColor : textColor();
}

const TextAttributes& MPLinkLabel::regularAttributes()
{
    if (!m_regularAttributes) {
        TextAttributes attributes;
        attributes.font = font();
        attributes.color = defaultColor();
        m_regularAttributes = attributes;
    }
    return *m_regularAttributes;
}

const TextAttributes& MPLinkLabel::linkAttributes()
{
    if (!m_linkAttributes) {
        TextAttributes attributes;
        attributes.font = font();
        attributes.color = currentLinkColor();
        attributes.underline = m_underlinesLinks;
        m_linkAttributes = attributes;
    }
    return *m_linkAttributes;
}

const TextAttributes& MPLinkLabel::pressedLinkAttributes()
{
    if (!m_pressedLinkAttributes) {
        TextAttributes attributes;
        attributes.font = font();
        attributes.color = pressedLinkColor();
        attributes.underline = m_underlinesLinks;
        m_pressedLinkAttributes = attributes;
    }
    return *m_pressedLinkAttributes;
}

void MPLinkLabel::setUnderlinesLinks(bool underlines)
{
    if (underlines == m_underlinesLinks)
        return;
    m_underlinesLinks = underlines;
    m_linkAttributes.reset();
    m_pressedLinkAttributes.reset();
    updateLinksHighlight();
}

// Paints the link attributes over a copy of the current text, then hands it to
// Label::setAttributedText rather than setText, which would clear m_links. Text outside the links
// keeps the attributes it has, so a change of font or text colour must first go through
// resetAttributedTextWithRegularAttributes.
void MPLinkLabel::updateLinksHighlight()
{
    AttributedString text = attributedText();
    for (const auto& link : m_links) {
        if (link->location >= text.length())
            continue;
        // A range that runs past the end is cut: with 5 bytes of text, a link at 3 of length 4
        // covers 2. The location check above keeps the subtraction from wrapping below zero.
        const std::size_t length = std::min(link->length, text.length() - link->location);
        text.addAttributes(link->location, length, link == m_pressedLink ? pressedLinkAttributes() : linkAttributes());
    }
    Label::setAttributedText(text);
    // The drawing reads the layout objects, so they follow every change.
    updateLayoutManagerIfNeeded();
    setNeedsDisplay();
}

void MPLinkLabel::resetAttributedTextWithRegularAttributes()
{
    if (!text().empty())
        Label::setAttributedText(AttributedString(text(), regularAttributes()));
}

// Label operations

void MPLinkLabel::setText(const std::string& text)
{
    // The ranges belong to the old text, so the links and the press go with it.
    m_links.clear();
    m_pressedLink = nullptr;
    Label::setAttributedText(AttributedString(text, regularAttributes()));
    updateLayoutManagerIfNeeded();
}

void MPLinkLabel::setFont(const Font& newFont)
{
    if (newFont == font())
        return;
    // The new font has to be in place before the sets are rebuilt from font(). The reset then
    // paints the whole text as regular, so the links are painted again last.
    Label::setFont(newFont);
    m_regularAttributes.reset();
    m_linkAttributes.reset();
    m_pressedLinkAttributes.reset();
    resetAttributedTextWithRegularAttributes();
    updateLinksHighlight();
}

void MPLinkLabel::setTextColor(const Color& color)
{
    Label::setTextColor(color);
    m_defaultColor = color;
    m_regularAttributes.reset();
    resetAttributedTextWithRegularAttributes();
    updateLinksHighlight();
}

void MPLinkLabel::setEnabled(bool enabled)
{
    Label::setEnabled(enabled);
    setUserInteractionEnabled(enabled);
    // Chooses the link or disabled colour from isEnabled, so it runs after Label::setEnabled and
    // before the link set is rebuilt.
    updateCurrentLinkColor();
    m_linkAttributes.reset();
    updateLinksHighlight();
}

void MPLinkLabel::setPreferredMaxLayoutWidth(double width)
{
    const double previous = preferredMaxLayoutWidth();
    Label::setPreferredMaxLayoutWidth(width);
    if (std::fabs(width - previous) >= link_label_detail::kFloatEpsilon)
        layoutSubviews();
}

// Layout and drawing

TextStyle MPLinkLabel::layoutStyle() const
{
    TextStyle style;
    style.font = font();
    style.color = defaultColor();
    style.alignment = textAlignment();
    // Every line is laid out and drawn whatever the number of lines, so a
    // truncating mode only wraps.
    style.lineBreakMode = lineBreakMode() == LineBreakMode::CharWrap ? LineBreakMode::CharWrap : LineBreakMode::WordWrap;
    style.numberOfLines = 0;
    return style;
}

// Builds a new layout on each call from the text, style and frame width. References returned
// earlier by textLayout become invalid, so don't hold one across a change to the label.
void MPLinkLabel::updateLayoutManagerIfNeeded()
{
    m_layout = std::make_unique<TextLayout>(attributedText(), layoutStyle(), frame().size.width);
}

const TextLayout& MPLinkLabel::textLayout()
{
    if (!m_layout)
        updateLayoutManagerIfNeeded();
    return *m_layout;
}

Size MPLinkLabel::textSizeFittingSize(Size size) const
{
    // An unlimited width is passed to the layout as 0.
    const double width = size.width >= link_label_detail::kLargestFloat ? 0 : size.width;
    TextLayout layout(attributedText(), layoutStyle(), width);
    Size used = layout.size();
    used.height = std::min(used.height, size.height);
    // Rounding up keeps a fractional size from being too small for its own text: 41.2 by 17.5
    // becomes 42 by 18. It follows the height limit, so a limit of 20.5 can give 21.
    return { std::ceil(used.width), std::ceil(used.height) };
}

Size MPLinkLabel::sizeThatFits(Size size) const
{
    return textSizeFittingSize(size);
}

Size MPLinkLabel::intrinsicContentSize() const
{
    double width = preferredMaxLayoutWidth();
    // A preferred width of 0 counts as none, so the text is measured without a width limit.
    if (std::fabs(width) < link_label_detail::kFloatEpsilon)
        width = link_label_detail::kLargestFloat;
    return textSizeFittingSize({ width, link_label_detail::kLargestFloat });
}

void MPLinkLabel::layoutSubviews()
{
    Label::layoutSubviews();
    updateLayoutManagerIfNeeded();
}

void MPLinkLabel::draw(GraphicsContext& context, const Rect&)
{
    const Size frameSize = frame().size;
    const Size textSize = sizeThatFits(frameSize);
    // Shorter text is centred vertically, so 40 points of text in a frame of 100 start at 30;
    // taller text starts at the top.
    const double y = frameSize.height > textSize.height ? (frameSize.height - textSize.height) * 0.5 : 0;
    textLayout().draw(context, { 0, y });
}

// Hit testing and touches

std::optional<std::size_t> MPLinkLabel::glyphIndexForPoint(Point point)
{
    const TextLayout& layout = textLayout();
    auto index = layout.characterIndexAt(point);
    // An index alone is not a hit: the point must also fall within that character's rectangle,
    // edges included.
    if (!index || !link_label_detail::containsInclusive(layout.characterRect(*index), point))
        return std::nullopt;
    return index;
}

MPLinkLabelLinkRef MPLinkLabel::linkForPoint(Point point)
{
    const Rect b = bounds();
    if (point.x < 0 || point.x > b.size.width || point.y < 0 || point.y > b.size.height)
        return nullptr;
    // A link over the whole text takes the full bounds, blank space included, without a character
    // lookup.
    if (appliesLinkToWholeText())
        return m_links.front();
    auto glyph = glyphIndexForPoint(point);
    if (!glyph)
        return nullptr;
    for (const auto& link : m_links) {
        // The end is inclusive: the character just after a link hits it too.
        if (link->location <= *glyph && *glyph <= link->location + link->length)
            return link;
    }
    return nullptr;
}

const std::shared_ptr<PanGestureRecognizer>& MPLinkLabel::gestureRecognizer()
{
    if (!m_gestureRecognizer) {
        m_gestureRecognizer = std::make_shared<PanGestureRecognizer>();
        // The label owns the recogniser, so a strong capture here would form a cycle and neither
        // would be freed.
        std::weak_ptr<MPLinkLabel> weak = std::static_pointer_cast<MPLinkLabel>(self());
        m_gestureRecognizer->addAction([weak](GestureRecognizer& g) {
            if (auto label = weak.lock())
                label->onPanGesture(g);
        });
        m_gestureRecognizer->setDelegate(std::static_pointer_cast<MPLinkLabel>(self()));
    }
    return m_gestureRecognizer;
}

void MPLinkLabel::didMoveToSuperview()
{
    Label::didMoveToSuperview();
    if (superview())
        addGestureRecognizer(gestureRecognizer());
}

bool MPLinkLabel::shouldReceiveTouch(GestureRecognizer&, const Touch& touch)
{
    return linkForPoint(touch.locationInView(this)) != nullptr;
}

void MPLinkLabel::touchesBegan(const TouchSet& touches, const Event&)
{
    // With several touches at once the earlier press stays as it was; a single touch off the links
    // clears it.
    if (touches.size() == 1)
        m_pressedLink = linkForPoint(touches.front()->locationInView(this));
    updateLinksHighlight();
}

void MPLinkLabel::touchesEnded(const TouchSet&, const Event&)
{
    openPressedLink();
}

void MPLinkLabel::openPressedLink()
{
    if (m_pressedLink) {
        // The press is cleared before the delegate runs, so a touch end and a pan end for the same
        // press open the URL once. The local copy keeps the record alive if the delegate replaces
        // the text and so empties m_links.
        const MPLinkLabelLinkRef link = m_pressedLink;
        m_pressedLink = nullptr;
        if (auto d = delegate())
            d->linkLabel(*this, link->url);
    }
    updateLinksHighlight();
}

void MPLinkLabel::onPanGesture(GestureRecognizer& recognizer)
{
    switch (recognizer.state()) {
    case GestureState::Ended:
    case GestureState::Cancelled:
    case GestureState::Failed:
        openPressedLink();
        break;
    case GestureState::Changed:
        // Leaving the pressed link drops the press for good: moving back onto it does not restore
        // it, and the end of the pan then finds nothing to open.
        if (linkForPoint(recognizer.locationInView(this)) != m_pressedLink) {
            m_pressedLink = nullptr;
            updateLinksHighlight();
        }
        break;
    default:
        break;
    }
}
