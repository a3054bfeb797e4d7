#pragma once
// A multi-line label whose text holds tappable links. A link is drawn in the
// link colour, in the pressed colour while a finger rests on it, and a
// completed tap asks the delegate to open the link's URL; the label opens
// nothing itself. Ranges are byte ranges of the UTF-8 text.
// Lives on the main thread, like every view.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"

class MPLinkLabel;

class IMPLinkLabelDelegate {
public:
    virtual ~IMPLinkLabelDelegate() = default;
    virtual void linkLabel(MPLinkLabel& label, const platform::URL& url) = 0;
};

// One link: a range of the label's text and the URL it opens. Records are
// compared by identity (the pressed link is the same object).
struct MPLinkLabelLink {
    std::size_t location { 0 };
    std::size_t length { 0 };
    platform::URL url;
};
using MPLinkLabelLinkRef = std::shared_ptr<const MPLinkLabelLink>;

class MPLinkLabel : public platform::Label, public platform::GestureRecognizerDelegate {
    PLATFORM_CLASS(MPLinkLabel, platform::Label)

public:
    MPLinkLabel();
    explicit MPLinkLabel(platform::Rect frame);
    ~MPLinkLabel() override;

    // A new label whose whole text is one link to `url`.
    [[nodiscard]] static std::shared_ptr<MPLinkLabel> linkWithText(const std::string& text, const platform::URL& url);

    // Shows `tagged` without its "<link>" tags and links the i-th link text
    // to the i-th URL; a string whose link count differs from the URLs is
    // shown as it stands, without links.
    void setupLinkLabelWithTaggedString(const std::string& tagged, const std::vector<platform::URL>& urls);
    // Does nothing without a URL. The range must lie within the current text.
    void addLinkForRange(std::size_t location, std::size_t length, const std::optional<platform::URL>& url);
    // Forgets the pressed link without opening it.
    void cancelTouches();

    [[nodiscard]] MPLinkLabelLinkRef linkForPoint(platform::Point point);
    // The byte offset of the character under the point, or nothing.
    [[nodiscard]] std::optional<std::size_t> glyphIndexForPoint(platform::Point point);
    [[nodiscard]] platform::Size textSizeFittingSize(platform::Size size) const;

    std::shared_ptr<IMPLinkLabelDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPLinkLabelDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::vector<MPLinkLabelLinkRef>& links() const { return m_links; }
    bool underlinesLinks() const { return m_underlinesLinks; }
    void setUnderlinesLinks(bool underlines);
    const platform::Color& linkColor();
    void setLinkColor(const platform::Color& color);
    const platform::Color& pressedLinkColor();
    const std::optional<platform::Color>& disabledLinkColor() const { return m_disabledLinkColor; }
    void setDisabledLinkColor(std::optional<platform::Color> color) { m_disabledLinkColor = std::move(color); }
    const platform::Color& currentLinkColor();
    const platform::Color& defaultColor() const;
    const MPLinkLabelLinkRef& pressedLink() const { return m_pressedLink; }
    const std::shared_ptr<platform::PanGestureRecognizer>& gestureRecognizer();
    [[nodiscard]] bool appliesLinkToWholeText() const;
    // The attributes of ordinary text, links and the pressed link.
    const platform::TextAttributes& regularAttributes();
    const platform::TextAttributes& linkAttributes();
    const platform::TextAttributes& pressedLinkAttributes();
    // The text as laid out for drawing and hit testing.
    const platform::TextLayout& textLayout();

    void setText(const std::string& text) override;
    void setFont(const platform::Font& font) override;
    void setTextColor(const platform::Color& color);
    void setEnabled(bool enabled);
    void setPreferredMaxLayoutWidth(double width);

    void draw(platform::GraphicsContext& context, const platform::Rect& rect) override;
    platform::Size intrinsicContentSize() const override;
    platform::Size sizeThatFits(platform::Size size) const override;
    void layoutSubviews() override;
    void didMoveToSuperview() override;
    void touchesBegan(const platform::TouchSet& touches, const platform::Event& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::Event& event) override;
    bool shouldReceiveTouch(platform::GestureRecognizer& recognizer, const platform::Touch& touch) override;
    void onPanGesture(platform::GestureRecognizer& recognizer);

private:
    void linkLabelInit();
    void updateLinksHighlight();
    void updateLayoutManagerIfNeeded();
    void resetAttributedTextWithRegularAttributes();
    void updateCurrentLinkColor();
    void openPressedLink();
    platform::TextStyle layoutStyle() const;

    std::weak_ptr<IMPLinkLabelDelegate> m_delegate;
    std::vector<MPLinkLabelLinkRef> m_links;
    bool m_underlinesLinks { false };
    std::optional<platform::Color> m_linkColor;
    std::optional<platform::Color> m_pressedLinkColor;
    std::optional<platform::Color> m_disabledLinkColor;
    std::optional<platform::Color> m_currentLinkColor;
    std::optional<platform::Color> m_defaultColor;
    std::optional<platform::TextAttributes> m_regularAttributes;
    std::optional<platform::TextAttributes> m_linkAttributes;
    std::optional<platform::TextAttributes> m_pressedLinkAttributes;
    MPLinkLabelLinkRef m_pressedLink;
    std::shared_ptr<platform::PanGestureRecognizer> m_gestureRecognizer;
    std::unique_ptr<platform::TextLayout> m_layout;
};
