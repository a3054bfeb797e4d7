#pragma once
// The process's notification centre. Posting calls every matching observer
// synchronously on the posting thread, in the order the observers were
// added. Observers may add or remove observers (themselves included) while
// a notification is delivered: one removed during delivery is not called
// afterwards; one added during delivery first hears the next post.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Notification.h"

namespace platform {

class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;

    // Identifies one observation for removeObserver(token).
    struct ObserverToken {
        std::uint64_t id { 0 };
        explicit operator bool() const { return id != 0; }
        bool operator==(const ObserverToken&) const = default;
    };

    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Calls `block` for notifications named `name` (any name when empty)
    // posted by `sender` (any poster when null).
    ObserverToken addObserver(std::string_view name, const void* sender, Block block);
    // The same, filed under `observer` (usually `this`) so that
    // removeObserver(observer) ends all of that observer's observations.
    ObserverToken addObserver(const void* observer, std::string_view name, const void* sender, Block block);

    void removeObserver(ObserverToken token);
    // Ends the observations filed under `observer`, all of them or only
    // those for `name` (and `sender`, when given).
    void removeObserver(const void* observer, std::string_view name = {}, const void* sender = nullptr);

    void post(const Notification& notification);
    void post(std::string_view name, const void* sender = nullptr, Value userInfo = {});
    void post(std::string_view name, const std::shared_ptr<Object>& object, Value userInfo = {});

private:
    struct Entry {
        std::uint64_t id;
        const void* observer;
        std::string name;
        const void* sender;
        Block block;
        std::atomic<bool> removed { false };
    };

    ObserverToken add(const void* observer, std::string_view name, const void* sender, Block block);

    std::mutex m_mutex;
    std::uint64_t m_nextId { 1 };
    std::vector<std::shared_ptr<Entry>> m_entries; // in order added
};

} // namespace platform
