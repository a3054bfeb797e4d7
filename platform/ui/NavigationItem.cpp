/*
 * Stores the bar content of one controller and signals changes through a single callback. Setters
 * for displayed content write their field first and then call changed(), so the listener can read
 * the new state from the item. The callback carries no detail of what changed, and setting an
 * equal value still fires it.
 */
#include "platform/ui/NavigationItem.h"

namespace platform {

PLATFORM_DEFINE_CLASS(NavigationItem);

void NavigationItem::changed()
{
    // Without a handler nothing happens; calling an empty std::function would throw.
    if (m_changed)
        m_changed();
}

void NavigationItem::setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

void NavigationItem::setTitle(std::string title)
{
    m_title = std::move(title);
    changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view)
{
    m_titleView = std::move(view);
    changed();
}

void NavigationItem::setPrompt(std::string prompt)
{
    m_prompt = std::move(prompt);
    changed();
}

void NavigationItem::setLeftBarButtonItem(BarButtonItemRef item, bool)
{
    // Replaces the whole left list, not just its first item; a null item leaves the side empty.
    m_left.clear();
    if (item)
        m_left.push_back(std::move(item));
    changed();
}

void NavigationItem::setRightBarButtonItem(BarButtonItemRef item, bool)
{
    m_right.clear();
    if (item)
        m_right.push_back(std::move(item));
    changed();
}

void NavigationItem::setLeftBarButtonItems(std::vector<BarButtonItemRef> items, bool)
{
    m_left = std::move(items);
    changed();
}

void NavigationItem::setRightBarButtonItems(std::vector<BarButtonItemRef> items, bool)
{
    m_right = std::move(items);
    changed();
}

void NavigationItem::setBackBarButtonItem(BarButtonItemRef item)
{
    m_back = std::move(item);
    changed();
}

void NavigationItem::setHidesBackButton(bool hides, bool)
{
    m_hidesBack = hides;
    changed();
}

} // namespace platform
