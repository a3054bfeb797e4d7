#pragma once
// What a controller shows in the navigation bar while it is on top: a
// title or title view, bar button items on either side, the back item.
// Lives on the main thread with the views it serves.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/BarButtonItem.h"

namespace platform {

class View;

class NavigationItem : public Object {
    PLATFORM_CLASS(NavigationItem, Object)

public:
    NavigationItem() = default;
    explicit NavigationItem(std::string title) : m_title(std::move(title)) { }

    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    const std::shared_ptr<View>& titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<View> view);
    const std::string& prompt() const { return m_prompt; }
    void setPrompt(std::string prompt);

    BarButtonItemRef leftBarButtonItem() const { return m_left.empty() ? nullptr : m_left.front(); }
    void setLeftBarButtonItem(BarButtonItemRef item, bool animated = false);
    BarButtonItemRef rightBarButtonItem() const { return m_right.empty() ? nullptr : m_right.front(); }
    void setRightBarButtonItem(BarButtonItemRef item, bool animated = false);
    const std::vector<BarButtonItemRef>& leftBarButtonItems() const { return m_left; }
    void setLeftBarButtonItems(std::vector<BarButtonItemRef> items, bool animated = false);
    const std::vector<BarButtonItemRef>& rightBarButtonItems() const { return m_right; }
    void setRightBarButtonItems(std::vector<BarButtonItemRef> items, bool animated = false);
    // The item the next controller's back button shows for this one.
    BarButtonItemRef backBarButtonItem() const { return m_back; }
    void setBackBarButtonItem(BarButtonItemRef item);
    bool hidesBackButton() const { return m_hidesBack; }
    void setHidesBackButton(bool hides, bool animated = false);
    bool leftItemsSupplementBackButton() const { return m_supplement; }
    void setLeftItemsSupplementBackButton(bool f) { m_supplement = f; }

    // The bar showing the item listens here.
    void setChangeHandler(std::function<void()> handler);

private:
    void changed();

    std::string m_title;
    std::shared_ptr<View> m_titleView;
    std::string m_prompt;
    std::vector<BarButtonItemRef> m_left;
    std::vector<BarButtonItemRef> m_right;
    BarButtonItemRef m_back;
    bool m_hidesBack { false };
    bool m_supplement { false };
    std::function<void()> m_changed;
};

using NavigationItemRef = std::shared_ptr<NavigationItem>;

} // namespace platform
