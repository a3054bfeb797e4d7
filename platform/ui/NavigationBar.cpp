/*
 * Lays out and draws the bar at the top of a screen and the toolbar, both filled from item
 * objects. A change to the items calls rebuild(), which throws the old views away, makes new ones
 * and asks for layout; layoutSubviews() then places them and draw() paints the background and
 * hairline. Items report their own changes through a handler that calls rebuild() again, so a bar
 * must clear the handlers of items it lets go. The navigation bar shows its top item, with the one
 * below it supplying the back button.
 */
#include "platform/ui/NavigationBar.h"

#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform {

PLATFORM_DEFINE_CLASS(NavigationBar);
PLATFORM_DEFINE_CLASS(Toolbar);

namespace {
constexpr double kSideMargin = 8;
constexpr double kItemSpacing = 8;
const Color kBarColor = Color(247 / 255.0, 247 / 255.0, 247 / 255.0, 1);
const Color kHairline = Color(0, 0, 0, 0.3);
} // namespace

// Makes the button for an item without a custom view, for both bars. The plain look is set first
// and the item's own attributes after it, so that they win. The button is a copy of the item's
// state at this moment; later changes reach the screen through rebuild().
std::shared_ptr<Button> makeBarItemButton(const BarButtonItemRef& item, bool done)
{
    auto button = makeView<Button>(ButtonType::System);
    if (item->image())
        button->setImage(item->image(), ControlStateNormal);
    std::string title = item->displayTitle();
    if (!title.empty())
        button->setTitle(title, ControlStateNormal);
    // A starting value: a font in the item's attributes for the normal state replaces it below.
    button->titleLabel().setFont(done || item->style() == BarButtonItemStyle::Done ? Font::boldSystemFont(17) : Font::systemFont(17));
    // The item's own appearance: pictures behind the title, and the title's
    // font (as the normal state gives it), colours and shadows per state.
    const bool themed = !item->backgroundImages().empty();
    for (const auto& [state, picture] : item->backgroundImages())
        button->setBackgroundImage(picture, state);
    for (const auto& [state, attributes] : item->allTitleTextAttributes()) {
        if (attributes.font && state == ControlStateNormal)
            button->titleLabel().setFont(*attributes.font);
        if (attributes.foregroundColor)
            button->setTitleColor(*attributes.foregroundColor, state);
        if (attributes.shadowColor)
            button->setTitleShadowColor(*attributes.shadowColor, state);
        // The label has one shadow offset for all states, so the normal state's value is taken.
        if (state == ControlStateNormal)
            button->titleLabel().setShadowOffset(attributes.shadowOffset);
    }
    // Has to come before sizeToFit(), which then counts the 8 points on both sides.
    if (themed)
        button->setContentEdgeInsets({ 0, 8, 0, 8 });
    if (item->tintColor())
        button->setTintColor(item->tintColor());
    button->setEnabled(item->isEnabled());
    // The button does not own the item. If the item is gone, a tap does nothing.
    std::weak_ptr<BarButtonItem> weak = item;
    button->addAction([weak](Control&) {
        if (auto i = weak.lock())
            i->trigger();
    },
        ControlEventTouchUpInside);
    button->sizeToFit();
    Rect f = button->frame();
    // A width set on the item wins. Otherwise the measured width counts, with 30 as the least: 18
    // becomes 30, while 75 stays 75.
    double width = item->width() > 0 ? item->width() : std::max(f.width(), 30.0);
    // A pictured button keeps the picture's height, centred in the bar.
    const double height = themed ? 30 : 44;
    button->setFrame({ 0, 0, width, height });
    return button;
}

NavigationBar::NavigationBar() { init(); }
NavigationBar::NavigationBar(Rect frame) : View(frame) { init(); }

// Shared by both constructors. The title label is made once and stays in the bar; rebuild() hides
// it or changes its text instead of replacing it.
void NavigationBar::init()
{
    setAutoresizingMask(AutoresizingFlexibleWidth);
    m_titleLabel = makeView<Label>();
    m_titleLabel->setFont(m_titleFont);
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    addSubview(m_titleLabel);
}

void NavigationBar::setItems(std::vector<NavigationItemRef> items, bool)
{
    // The old items may live on elsewhere, and their changes must no longer rebuild this bar. An
    // item that is also in the new list gets its handler back from rebuild() if it is on top.
    for (auto& i : m_items)
        i->setChangeHandler({});
    m_items = std::move(items);
    rebuild();
}

void NavigationBar::pushNavigationItem(NavigationItemRef item, bool)
{
    if (!item)
        return;
    // Of the stacked items, the top one is watched. The item about to be covered gives up its
    // handler, and rebuild() sets one on the new top.
    if (auto top = topItem())
        top->setChangeHandler({});
    m_items.push_back(std::move(item));
    rebuild();
}

NavigationItemRef NavigationBar::popNavigationItem(bool)
{
    if (m_items.empty())
        return nullptr;
    NavigationItemRef item = m_items.back();
    // The item goes back to the caller, so it must not keep a handler that points to this bar.
    item->setChangeHandler({});
    m_items.pop_back();
    rebuild();
    return item;
}

void NavigationBar::setBarTintColor(std::optional<Color> c)
{
    m_barTint = c;
    setNeedsDisplay();
}

void NavigationBar::setBackgroundImage(std::shared_ptr<Image> image)
{
    m_backgroundImage = std::move(image);
    setNeedsDisplay();
}

void NavigationBar::setTitleFont(const Font& f)
{
    m_titleFont = f;
    m_titleLabel->setFont(f);
    // A new font changes the title's natural size, so its frame has to be worked out again.
    setNeedsLayout();
}

void NavigationBar::setTitleColor(const Color& c)
{
    m_titleColor = c;
    m_titleLabel->setTextColor(c);
}

void NavigationBar::setBackIndicatorImage(std::shared_ptr<Image> image)
{
    m_backIndicator = std::move(image);
    rebuild();
}

void NavigationBar::setExtendsUpward(double points)
{
    m_extendUp = points;
    setNeedsDisplay();
}

// Gives the item's custom view if it has one, else a new button, and notes the pair for
// viewForItem(). From here on a change to the item rebuilds the whole bar.
std::shared_ptr<View> NavigationBar::viewFor(const BarButtonItemRef& item)
{
    std::shared_ptr<View> view = item->customView() ? item->customView() : makeBarItemButton(item, false);
    m_itemViews.emplace_back(item.get(), view);
    std::weak_ptr<View> weakSelf = self();
    item->setChangeHandler([weakSelf] {
        if (auto bar = std::static_pointer_cast<NavigationBar>(weakSelf.lock()))
            bar->rebuild();
    });
    return view;
}

// Knows the bar items of the top item alone, as rebuild() empties the list first; others give
// null. The pointer is just compared, not followed.
std::shared_ptr<View> NavigationBar::viewForItem(const BarButtonItem* item) const
{
    for (auto& [i, v] : m_itemViews)
        if (i == item)
            return v;
    return nullptr;
}

// Starts again from nothing on each change. A button obtained from viewForItem() is therefore off
// the bar after the next rebuild, while a custom view is taken out and added again.
void NavigationBar::rebuild()
{
    // The views must leave the bar before the lists are cleared; dropping the pointers alone would
    // leave them as subviews.
    for (auto& v : m_leftViews)
        v->removeFromSuperview();
    for (auto& v : m_rightViews)
        v->removeFromSuperview();
    if (m_backButton)
        m_backButton->removeFromSuperview();
    if (m_titleView)
        m_titleView->removeFromSuperview();
    m_leftViews.clear();
    m_rightViews.clear();
    m_itemViews.clear();
    m_backButton.reset();
    m_titleView.reset();

    NavigationItemRef top = topItem();
    // With no items the bar stays, with an empty title and no buttons.
    if (!top) {
        m_titleLabel->setText("");
        setNeedsLayout();
        return;
    }
    std::weak_ptr<View> weakSelf = self();
    top->setChangeHandler([weakSelf] {
        if (auto bar = std::static_pointer_cast<NavigationBar>(weakSelf.lock()))
            bar->rebuild();
    });
    // emplace_back() returns the stored pointer, so the view is kept for layout and added to the
    // bar in one step.
    for (auto& item : top->leftBarButtonItems())
        addSubview(m_leftViews.emplace_back(viewFor(item)));
    for (auto& item : top->rightBarButtonItems())
        addSubview(m_rightViews.emplace_back(viewFor(item)));
    NavigationItemRef back = backItem();
    // Needs an item below the top one, and a top item that does not hide the button. Left items
    // take its place unless they are marked as a supplement to it.
    bool showBack = back && !top->hidesBackButton() && (top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton());
    if (showBack) {
        std::string title = back->backBarButtonItem() ? back->backBarButtonItem()->title() : back->title();
        // size() counts bytes, not letters, so accented titles reach the limit sooner. "Settings"
        // has 8 and stays; a title of 13 bytes becomes "Back".
        if (title.empty() || title.size() > 12)
            title = "Back";
        m_backButton = makeView<Button>(ButtonType::System);
        m_backButton->setTitle("\u2039 " + title, ControlStateNormal);
        m_backButton->titleLabel().setFont(Font::systemFont(17));
        std::weak_ptr<View> weak = self();
        m_backButton->addAction([weak](Control&) {
            // The bar does not pop the item itself. It tells its owner through onBack, and without
            // one the tap has no effect.
            if (auto bar = std::static_pointer_cast<NavigationBar>(weak.lock()); bar && bar->onBack)
                bar->onBack();
        },
            ControlEventTouchUpInside);
        m_backButton->sizeToFit();
        addSubview(m_backButton);
    }
    if (top->titleView()) {
        m_titleView = top->titleView();
        addSubview(m_titleView);
        m_titleLabel->setHidden(true);
    } else {
        m_titleLabel->setHidden(false);
        m_titleLabel->setText(top->title());
    }
    setNeedsLayout();
    setNeedsDisplay();
}

// Places the left side, then the right, and gives the title what remains between them. `left` and
// `right` mark the edges of the free space and move inward with each view.
void NavigationBar::layoutSubviews()
{
    const Rect b = bounds();
    double left = kSideMargin;
    auto placeLeft = [&](View& v) {
        Rect f = v.frame();
        // A view without a height gets 44 points, and no view is taller than the bar. A height of
        // 30 in a 44-point bar gives y = 7.
        double h = std::min(f.height() > 0 ? f.height() : 44, b.height());
        v.setFrame({ left, std::round((b.height() - h) / 2), f.width(), h });
        left += f.width() + kItemSpacing;
    };
    if (m_backButton) {
        Rect f = m_backButton->frame();
        m_backButton->setFrame({ 0, 0, std::min(f.width() + 2 * kSideMargin, b.width() / 3), b.height() });
        // Left items that supplement the back button begin 8 points after its right edge.
        left = m_backButton->frame().maxX() + kItemSpacing;
    }
    for (auto& v : m_leftViews)
        placeLeft(*v);
    double right = b.width() - kSideMargin;
    // The first right item is the outermost. On a 320-point bar `right` starts at 312, so an item
    // 40 wide sits at 272 and the next one ends at 264.
    for (auto& v : m_rightViews) {
        Rect f = v->frame();
        double h = std::min(f.height() > 0 ? f.height() : 44, b.height());
        v->setFrame({ right - f.width(), std::round((b.height() - h) / 2), f.width(), h });
        right -= f.width() + kItemSpacing;
    }
    // The title is centred on the bar when it fits between the items.
    View* title = m_titleView ? m_titleView.get() : m_titleLabel.get();
    Size natural = m_titleView ? m_titleView->frame().size : m_titleLabel->intrinsicContentSize();
    // Zero when the two sides meet or overlap, so the title's width cannot be negative.
    double avail = std::max(0.0, right - left);
    double w = std::min(natural.width, avail);
    double h = m_titleView ? std::min(natural.height, b.height()) : std::min(natural.height, b.height());
    // With a 320-point bar and free space from 94 to 264, a title 120 wide is centred at 100. One
    // 150 wide would start at 85, so it moves to 94 and ends at 244.
    double x = std::round((b.width() - w) / 2);
    if (x < left)
        x = left;
    if (x + w > right)
        x = right - w;
    title->setFrame({ x, std::round((b.height() - h) / 2), w, h });
}

void NavigationBar::draw(GraphicsContext& context, const Rect&)
{
    // Paints above the bar's own bounds without changing its frame: 20 points up on a 44-point bar
    // give an area from -20 with a height of 64.
    Rect area { 0, -m_extendUp, bounds().width(), bounds().height() + m_extendUp };
    if (m_backgroundImage) {
        context.drawImage(m_backgroundImage, area);
    } else {
        context.setFillColor(m_barTint.value_or(kBarColor));
        context.fillRect(area);
    }
    if (m_shadowImage) {
        // The shadow picture hangs below the bar, from its bottom edge down, while the hairline
        // takes the last half point inside it.
        context.drawImage(m_shadowImage, { 0, bounds().height(), bounds().width(), m_shadowImage->size().height });
    } else {
        context.setFillColor(kHairline);
        context.fillRect({ 0, bounds().height() - 0.5, bounds().width(), 0.5 });
    }
}

// Toolbar

Toolbar::Toolbar() { setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin); }
// The flexible top margin keeps the toolbar at the bottom of its superview when that changes
// height.
Toolbar::Toolbar(Rect frame) : View(frame) { setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin); }

void Toolbar::setItems(std::vector<BarButtonItemRef> items, bool)
{
    // All items of a toolbar are watched, so all the old ones lose their handlers before the list
    // is replaced.
    for (auto& i : m_items)
        i->setChangeHandler({});
    m_items = std::move(items);
    rebuild();
}

void Toolbar::setBarTintColor(std::optional<Color> c)
{
    m_barTint = c;
    setNeedsDisplay();
}

void Toolbar::setBackgroundImage(std::shared_ptr<Image> image)
{
    m_backgroundImage = std::move(image);
    setNeedsDisplay();
}

// Relies on m_views having one entry per item, in the same order. Spaces give null, as does an
// item that is not in the toolbar.
std::shared_ptr<View> Toolbar::viewForItem(const BarButtonItem* item) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return m_views[i];
    return nullptr;
}

void Toolbar::rebuild()
{
    for (auto& v : m_views)
        if (v)
            v->removeFromSuperview();
    m_views.clear();
    std::weak_ptr<View> weakSelf = self();
    for (auto& item : m_items) {
        std::shared_ptr<View> v;
        if (item->customView())
            v = item->customView();
        else if (!item->isSpace())
            v = makeBarItemButton(item, false);
        if (v)
            addSubview(v);
        // Pushed even when null, as for a space, so that an index means the same item in both
        // lists.
        m_views.push_back(v);
        item->setChangeHandler([weakSelf] {
            if (auto bar = std::static_pointer_cast<Toolbar>(weakSelf.lock()))
                bar->rebuild();
        });
    }
    setNeedsLayout();
}

// Two passes over the items: the first adds up the fixed widths and gaps, the second places the
// views. On a 320-point bar, two 50-point buttons with a flexible space between them leave 320 -
// 16 - 100 = 204 points for the space, so the second button runs from 262 to 312.
void Toolbar::layoutSubviews()
{
    const Rect b = bounds();
    const auto isFlexible = [&](std::size_t i) { return m_items[i]->systemItem() == BarButtonSystemItem::FlexibleSpace; };
    // Items side by side keep the spacing between them; a flexible space
    // takes the place of that spacing.
    const auto spacedFromPrevious = [&](std::size_t i) { return i > 0 && !isFlexible(i) && !isFlexible(i - 1); };
    double fixed = 0;
    int flexible = 0;
    int gaps = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (spacedFromPrevious(i))
            ++gaps;
        if (isFlexible(i))
            ++flexible;
        else if (m_items[i]->systemItem() == BarButtonSystemItem::FixedSpace)
            fixed += m_items[i]->width();
        else if (m_views[i])
            fixed += m_views[i]->frame().width();
    }
    double spare = b.width() - 2 * kSideMargin - fixed - gaps * kItemSpacing;
    // Several flexible spaces share the spare width equally. When the items are too wide the
    // spaces shrink to zero, but the items keep their widths and run on to the right.
    double flexWidth = flexible > 0 ? std::max(0.0, spare / flexible) : 0;
    double x = kSideMargin;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        auto& item = m_items[i];
        if (spacedFromPrevious(i))
            x += kItemSpacing;
        if (isFlexible(i)) {
            x += flexWidth;
            continue;
        }
        if (item->systemItem() == BarButtonSystemItem::FixedSpace) {
            x += item->width();
            continue;
        }
        if (auto& v = m_views[i]) {
            Rect f = v->frame();
            double h = std::min(f.height() > 0 ? f.height() : 44, b.height());
            v->setFrame({ x, std::round((b.height() - h) / 2), f.width(), h });
            x += f.width();
        }
    }
}

void Toolbar::draw(GraphicsContext& context, const Rect&)
{
    if (m_backgroundImage) {
        context.drawImage(m_backgroundImage, bounds());
    } else {
        context.setFillColor(m_barTint.value_or(kBarColor));
        context.fillRect(bounds());
    }
    // Runs along the top edge, where the toolbar meets the content, and is drawn over a background
    // picture too.
    context.setFillColor(kHairline);
    context.fillRect({ 0, 0, bounds().width(), 0.5 });
}

} // namespace platform
