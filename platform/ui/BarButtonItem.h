#pragma once
// An item of a navigation bar or toolbar: a title, an image, a system
// item or a custom view, with a target-action.
// Lives on the main thread with the views it serves.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform {

class View;

// What a bar shows an item's title in for one control state; an unset
// attribute keeps the bar's own.
struct BarButtonTitleTextAttributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<Color> shadowColor;
    Size shadowOffset {};
};

enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };
enum class BarButtonSystemItem {
    Done, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Compose, Reply, Action, Organize, Bookmarks, Search,
    Refresh, Stop, Camera, Trash, Play, Pause, Rewind, FastForward, Undo, Redo, PageCurl, None = -1
};

class BarButtonItem : public Object {
    PLATFORM_CLASS(BarButtonItem, Object)

public:
    using Action = std::function<void(BarButtonItem&)>;

    BarButtonItem() = default;
    BarButtonItem(std::string title, BarButtonItemStyle style, Action action = {});
    BarButtonItem(std::shared_ptr<Image> image, BarButtonItemStyle style, Action action = {});
    BarButtonItem(BarButtonSystemItem item, Action action = {});
    explicit BarButtonItem(std::shared_ptr<View> customView);

    template <class T>
    static Action targetAction(const std::shared_ptr<T>& target, void (T::*method)(Object* sender))
    {
        std::weak_ptr<T> weak = target;
        return [weak, method](BarButtonItem& item) {
            if (auto t = weak.lock())
                ((*t).*method)(&item);
        };
    }

    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);
    BarButtonItemStyle style() const { return m_style; }
    void setStyle(BarButtonItemStyle style) { m_style = style; }
    BarButtonSystemItem systemItem() const { return m_systemItem; }
    const std::shared_ptr<View>& customView() const { return m_customView; }
    void setCustomView(std::shared_ptr<View> view);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    double width() const { return m_width; }
    void setWidth(double w) { m_width = w; }
    const std::optional<Color>& tintColor() const { return m_tint; }
    void setTintColor(std::optional<Color> c) { m_tint = c; }
    // Appearance per control state (ControlStateNormal, ...): the button
    // picture stretched behind the title, and the title's text attributes.
    std::shared_ptr<Image> backgroundImage(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<Image> image, unsigned state);
    const std::map<unsigned, std::shared_ptr<Image>>& backgroundImages() const { return m_backgroundImages; }
    BarButtonTitleTextAttributes titleTextAttributes(unsigned state) const;
    void setTitleTextAttributes(BarButtonTitleTextAttributes attributes, unsigned state);
    const std::map<unsigned, BarButtonTitleTextAttributes>& allTitleTextAttributes() const { return m_titleAttributes; }
    void setAction(Action action) { m_action = std::move(action); }
    bool hasAction() const { return static_cast<bool>(m_action); }

    // The bar's button for this item was tapped.
    void trigger();
    // The title a system item shows.
    std::string displayTitle() const;
    bool isSpace() const { return m_systemItem == BarButtonSystemItem::FlexibleSpace || m_systemItem == BarButtonSystemItem::FixedSpace; }

    // The bar that shows the item rebuilds when it changes.
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    void changed()
    {
        if (m_changed)
            m_changed();
    }

    std::string m_title;
    std::shared_ptr<Image> m_image;
    BarButtonItemStyle m_style { BarButtonItemStyle::Plain };
    BarButtonSystemItem m_systemItem { BarButtonSystemItem::None };
    std::shared_ptr<View> m_customView;
    bool m_enabled { true };
    int m_tag { 0 };
    double m_width { 0 };
    std::optional<Color> m_tint;
    std::map<unsigned, std::shared_ptr<Image>> m_backgroundImages;
    std::map<unsigned, BarButtonTitleTextAttributes> m_titleAttributes;
    Action m_action;
    std::function<void()> m_changed;
};

using BarButtonItemRef = std::shared_ptr<BarButtonItem>;

} // namespace platform
