/*
 * Defines what PLATFORM_CLASS declares for the test resource classes.
 */
#include "tova/testing/TOVATestResources.h"

namespace tovatest {
PLATFORM_DEFINE_CLASS(TOVATestProductStatus);
PLATFORM_DEFINE_CLASS(TOVATestJobList);
PLATFORM_DEFINE_CLASS(TOVATestUnlisted);
} // namespace tovatest
