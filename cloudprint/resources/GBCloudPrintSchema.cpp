#include "cloudprint/resources/GBCloudPrintObject.h"

#include "platform/foundation/UserDefaults.h"

// Apart from the model so that its fuzz target can name the namespace
// without the settings.
std::string GBCloudPrintSchema::namespaceURI()
{
    return platform::UserDefaults::standardUserDefaults()->stringForKey(kNamespaceDefaultsKey).value_or(std::string());
}
