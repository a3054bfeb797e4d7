/*
 * Defines the object-model side of both test storages, once per program.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/AccountsTesting.h"

namespace accounts_testing {

PLATFORM_DEFINE_CLASS(AccountTestStorage);
PLATFORM_DEFINE_CLASS(OtherTestStorage);

} // namespace accounts_testing
