#pragma once
// A class as a value: its name, its superclass and a factory. Stands where
// the object model passes classes around (a request naming the response
// class it wants, NSClassFromString, archives that record class names).
// Thread-safe: classes enter the registry at load time and never change.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

class Object;

class ClassObject {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;

    ClassObject(std::string name, const ClassObject* superclass, Factory factory);
    ClassObject(const ClassObject&) = delete;
    ClassObject& operator=(const ClassObject&) = delete;

    const std::string& name() const { return m_name; }
    const ClassObject* superclass() const { return m_superclass; }
    bool canInstantiate() const { return static_cast<bool>(m_factory); }

    // A new default-constructed instance, or null for an abstract class.
    std::shared_ptr<Object> instantiate() const;
    bool isSubclassOf(const ClassObject& other) const;

    // The registered class of that name, or null.
    static const ClassObject* named(std::string_view name);
    // Every registered class that is a subclass of `base` (itself excluded),
    // in registration order.
    static std::vector<const ClassObject*> subclassesOf(const ClassObject& base);

    template <class T>
    static Factory factoryFor()
    {
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            return [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); };
        else
            return nullptr;
    }

private:
    std::string m_name;
    const ClassObject* m_superclass { nullptr };
    Factory m_factory;
};

// A static object of this type enters a class in the registry before main.
struct ClassRegistration {
    explicit ClassRegistration(const ClassObject& (*accessor)());
};

} // namespace platform
