#include "tova/MPTOVATree.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Object.h"

const MPTOVATree* MPTOVATree::ofClass(const platform::ClassObject& cls)
{
    // One prototype per class, kept with its place as a tree: the cast is
    // made once, not on every request that locates a resource.
    struct Prototype {
        std::shared_ptr<platform::Object> object;
        const MPTOVATree* tree { nullptr };
    };
    static std::mutex mutex;
    static std::map<const platform::ClassObject*, Prototype> prototypes;
    std::lock_guard lock(mutex);
    auto found = prototypes.find(&cls);
    if (found == prototypes.end()) {
        Prototype prototype { cls.instantiate(), nullptr };
        prototype.tree = dynamic_cast<const MPTOVATree*>(prototype.object.get());
        found = prototypes.emplace(&cls, std::move(prototype)).first;
    }
    return found->second.tree;
}
