// Compiled, never linked, by the outcome-is-not-dropped checks: it builds
// when every outcome is looked at and must be refused when one is dropped.

#include "platform/foundation/Status.h"

namespace {

platform::Status removeSomething() { return platform::Error("Example", 1); }
platform::Result<int> countSomething() { return 3; }

} // namespace

int main()
{
#if defined(DROP_STATUS)
    removeSomething();
#elif defined(DROP_RESULT)
    countSomething();
#else
    removeSomething().ignore("the check only needs it to compile");
    auto count = countSomething();
    return (count ? *count : 0) + (removeSomething() ? 1 : 0);
#endif
    return 0;
}
