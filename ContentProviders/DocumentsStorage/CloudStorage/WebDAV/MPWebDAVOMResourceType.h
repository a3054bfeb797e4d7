#pragma once
// A resource's "resourcetype": whether it is a collection (a folder).
// A plain record: not thread-safe, used on one thread at a time.

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"

class MPWebDAVOMResourceType : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPWebDAVOMResourceType, platform::Object)
public:
    // Reads whether a child "collection" exists.
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    [[nodiscard]] bool isCollection() const { return m_collection; }
    void setCollection(bool collection) { m_collection = collection; }

private:
    bool m_collection { false };
};
