#include "tova/MPTOVATree.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Object.h"

const MPTOVATree* MPTOVATree::ofClass(const platform::ClassObject& cls)
{
    // Each class's prototype, with its location found once (a cast across
    // the class's bases costs as much as the rest of the look-up).
    struct Prototype {
        std::shared_ptr<platform::Object> object;
        const MPTOVATree* location;
    };
    static std::mutex mutex;
    static std::map<const platform::ClassObject*, Prototype> prototypes;
    std::lock_guard lock(mutex);
    auto found = prototypes.find(&cls);
    if (found == prototypes.end()) {
        auto object = cls.instantiate();
        const auto* location = dynamic_cast<const MPTOVATree*>(object.get());
        found = prototypes.emplace(&cls, Prototype { std::move(object), location }).first;
    }
    return found->second.location;
}
