/*
 * Keeps a process-wide list of classes and answers questions about names and ancestry. A
 * ClassRegistration adds the class its accessor returns; lookups then scan the list in
 * registration order under its mutex. The list holds plain pointers, so a registered class must
 * outlive the lookups.
 */
#include "platform/foundation/ClassObject.h"

#include <mutex>

#include "platform/foundation/Object.h"

namespace platform {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<const ClassObject*> classes;
};

Registry& registry()
{
    // Built on first use, because registrations in different source files run in no fixed order
    // before main.
    static Registry r;
    return r;
}

} // namespace

ClassObject::ClassObject(std::string name, const ClassObject* superclass, Factory factory)
    : m_name(std::move(name))
    , m_superclass(superclass)
    , m_factory(std::move(factory))
{
}

std::shared_ptr<Object> ClassObject::instantiate() const
{
    return m_factory ? m_factory() : nullptr;
}

bool ClassObject::isSubclassOf(const ClassObject& other) const
{
    // The walk starts at the class itself, so a class counts as its own subclass here;
    // subclassesOf() has to leave the base out by hand.
    for (const ClassObject* c = this; c; c = c->m_superclass) {
        if (c == &other)
            return true;
    }
    return false;
}

const ClassObject* ClassObject::named(std::string_view name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const ClassObject* c : r.classes) {
        if (c->name() == name)
            return c;
    }
    return nullptr;
}

std::vector<const ClassObject*> ClassObject::subclassesOf(const ClassObject& base)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<const ClassObject*> result;
    for (const ClassObject* c : r.classes) {
        if (c != &base && c->isSubclassOf(base))
            result.push_back(c);
    }
    return result;
}

ClassRegistration::ClassRegistration(const ClassObject& (*accessor)())
{
    // Called before the lock is taken, so the class is built without the mutex held.
    const ClassObject& cls = accessor();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.classes.push_back(&cls);
}

} // namespace platform
