#include "tova/MPTOVATree.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Object.h"

const MPTOVATree* MPTOVATree::ofClass(const platform::ClassObject& cls)
{
    static std::mutex mutex;
    static std::map<const platform::ClassObject*, std::shared_ptr<platform::Object>> prototypes;
    std::lock_guard lock(mutex);
    auto found = prototypes.find(&cls);
    if (found == prototypes.end())
        found = prototypes.emplace(&cls, cls.instantiate()).first;
    return dynamic_cast<const MPTOVATree*>(found->second.get());
}
