#pragma once
// The bar at the top of a navigation controller: the back button, the
// left and right items and the title of the top navigation item.
// Lives on the thread that made it, the main thread, like every view.

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace platform {

class Button;
class Label;

class NavigationBar : public View {
    PLATFORM_CLASS(NavigationBar, View)

public:
    NavigationBar();
    explicit NavigationBar(Rect frame);

    const std::vector<NavigationItemRef>& items() const { return m_items; }
    void setItems(std::vector<NavigationItemRef> items, bool animated = false);
    void pushNavigationItem(NavigationItemRef item, bool animated = false);
    NavigationItemRef popNavigationItem(bool animated = false);
    NavigationItemRef topItem() const { return m_items.empty() ? nullptr : m_items.back(); }
    NavigationItemRef backItem() const { return m_items.size() < 2 ? nullptr : m_items[m_items.size() - 2]; }

    const std::optional<Color>& barTintColor() const { return m_barTint; }
    void setBarTintColor(std::optional<Color> c);
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool t) { m_translucent = t; }
    void setBackgroundImage(std::shared_ptr<Image> image);
    const std::shared_ptr<Image>& backgroundImage() const { return m_backgroundImage; }
    void setShadowImage(std::shared_ptr<Image> image) { m_shadowImage = std::move(image); }
    const Font& titleFont() const { return m_titleFont; }
    void setTitleFont(const Font& f);
    const Color& titleColor() const { return m_titleColor; }
    void setTitleColor(const Color& c);
    void setBackIndicatorImage(std::shared_ptr<Image> image);

    // The back button was tapped.
    std::function<void()> onBack;

    // The views shown now, for tests and hit testing.
    std::shared_ptr<Label> titleLabel() const { return m_titleLabel; }
    std::shared_ptr<Button> backButton() const { return m_backButton; }
    const std::vector<std::shared_ptr<View>>& leftViews() const { return m_leftViews; }
    const std::vector<std::shared_ptr<View>>& rightViews() const { return m_rightViews; }
    // The view that shows `item`, if the item is on the bar.
    std::shared_ptr<View> viewForItem(const BarButtonItem* item) const;

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    Size sizeThatFits(Size size) const override { return { size.width, 44 }; }
    // Also fills the status bar strip above the bar.
    double extendsUpward() const { return m_extendUp; }
    void setExtendsUpward(double points);

private:
    void init();
    void rebuild();
    std::shared_ptr<View> viewFor(const BarButtonItemRef& item);

    std::vector<NavigationItemRef> m_items;
    std::optional<Color> m_barTint;
    bool m_translucent { true };
    std::shared_ptr<Image> m_backgroundImage;
    std::shared_ptr<Image> m_shadowImage;
    std::shared_ptr<Image> m_backIndicator;
    Font m_titleFont { Font::boldSystemFont(17) };
    Color m_titleColor { Color::black() };
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<View> m_titleView;
    std::shared_ptr<Button> m_backButton;
    std::vector<std::shared_ptr<View>> m_leftViews;
    std::vector<std::shared_ptr<View>> m_rightViews;
    std::vector<std::pair<const BarButtonItem*, std::shared_ptr<View>>> m_itemViews;
    double m_extendUp { 0 };
};

// Makes the button a bar shows for an item without a custom view.
std::shared_ptr<Button> makeBarItemButton(const BarButtonItemRef& item, bool done);

class Toolbar : public View {
    PLATFORM_CLASS(Toolbar, View)

public:
    Toolbar();
    explicit Toolbar(Rect frame);
    const std::vector<BarButtonItemRef>& items() const { return m_items; }
    void setItems(std::vector<BarButtonItemRef> items, bool animated = false);
    const std::optional<Color>& barTintColor() const { return m_barTint; }
    void setBarTintColor(std::optional<Color> c);
    void setBackgroundImage(std::shared_ptr<Image> image);
    const std::shared_ptr<Image>& backgroundImage() const { return m_backgroundImage; }
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool t) { m_translucent = t; }
    std::shared_ptr<View> viewForItem(const BarButtonItem* item) const;

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    Size sizeThatFits(Size size) const override { return { size.width, 44 }; }

private:
    void rebuild();
    std::vector<BarButtonItemRef> m_items;
    std::vector<std::shared_ptr<View>> m_views;
    std::optional<Color> m_barTint;
    std::shared_ptr<Image> m_backgroundImage;
    bool m_translucent { true };
};

} // namespace platform
