/*
 * Builds each schema on the first call and returns a reference to a function-local static, which
 * callers can use without copying while the program runs.
 */
#include "onboarding/protocol/ULMServiceSchemas.h"

namespace ULMServiceSchemas {

const ULMJSONSchema& configuration()
{
    static const ULMJSONSchema schema = ULMJSONSchema::dictionary({
        { "actionsGetTimeoutMin", ULMJSONSchema::number() },
        { "actionsGetTimeoutDefault", ULMJSONSchema::number() },
    });
    return schema;
}

const ULMJSONSchema& actionsAnswer()
{
    static const ULMJSONSchema action = ULMJSONSchema::dictionary({
        { "command", ULMJSONSchema::string() },
        { "params", ULMJSONSchema::dictionary({}) },
        { "resultUrl", ULMJSONSchema::string() },
    });
    // Both lists share one element schema, so a change to it affects ordinary and exit actions
    // alike.
    static const ULMJSONSchema schema = ULMJSONSchema::dictionary({
        { "actions", ULMJSONSchema::arrayOf(action) },
        { "exitActions", ULMJSONSchema::arrayOf(action) },
        { "noRemainingActions", ULMJSONSchema::number() },
    });
    return schema;
}

} // namespace ULMServiceSchemas
