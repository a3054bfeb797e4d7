/*
 * Stores what a bar needs to show an item and runs the item's action when it is tapped. The
 * setters defined here save the value first and then call changed(), so the bar's handler reads
 * the new one. Pictures and title attributes sit in maps by control state and are looked up by
 * exact state, with no fallback. Until a change handler is set, changes are just stored.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/View.h"

namespace platform {

PLATFORM_DEFINE_CLASS(BarButtonItem);

BarButtonItem::BarButtonItem(std::string title, BarButtonItemStyle style, Action action)
    : m_title(std::move(title))
    , m_style(style)
    , m_action(std::move(action))
{
}

BarButtonItem::BarButtonItem(std::shared_ptr<Image> image, BarButtonItemStyle style, Action action)
    : m_image(std::move(image))
    , m_style(style)
    , m_action(std::move(action))
{
}

// No title is stored for a system item; displayTitle() works it out from the kind.
BarButtonItem::BarButtonItem(BarButtonSystemItem item, Action action)
    : m_style(item == BarButtonSystemItem::Done ? BarButtonItemStyle::Done : BarButtonItemStyle::Plain)
    , m_systemItem(item)
    , m_action(std::move(action))
{
}

BarButtonItem::BarButtonItem(std::shared_ptr<View> customView) : m_customView(std::move(customView)) { }

void BarButtonItem::setTitle(std::string title)
{
    m_title = std::move(title);
    changed();
}

void BarButtonItem::setImage(std::shared_ptr<Image> image)
{
    m_image = std::move(image);
    changed();
}

void BarButtonItem::setCustomView(std::shared_ptr<View> view)
{
    m_customView = std::move(view);
    changed();
}

void BarButtonItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    changed();
}

std::shared_ptr<Image> BarButtonItem::backgroundImage(unsigned state) const
{
    auto it = m_backgroundImages.find(state);
    return it == m_backgroundImages.end() ? nullptr : it->second;
}

void BarButtonItem::setBackgroundImage(std::shared_ptr<Image> image, unsigned state)
{
    // Null removes the entry, so the map a bar walks through holds only real pictures.
    if (image)
        m_backgroundImages[state] = std::move(image);
    else
        m_backgroundImages.erase(state);
    changed();
}

BarButtonTitleTextAttributes BarButtonItem::titleTextAttributes(unsigned state) const
{
    auto it = m_titleAttributes.find(state);
    return it == m_titleAttributes.end() ? BarButtonTitleTextAttributes {} : it->second;
}

void BarButtonItem::setTitleTextAttributes(BarButtonTitleTextAttributes attributes, unsigned state)
{
    // Empty attributes are stored as an entry, unlike a null picture, and read back the same as
    // none.
    m_titleAttributes[state] = std::move(attributes);
    changed();
}

void BarButtonItem::trigger()
{
    if (!m_enabled || !m_action)
        return;
    // The action may drop the last reference to this item or replace the action while it runs. The
    // extra reference keeps the item alive, and the copy keeps the running function alive. The
    // item must be owned by a shared_ptr for this to work.
    auto keep = shared_from_this();
    Action action = m_action;
    action(*this);
}

std::string BarButtonItem::displayTitle() const
{
    // A title that was set wins over the system wording. With an image and no title the answer is
    // empty, so no system text appears beside the picture.
    if (!m_title.empty() || m_image)
        return m_title;
    switch (m_systemItem) {
    case BarButtonSystemItem::Done: return "Done";
    case BarButtonSystemItem::Cancel: return "Cancel";
    case BarButtonSystemItem::Edit: return "Edit";
    case BarButtonSystemItem::Save: return "Save";
    case BarButtonSystemItem::Add: return "+";
    case BarButtonSystemItem::Compose: return "\u270E";
    case BarButtonSystemItem::Reply: return "\u21A9";
    case BarButtonSystemItem::Action: return "\u21EA";
    case BarButtonSystemItem::Organize: return "\u2750";
    case BarButtonSystemItem::Bookmarks: return "\u2606";
    case BarButtonSystemItem::Search: return "\u2315";
    case BarButtonSystemItem::Refresh: return "\u21BB";
    case BarButtonSystemItem::Stop: return "\u2715";
    case BarButtonSystemItem::Camera: return "\u25C9";
    case BarButtonSystemItem::Trash: return "\u2326";
    case BarButtonSystemItem::Play: return "\u25B6";
    case BarButtonSystemItem::Pause: return "\u275A\u275A";
    case BarButtonSystemItem::Rewind: return "\u25C0\u25C0";
    case BarButtonSystemItem::FastForward: return "\u25B6\u25B6";
    case BarButtonSystemItem::Undo: return "Undo";
    case BarButtonSystemItem::Redo: return "Redo";
    // Spaces, the page curl and items of no system kind have no text.
    default: return {};
    }
}

} // namespace platform
