#pragma once
// The shapes of the onboarding service's answers the client checks: the
// configuration (exchange 3) and the actions answer (exchange 4).
// Thread-safe (made once).

#include "onboarding/framework/ULMJSON.h"

namespace ULMServiceSchemas {
// {"actionsGetTimeoutMin": number, "actionsGetTimeoutDefault": number}
const ULMJSONSchema& configuration();
// {"actions": [action], "exitActions": [action], "noRemainingActions": number}
// with action {"command": string, "params": {}, "resultUrl": string}.
const ULMJSONSchema& actionsAnswer();
} // namespace ULMServiceSchemas
