#pragma once
// Records one call to an object so that it can be made later, usually on
// another thread: the grabber keeps the target and the arguments (by value)
// until the recorded invocation is performed and released.
//
//   auto grabber = MPInvocationGrabber<MPDevicesManager>::invocationGrabberWithObject(manager);
//   grabber->record(&MPDevicesManager::serviceDidResolve, service);
//   startingLoop->perform(grabber->invocation());

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

template <class Target>
class MPInvocationGrabber {
public:
    using Invocation = std::function<void()>;

    static std::shared_ptr<MPInvocationGrabber> invocationGrabberWithObject(std::shared_ptr<Target> object)
    {
        return std::make_shared<MPInvocationGrabber>(std::move(object));
    }
    explicit MPInvocationGrabber(std::shared_ptr<Target> object) : m_object(std::move(object)) { }

    // Records `operation` with the arguments, replacing an earlier record;
    // nothing is called now.
    template <class Class, class Result, class... Parameters, class... Arguments>
    void record(Result (Class::*operation)(Parameters...), Arguments&&... arguments)
    {
        static_assert(std::is_base_of_v<Class, Target>, "the operation belongs to the target");
        m_invocation = [object = m_object, operation, saved = std::make_tuple(std::decay_t<Arguments>(
                                                          std::forward<Arguments>(arguments))...)]() mutable {
            std::apply([&](auto&... values) { (object.get()->*operation)(values...); }, saved);
        };
    }

    const std::shared_ptr<Target>& object() const { return m_object; }
    const Invocation& invocation() const { return m_invocation; }
    void setInvocation(Invocation invocation) { m_invocation = std::move(invocation); }

private:
    std::shared_ptr<Target> m_object;
    Invocation m_invocation;
};
