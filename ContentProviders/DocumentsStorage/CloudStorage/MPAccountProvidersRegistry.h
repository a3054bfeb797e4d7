#pragma once
// The catalogue of account providers of the process. Provider classes enter
// it under an identifier (the first registration of an identifier wins);
// instances are made lazily from the classes that are document storages and
// kept for the life of the process. An unregistered identifier keeps its
// instance until the next refresh. Lists are sorted by provider group, then
// by name without regard to case, nameless providers last within a group.
// Main thread only (checked in Debug builds); the two tables are made once,
// safely against a concurrent first use.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "platform/foundation/ClassObject.h"

class MPAccountProvidersRegistry {
public:
    using Classes = std::map<std::string, const platform::ClassObject*>;
    using Instances = std::map<std::string, std::shared_ptr<MPCloudStorage>>;

    // Enters the class unless the identifier already has one.
    static void registerAccountProviderClass(const platform::ClassObject& providerClass, const std::string& identifier);
    // Unless the identifier already has an instance: enters it, then its
    // class under the same identifier (the first class stays).
    static void registerAccountProvider(const std::string& identifier, std::shared_ptr<MPCloudStorage> provider);
    // Removes the class entry only; the instance goes at the next refresh.
    static void unregisterAccountIdentifier(const std::string& identifier);
    // The same, under the name the sharing list's tests know.
    static void unregisterAccountProvider(const std::string& identifier) { unregisterAccountIdentifier(identifier); }
    // The instance, or a new one when the identifier's class is a document
    // storage (registered at once); none otherwise.
    [[nodiscard]] static std::shared_ptr<MPCloudStorage> registeredAccountProviderWithIdentifier(const std::string& identifier);
    // Refreshes, then every instance in display order.
    [[nodiscard]] static std::vector<std::shared_ptr<MPCloudStorage>> registeredAccountProviders();
    // Drops the instances without a class and makes the missing ones.
    static void updateRegisteredAccounts();
    [[nodiscard]] static Classes& registeredAccountProvidersClasses();
    [[nodiscard]] static Instances& mutableRegisteredAccountProviders();

    // Opens the provider picker for the type in a navigation controller,
    // through the issuer.
    static void configureFavouriteProvidersOfType(unsigned type, const std::shared_ptr<MPModalOperationIssuer>& issuer);
    [[nodiscard]] static bool canPickAccountProvider();
    [[nodiscard]] static bool canPickAccountProviderOfType(unsigned type);

    // The display order: group, then name ignoring case, nameless last.
    [[nodiscard]] static bool precedes(const MPAccountProvider& a, const MPAccountProvider& b);
};
