#pragma once
// The body of a PROPFIND request: the root "propfind" (in "DAV:", prefix
// "D") holding "prop" with the property names asked for, or an empty
// "propname" when none are (which asks for the names only).
// A plain record: not thread-safe, used on one thread at a time.

#include <memory>
#include <optional>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Object.h"

class MPWebDAVOMProperty;

class MPWebDAVOMPropfind : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPWebDAVOMPropfind, platform::Object)
public:
    MPWebDAVOMPropfind() = default;
    // A propfind asking for the same names (an independent property).
    MPWebDAVOMPropfind(const MPWebDAVOMPropfind& other);
    MPWebDAVOMPropfind& operator=(const MPWebDAVOMPropfind&) = delete;

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    // Made empty on first use.
    const std::shared_ptr<MPWebDAVOMProperty>& property();
    void setProperty(std::shared_ptr<MPWebDAVOMProperty> property) { m_property = std::move(property); }

    // The UTF-8 document with its XML declaration; nothing when the
    // propfind cannot write itself.
    [[nodiscard]] std::optional<platform::Data> XMLData() const;

private:
    std::shared_ptr<MPWebDAVOMProperty> m_property;
};
