#pragma once
// Where a resource class is found in a printer's data model. Each resource
// class answers, for the class as a whole, the type of the manifest that
// lists it (none for a resource listed directly in the discovery tree), its
// own type in the tree or manifest, and the root element name it is written
// under when it is a request body. Any instance answers for its class;
// ofClass() asks a prototype made once per class.

#include <optional>
#include <string>

namespace platform {
class ClassObject;
}

class MPTOVATree {
public:
    virtual ~MPTOVATree() = default;

    virtual std::optional<std::string> manifestResourceType() const = 0;
    virtual std::optional<std::string> resourceType() const = 0;
    virtual std::optional<std::string> name() const = 0;

    // The values of `cls`; null when the class cannot be made or its
    // instances do not adopt this protocol. Safe from any thread.
    static const MPTOVATree* ofClass(const platform::ClassObject& cls);
};
