/*
 * Keeps the observers in one mutex-guarded list and delivers each post from a snapshot of it. Both
 * ways of adding meet in add, and the posts by name build a Notification and hand it to the main
 * post. Entries are shared, so one that a removal erases from the list stays alive in a running
 * delivery, which skips it by its removed flag.
 */
#include "platform/foundation/NotificationCenter.h"

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: observers may be removed during static destruction.
    static auto* center = new NotificationCenter();
    return *center;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(std::string_view name, const void* sender, Block block)
{
    return add(nullptr, name, sender, std::move(block));
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(const void* observer, std::string_view name,
    const void* sender, Block block)
{
    return add(observer, name, sender, std::move(block));
}

NotificationCenter::ObserverToken NotificationCenter::add(const void* observer, std::string_view name,
    const void* sender, Block block)
{
    // An empty block is not registered, since calling it would throw; the caller gets the zero
    // token, which tests false and which removeObserver ignores.
    if (!block)
        return {};
    auto entry = std::make_shared<Entry>();
    entry->observer = observer;
    entry->name = std::string(name);
    entry->sender = sender;
    entry->block = std::move(block);
    std::lock_guard lock(m_mutex);
    entry->id = m_nextId++;
    m_entries.push_back(entry);
    return ObserverToken { entry->id };
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    if (!token)
        return;
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const std::shared_ptr<Entry>& entry) {
        if (entry->id != token.id)
            return false;
        entry->removed = true;
        return true;
    });
}

// An empty name or a null sender does not narrow the removal, so the observer alone matches all
// its entries.
void NotificationCenter::removeObserver(const void* observer, std::string_view name, const void* sender)
{
    if (!observer)
        return;
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const std::shared_ptr<Entry>& entry) {
        if (entry->observer != observer)
            return false;
        if (!name.empty() && entry->name != name)
            return false;
        if (sender && entry->sender != sender)
            return false;
        entry->removed = true;
        return true;
    });
}

void NotificationCenter::post(const Notification& notification)
{
    // Matches are collected under the lock and called after its release, because a block may add,
    // remove or post, and this mutex must not be locked twice by one thread.
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_entries) {
            if (!entry->name.empty() && entry->name != notification.name)
                continue;
            if (entry->sender && entry->sender != notification.sender)
                continue;
            matching.push_back(entry);
        }
    }
    for (const auto& entry : matching) {
        // Checked just before each call, so a block earlier in this delivery can still cancel a
        // later one.
        if (entry->removed)
            continue;
        entry->block(notification);
    }
}

void NotificationCenter::post(std::string_view name, const void* sender, Value userInfo)
{
    post(Notification { std::string(name), sender, nullptr, std::move(userInfo) });
}

void NotificationCenter::post(std::string_view name, const std::shared_ptr<Object>& object, Value userInfo)
{
    post(Notification { std::string(name), object.get(), object, std::move(userInfo) });
}

} // namespace platform
