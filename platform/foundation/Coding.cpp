/*
 * Keeps the process-wide set of classes an archive may name, filled as CodableRegistration objects
 * are constructed and guarded by one mutex, and words the error for an object of an unexpected
 * class.
 */
#include "platform/foundation/Coding.h"

#include <mutex>
#include <set>

#include "platform/foundation/FoundationErrors.h"

namespace platform {

namespace {

struct CodableClasses {
    std::mutex mutex;
    std::set<const ClassObject*> classes;
};

CodableClasses& codableClasses()
{
    // Registrations are static objects in other source files, with no fixed order between them; a
    // function-local static is built on first call, so the set exists for whichever comes first.
    static CodableClasses registry;
    return registry;
}

} // namespace

CodableRegistration::CodableRegistration(const ClassObject& (*accessor)())
{
    const ClassObject& cls = accessor();
    CodableClasses& registry = codableClasses();
    std::lock_guard lock(registry.mutex);
    registry.classes.insert(&cls);
}

bool CodableRegistration::isCodable(const ClassObject& cls)
{
    CodableClasses& registry = codableClasses();
    std::lock_guard lock(registry.mutex);
    return registry.classes.count(&cls) > 0;
}

Error Decoder::wrongClassError(std::string_view key, std::string_view className)
{
    return foundationError(kCoderReadCorruptError,
        "The archive holds an object of the unexpected class " + std::string(className) + " under \"" + std::string(key) + "\".");
}

} // namespace platform
