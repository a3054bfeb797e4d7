#include "ContentProviders/DocumentsStorage/Screens/MPFilesSourceTask.h"

#include "platform/foundation/ClassObject.h"

std::shared_ptr<MPFilesSourceTask> MPFilesSourceTask::taskOfClassNamed(const std::string& className)
{
    const auto* cls = platform::ClassObject::named(className);
    if (!cls)
        return nullptr;
    // The task classes derive from the platform's object and adopt this
    // interface beside it.
    return std::dynamic_pointer_cast<MPFilesSourceTask>(cls->instantiate());
}
