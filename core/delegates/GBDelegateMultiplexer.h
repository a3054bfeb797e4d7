#pragma once
// Several listeners for one owner. Delegates are held weakly, kept in the
// order they were added, each at most once (by identity). A message goes to
// a snapshot of the list taken under the lock, synchronously on the caller's
// thread and outside the lock, so a delegate may add or remove delegates
// (itself included) while it is called: the change applies from the next
// message. A delegate being called is kept alive by the snapshot.
//
// Optional delegate operations are virtual functions with do-nothing
// defaults, so sending to every delegate reaches those that implement it.
//
//   m_delegates.makeDelegatesPerform(&IMPDeviceDelegate::deviceDidUpdate, self);
//   m_delegates.makeDelegatesPerform([&](IMPDeviceDelegate& d) { d.deviceDidUpdate(self); });

#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Identity-based list operations on a list of weak references.
namespace NSPointerArray_Additions {

inline constexpr std::size_t NSNotFound = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());

template <class T>
std::size_t indexOfObject(const std::vector<std::weak_ptr<T>>& list, const T* object)
{
    if (!object)
        return NSNotFound;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].lock().get() == object)
            return i;
    return NSNotFound;
}

// Removes the slots whose object has gone, keeping the order of the rest.
template <class T>
void removeReleasedPointers(std::vector<std::weak_ptr<T>>& list)
{
    for (std::size_t i = list.size(); i-- > 0;)
        if (list[i].expired())
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

template <class T>
void addObjectIfNotIncluded(std::vector<std::weak_ptr<T>>& list, const std::shared_ptr<T>& object)
{
    if (object && indexOfObject(list, object.get()) == NSNotFound)
        list.push_back(object);
}

// Removes the object's slot; for an object that is not listed, removes the
// slots whose object has gone instead.
template <class T>
void removeObject(std::vector<std::weak_ptr<T>>& list, const T* object)
{
    if (!object)
        return;
    std::size_t index = indexOfObject(list, object);
    if (index == NSNotFound)
        removeReleasedPointers(list);
    else
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace NSPointerArray_Additions

template <class Delegate>
class GBDelegateMultiplexer {
public:
    virtual ~GBDelegateMultiplexer() = default;

    virtual void addDelegate(const std::shared_ptr<Delegate>& delegate)
    {
        if (!delegate)
            return;
        std::lock_guard lock(m_mutex);
        NSPointerArray_Additions::addObjectIfNotIncluded(m_delegates, delegate);
    }

    // By identity; usable from a delegate's destructor.
    virtual void removeDelegate(const Delegate* delegate)
    {
        if (!delegate)
            return;
        std::lock_guard lock(m_mutex);
        NSPointerArray_Additions::removeObject(m_delegates, delegate);
    }
    void removeDelegate(const std::shared_ptr<Delegate>& delegate) { removeDelegate(delegate.get()); }

    virtual void removeAllDelegates()
    {
        std::lock_guard lock(m_mutex);
        m_delegates.clear();
    }

    // The living delegates in order, held strongly while the snapshot lives.
    virtual std::vector<std::shared_ptr<Delegate>> delegates() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::shared_ptr<Delegate>> snapshot;
        snapshot.reserve(m_delegates.size());
        for (const auto& weak : m_delegates)
            if (auto delegate = weak.lock())
                snapshot.push_back(std::move(delegate));
        return snapshot;
    }

    // Calls `message` with every delegate of a snapshot, first added first.
    // Whatever the message throws reaches the caller; later delegates are
    // then not called.
    template <class Message>
    void makeDelegatesPerform(Message&& message) const
    {
        for (const auto& delegate : delegates())
            message(*delegate);
    }

    // Calls one operation of the delegate protocol on every delegate.
    template <class Class, class Result, class... Parameters, class... Arguments>
    void makeDelegatesPerform(Result (Class::*operation)(Parameters...), Arguments&&... arguments) const
    {
        for (const auto& delegate : delegates())
            (delegate.get()->*operation)(arguments...);
    }

protected:
    mutable std::recursive_mutex m_mutex;
    std::vector<std::weak_ptr<Delegate>> m_delegates;
};
