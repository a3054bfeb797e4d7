/*
 * Keeps a button's titles, colours and images in maps keyed by control state, while a single label
 * and a single image view serve all the states. Placement runs through overridable rectangle
 * methods: the bounds give a content rectangle, and that in turn is the input for the title and
 * image rectangles. Changes of state and tint arrive through overrides of inherited methods. The
 * button holds its label and image view by shared pointer, so a caller that keeps such a pointer
 * can keep the view alive longer than the button.
 */
#pragma once
// A button: a title and an image per control state, a background image,
// insets, and the platform's system look (tinted title that dims while pressed).
// Lives on the thread that made it, the main thread, like every view.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

namespace platform {

// Declared by name only, which is enough for the references and shared pointers below. Code that
// calls into the label or the image view needs their own headers.
class Label;
class ImageView;

enum class ButtonType { Custom = 0, System = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5 };

class Button : public Control {
    PLATFORM_CLASS(Button, Control)

public:
    Button();
    explicit Button(Rect frame);
    explicit Button(ButtonType type);
    static std::shared_ptr<Button> withType(ButtonType type) { return makeView<Button>(type); }

    // There is no matching setter: the type is chosen at construction.
    ButtonType buttonType() const { return m_type; }

    void setTitle(const std::string& title, unsigned state);
    // The optional keeps "no title" apart from a title that is an empty string.
    std::optional<std::string> titleForState(unsigned state) const;
    void setAttributedTitle(const AttributedString& title, unsigned state);
    void setTitleColor(const Color& color, unsigned state);
    Color titleColorForState(unsigned state) const;
    void setTitleShadowColor(const Color& color, unsigned state);
    void setImage(std::shared_ptr<Image> image, unsigned state);
    std::shared_ptr<Image> imageForState(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<Image> image, unsigned state);
    std::shared_ptr<Image> backgroundImageForState(unsigned state) const;

    std::string currentTitle() const;
    Color currentTitleColor() const;
    std::shared_ptr<Image> currentImage() const;
    std::shared_ptr<Image> currentBackgroundImage() const;

    // The label and image view, made on first use.
    Label& titleLabel();
    // Gives shared ownership, where titleLabel() gives a reference that is good only while the
    // label lives.
    std::shared_ptr<Label> titleLabelRef();
    ImageView& imageView();
    std::shared_ptr<ImageView> imageViewRef();

    const EdgeInsets& contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(const EdgeInsets& i);
    const EdgeInsets& titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(const EdgeInsets& i);
    const EdgeInsets& imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(const EdgeInsets& i);
    bool adjustsImageWhenHighlighted() const { return m_adjustsImageWhenHighlighted; }
    // Stores the flag and nothing else; it asks for no redraw.
    void setAdjustsImageWhenHighlighted(bool f) { m_adjustsImageWhenHighlighted = f; }
    bool adjustsImageWhenDisabled() const { return m_adjustsImageWhenDisabled; }
    void setAdjustsImageWhenDisabled(bool f) { m_adjustsImageWhenDisabled = f; }
    bool showsTouchWhenHighlighted() const { return m_showsTouch; }
    void setShowsTouchWhenHighlighted(bool f) { m_showsTouch = f; }

    // Where things go; subclasses move them.
    virtual Rect backgroundRectForBounds(const Rect& bounds) const { return bounds; }
    virtual Rect contentRectForBounds(const Rect& bounds) const;
    virtual Rect titleRectForContentRect(const Rect& contentRect) const;
    virtual Rect imageRectForContentRect(const Rect& contentRect) const;

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    double firstBaselineOffsetFromTop() const override;
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    void setHighlighted(bool highlighted) override;
    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void tintColorDidChange() override;

private:
    void init();
    void refresh();
    Size titleSize() const;
    Size imageSize() const;
    // One template serves the per-state maps whatever they hold. The pointer result leaves room
    // for "no entry", which a reference could not express.
    template <class T>
    const T* lookup(const std::map<unsigned, T>& m, unsigned state) const;

    ButtonType m_type { ButtonType::Custom };
    // Each exact state value is its own key. For example 1, 2 and 3 are three separate entries,
    // even though 3 combines the bits of 1 and 2.
    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, AttributedString> m_attributedTitles;
    std::map<unsigned, Color> m_titleColors;
    std::map<unsigned, Color> m_shadowColors;
    // The map can hold a null pointer under a key, so finding an entry does not prove there is an
    // image.
    std::map<unsigned, std::shared_ptr<Image>> m_images;
    std::map<unsigned, std::shared_ptr<Image>> m_backgrounds;
    // Null until first use. Code that must not create a label as a side effect has to test this
    // pointer instead of calling titleLabel().
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<ImageView> m_imageView;
    EdgeInsets m_contentInsets;
    EdgeInsets m_titleInsets;
    EdgeInsets m_imageInsets;
    bool m_adjustsImageWhenHighlighted { true };
    bool m_adjustsImageWhenDisabled { true };
    bool m_showsTouch { false };
};

using ButtonRef = std::shared_ptr<Button>;

} // namespace platform
