#pragma once
// The base of every resource of the cloud print service. A resource is an
// XML document of the service's schema: it knows its element name, its
// media type and where it lives on the service (a fixed entry point, a path
// below the resource that holds it, or the link the service gave it), codes
// itself through MPXMLCoder and compares by content.
//
// Ownership: a resource owns the resources in its fields (its children) and
// refers to its holder only weakly (`parent`). Setters of child fields move
// the parent reference from the replaced child to the new one. Resources
// must be made with std::make_shared for their children to find them.
//
// Decoding into a resource that already holds children updates those
// children in place, so an answer to a resolve or create fills the objects
// the caller holds.
//
// Not thread-safe: a resource tree is used by one thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/xml/MPXMLCoder.h"
#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class GBCloudPrintLink;

// The schema namespace of every element: a setting (user default
// "CloudPrintSchemaNamespace", registered from the application's defaults).
namespace GBCloudPrintSchema {
inline constexpr const char* kNamespacePrefix = "ns1";
inline constexpr const char* kNamespaceDefaultsKey = "CloudPrintSchemaNamespace";
inline constexpr const char* kVersion = "1.04";
inline constexpr const char* kMediaTypePrefix = "application/com.vq.wendra.common.";
[[nodiscard]] std::string namespaceURI();
// "application/com.vq.wendra.common.<name>+xml".
[[nodiscard]] std::string mediaType(std::string_view name);
} // namespace GBCloudPrintSchema

class GBCloudPrintObject : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(GBCloudPrintObject, platform::Object)
public:
    GBCloudPrintObject() = default;
    ~GBCloudPrintObject() override = default;
    GBCloudPrintObject(const GBCloudPrintObject&) = delete;
    GBCloudPrintObject& operator=(const GBCloudPrintObject&) = delete;

    // ---- What the class says of its resources (overridden per class)
    // Element name of the class (the root of a request body).
    [[nodiscard]] virtual std::optional<std::string> name() const { return std::nullopt; }
    [[nodiscard]] virtual std::optional<std::string> mediaType() const { return std::nullopt; }
    // Fixed server-relative path of a collection.
    [[nodiscard]] virtual std::optional<std::string> classEntryPoint() const { return std::nullopt; }
    // Path segment below the holder.
    [[nodiscard]] virtual std::optional<std::string> pathComponent() const { return std::nullopt; }
    // The "version" attribute a resource of the class writes.
    [[nodiscard]] virtual std::optional<std::string> version() const { return std::string(GBCloudPrintSchema::kVersion); }

    // ---- Addressing and identity
    // The link's href, else the class entry point, else the holder's entry
    // point joined with the path component and "/"; none otherwise.
    [[nodiscard]] virtual std::optional<std::string> entryPoint() const;
    [[nodiscard]] bool isEqualResource(const GBCloudPrintObject& other) const;
    // Same class exactly, and every compared field equal or absent on both.
    [[nodiscard]] bool isEqual(const GBCloudPrintObject& other) const;
    template <class T>
    [[nodiscard]] std::shared_ptr<T> ancestorOfClass() const
    {
        for (auto holder = parent(); holder; holder = holder->parent())
            if (auto match = std::dynamic_pointer_cast<T>(holder))
                return match;
        return nullptr;
    }

    [[nodiscard]] std::shared_ptr<GBCloudPrintObject> parent() const { return m_parent.lock(); }
    void setParent(const std::shared_ptr<GBCloudPrintObject>& parent) { m_parent = parent; }
    void clearParent() { m_parent.reset(); }
    [[nodiscard]] virtual std::shared_ptr<GBCloudPrintLink> link() const { return m_link; }
    virtual void setLink(std::shared_ptr<GBCloudPrintLink> link);
    // Free data of callers; never coded or compared.
    [[nodiscard]] platform::Value& userInfo() { return m_userInfo; }

    // ---- Coding
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;
    // Sets the resource up from a document's root element; false when the
    // data is no XML (nothing is changed then).
    bool setupWithXMLData(const platform::Data& data);
    // The resource as the root of a document named by the class's `name`.
    [[nodiscard]] std::optional<std::string> XMLString() const;
    [[nodiscard]] std::optional<platform::Data> XMLData() const;

    // A new resource of `T` set up from the data; null when it is no XML.
    template <class T>
    [[nodiscard]] static std::shared_ptr<T> fromXMLData(const platform::Data& data)
    {
        auto object = std::make_shared<T>();
        return object->setupWithXMLData(data) ? object : nullptr;
    }

protected:
    // The fields the class compares; each class calls its base first.
    [[nodiscard]] virtual bool equalFields(const GBCloudPrintObject& other) const;
    std::shared_ptr<GBCloudPrintObject> selfPointer() const
    {
        return std::static_pointer_cast<GBCloudPrintObject>(
            std::const_pointer_cast<platform::Object>(weak_from_this().lock()));
    }

    // Moves the parent reference from the child a field held to the new one.
    template <class T>
    void replaceChild(std::shared_ptr<T>& field, std::shared_ptr<T> child)
    {
        if (field == child)
            return;
        if (field)
            field->clearParent();
        field = std::move(child);
        if (field)
            field->setParent(selfPointer());
    }
    template <class T>
    void replaceChildren(std::vector<std::shared_ptr<T>>& field, std::vector<std::shared_ptr<T>> children)
    {
        for (auto& old : field)
            if (old)
                old->clearParent();
        field = std::move(children);
        for (auto& child : field)
            if (child)
                child->setParent(selfPointer());
    }

    // Field readers: a field changes only when its element is present.
    static void readString(MPXMLCoder& coder, std::optional<std::string>& field, std::string_view key);
    // A number that is no number counts as absent.
    static void readNumber(MPXMLCoder& coder, std::optional<std::int64_t>& field, std::string_view key);
    // A held child is updated in place; an empty field gets a new child.
    template <class T, class Setter>
    static void readChild(MPXMLCoder& coder, const std::shared_ptr<T>& held, std::string_view key, Setter set)
    {
        if (held) {
            (void)coder.setupObject(held.get(), key);
            return;
        }
        if (auto decoded = coder.decodeObject<T>(key))
            set(std::move(decoded));
    }
    // The same for a child field: a child decoded afresh goes in through
    // replaceChild, as the field's setter does.
    template <class T>
    void readChild(MPXMLCoder& coder, std::shared_ptr<T>& field, std::string_view key)
    {
        readChild<T>(coder, field, key,
            [this, &field](std::shared_ptr<T> child) { replaceChild(field, std::move(child)); });
    }
    // Held entries are updated in place when the document has as many
    // elements; otherwise a fresh list (none when there are no elements).
    template <class T, class Setter>
    static void readChildren(MPXMLCoder& coder, const std::vector<std::shared_ptr<T>>& held, std::string_view key,
        Setter set)
    {
        if (!held.empty() && coder.setupArrayOfObjects(held, key))
            return;
        set(coder.decodeArrayOfObjects<T>(key).value_or(std::vector<std::shared_ptr<T>>()));
    }

    static void writeString(MPXMLCoder& coder, const std::optional<std::string>& value, std::string_view key)
    {
        if (value)
            coder.encodeString(std::string_view(*value), key);
    }
    static void writeNumber(MPXMLCoder& coder, const std::optional<std::int64_t>& value, std::string_view key)
    {
        if (value)
            coder.encodeNumber(platform::Value(static_cast<long long>(*value)), key);
    }
    template <class T>
    static void writeChild(MPXMLCoder& coder, const std::shared_ptr<T>& child, std::string_view key)
    {
        if (child)
            coder.encodeObject(static_cast<const MPXMLCoding*>(child.get()), key);
    }

private:
    std::shared_ptr<GBCloudPrintLink> m_link;
    std::weak_ptr<GBCloudPrintObject> m_parent;
    platform::Value m_userInfo { platform::Value::Dictionary() };
};

// Equality of two optional children or of two lists by content.
template <class T>
[[nodiscard]] bool GBCloudPrintSameResource(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->isEqual(*b);
}
template <class T>
[[nodiscard]] bool GBCloudPrintSameResources(const std::vector<std::shared_ptr<T>>& a,
    const std::vector<std::shared_ptr<T>>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!GBCloudPrintSameResource(a[i], b[i]))
            return false;
    return true;
}

// The getter and setter of a child field: the setter moves the parent
// reference (replaceChild). Used inside a resource class's public section.
#define GB_CLOUD_PRINT_CHILD(Type, getter, setter, member)                                  \
    [[nodiscard]] const std::shared_ptr<Type>& getter() const { return member; }           \
    void setter(std::shared_ptr<Type> value) { replaceChild(member, std::move(value)); }

// Where the service keeps a resource (element "Link").
class GBCloudPrintLink : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintLink, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("Link"); }
    std::optional<std::string> href;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

// One page of a paged list (element "PageList").
class GBCloudPrintPageList : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintPageList, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("PageList"); }
    std::optional<std::int64_t> pageNumber;
    std::optional<std::int64_t> resultsPerPage;
    std::optional<std::int64_t> numberOfPages;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

// The address of one operation the service offers on a resource: its
// element's text, with no link, version or children. The subclass names the
// HTTP method. Two actions of one class are equal whatever their URIs.
class GBCloudPrintAction : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintAction, GBCloudPrintObject)
public:
    std::optional<std::string> URI;
    [[nodiscard]] virtual std::optional<std::string> method() const { return std::nullopt; }
    [[nodiscard]] std::optional<std::string> version() const override { return std::nullopt; }
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;
};

class GBCloudPrintGETAction : public GBCloudPrintAction {
    PLATFORM_CLASS(GBCloudPrintGETAction, GBCloudPrintAction)
public:
    [[nodiscard]] std::optional<std::string> method() const override { return std::string("GET"); }
};

class GBCloudPrintPOSTAction : public GBCloudPrintAction {
    PLATFORM_CLASS(GBCloudPrintPOSTAction, GBCloudPrintAction)
public:
    [[nodiscard]] std::optional<std::string> method() const override { return std::string("POST"); }
};

class GBCloudPrintPUTAction : public GBCloudPrintAction {
    PLATFORM_CLASS(GBCloudPrintPUTAction, GBCloudPrintAction)
public:
    [[nodiscard]] std::optional<std::string> method() const override { return std::string("PUT"); }
};

// A list of like elements: texts (type 0) or resources of one class (type
// 1), each a repeated child named `elementName`. A list of resources is the
// parent of each of them.
class GBCloudPrintCompositeObject : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintCompositeObject, GBCloudPrintObject)
public:
    enum ElementType { kStrings = 0, kObjects = 1 };
    [[nodiscard]] virtual std::string elementName() const { return "element"; }
    [[nodiscard]] virtual ElementType elementType() const { return kStrings; }
    // The class of type 1 elements.
    [[nodiscard]] virtual const platform::ClassObject* elementClass() const { return nullptr; }

    const std::vector<std::string>& strings() const { return m_strings; }
    void setStrings(std::vector<std::string> strings) { m_strings = std::move(strings); }
    const std::vector<std::shared_ptr<GBCloudPrintObject>>& objects() const { return m_objects; }
    void setObjects(std::vector<std::shared_ptr<GBCloudPrintObject>> objects)
    {
        replaceChildren(m_objects, std::move(objects));
    }
    template <class T>
    [[nodiscard]] std::vector<std::shared_ptr<T>> objectsAs() const
    {
        std::vector<std::shared_ptr<T>> typed;
        for (const auto& object : m_objects)
            if (auto match = std::dynamic_pointer_cast<T>(object))
                typed.push_back(std::move(match));
        return typed;
    }

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;

private:
    std::vector<std::string> m_strings;
    std::vector<std::shared_ptr<GBCloudPrintObject>> m_objects;
};

// One error the service reports (element "Error").
class GBCloudPrintError : public GBCloudPrintObject {
    PLATFORM_CLASS(GBCloudPrintError, GBCloudPrintObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("Error"); }
    [[nodiscard]] std::optional<std::string> mediaType() const override { return GBCloudPrintSchema::mediaType("Error"); }
    platform::Value code;
    std::optional<std::string> severity;
    std::optional<std::string> text;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    void setupWithXMLCoder(MPXMLCoder& coder) override;

protected:
    [[nodiscard]] bool equalFields(const GBCloudPrintObject& other) const override;
};

class GBCloudPrintErrors : public GBCloudPrintCompositeObject {
    PLATFORM_CLASS(GBCloudPrintErrors, GBCloudPrintCompositeObject)
public:
    [[nodiscard]] std::optional<std::string> name() const override { return std::string("Errors"); }
    [[nodiscard]] std::string elementName() const override { return "Error"; }
    [[nodiscard]] ElementType elementType() const override { return kObjects; }
    [[nodiscard]] const platform::ClassObject* elementClass() const override { return &GBCloudPrintError::staticClass(); }
};
