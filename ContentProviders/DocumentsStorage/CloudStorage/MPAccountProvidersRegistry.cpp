/*
 * Keeps two tables under the same identifiers, one of classes and one of instances, and brings the
 * second in line with the first on each refresh. A listing refreshes, makes the missing instances,
 * then sorts a copy; a lookup by identifier makes at most the one asked for. The class table
 * decides what survives, so an instance is entered together with its class. The picker takes its
 * rows from the sorted list, and the registry in turn opens the picker and passes questions on to
 * it.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <mutex>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProviderPickerViewController.h"
#include "platform/foundation/RunLoop.h"
#include "ui/MPNavigationController.h"

namespace account_providers_registry_detail {

void checkThread()
{
    assert(platform::RunLoop::isMainThread() && "the account providers registry lives on the main thread");
}

std::string folded(const std::string& text)
{
    std::string result = text;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 may have. The folding goes byte by byte, so a multi-byte letter is
    // not folded as a letter.
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

} // namespace account_providers_registry_detail

MPAccountProvidersRegistry::Classes& MPAccountProvidersRegistry::registeredAccountProvidersClasses()
{
    static std::once_flag once;
    static Classes* classes = nullptr;
    // Allocated once and not deleted, so the table can still be used while other static objects
    // are destroyed at exit.
    std::call_once(once, [] { classes = new Classes(); });
    return *classes;
}

MPAccountProvidersRegistry::Instances& MPAccountProvidersRegistry::mutableRegisteredAccountProviders()
{
    static std::once_flag once;
    static Instances* instances = nullptr;
    std::call_once(once, [] { instances = new Instances(); });
    return *instances;
}

void MPAccountProvidersRegistry::registerAccountProviderClass(const platform::ClassObject& providerClass, const std::string& identifier)
{
    account_providers_registry_detail::checkThread();
    // try_emplace leaves an existing entry as it is, which is what makes the first registration
    // win.
    registeredAccountProvidersClasses().try_emplace(identifier, &providerClass);
}

void MPAccountProvidersRegistry::registerAccountProvider(const std::string& identifier, std::shared_ptr<MPCloudStorage> provider)
{
    account_providers_registry_detail::checkThread();
    if (!provider)
        return;
    auto& instances = mutableRegisteredAccountProviders();
    if (instances.count(identifier))
        return;
    // Fetched before the move below, which leaves provider empty.
    const platform::ClassObject& providerClass = provider->objectClass();
    instances.emplace(identifier, std::move(provider));
    // Without a class entry the next refresh would drop the instance just added.
    registerAccountProviderClass(providerClass, identifier);
}

void MPAccountProvidersRegistry::unregisterAccountIdentifier(const std::string& identifier)
{
    account_providers_registry_detail::checkThread();
    registeredAccountProvidersClasses().erase(identifier);
}

std::shared_ptr<MPCloudStorage> MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier(const std::string& identifier)
{
    account_providers_registry_detail::checkThread();
    const auto& instances = mutableRegisteredAccountProviders();
    // Instances are asked first, so an identifier whose class has been removed still answers until
    // a refresh.
    if (auto found = instances.find(identifier); found != instances.end())
        return found->second;
    const auto& classes = registeredAccountProvidersClasses();
    const auto entry = classes.find(identifier);
    // Tested before instantiate(), so that no object is made of a class that has nothing to do
    // with storages.
    if (entry == classes.end() || !entry->second || !entry->second->isSubclassOf(MPDocumentsStorage::staticClass()))
        return nullptr;
    // A document storage that is not an account provider cannot be listed.
    auto provider = std::dynamic_pointer_cast<MPCloudStorage>(entry->second->instantiate());
    if (!provider)
        return nullptr;
    registerAccountProvider(identifier, provider);
    return provider;
}

void MPAccountProvidersRegistry::updateRegisteredAccounts()
{
    account_providers_registry_detail::checkThread();
    auto& instances = mutableRegisteredAccountProviders();
    const auto& classes = registeredAccountProvidersClasses();
    // Stale instances go first; the registry lets go of its reference, and a provider held
    // elsewhere lives on.
    std::erase_if(instances, [&](const auto& entry) { return !classes.count(entry.first); });
    // The identifiers are collected first because making a provider calls back into both tables. A
    // class that yields no provider stays without an instance and is tried again at each refresh.
    std::vector<std::string> missing;
    for (const auto& [identifier, providerClass] : classes)
        if (!instances.count(identifier))
            missing.push_back(identifier);
    for (const auto& identifier : missing)
        (void)registeredAccountProviderWithIdentifier(identifier);
}

bool MPAccountProvidersRegistry::precedes(const MPAccountProvider& a, const MPAccountProvider& b)
{
    if (a.providerGroup() != b.providerGroup())
        return a.providerGroup() < b.providerGroup();
    const std::string nameA = a.providerName();
    const std::string nameB = b.providerName();
    // A named provider precedes a nameless one. Two nameless ones give false both ways and so
    // count as equal, which the sort requires.
    if (nameA.empty() || nameB.empty())
        return !nameA.empty() && nameB.empty();
    // "BOX" and "box" both fold to "box", so neither precedes the other.
    return account_providers_registry_detail::folded(nameA) < account_providers_registry_detail::folded(nameB);
}

std::vector<std::shared_ptr<MPCloudStorage>> MPAccountProvidersRegistry::registeredAccountProviders()
{
    updateRegisteredAccounts();
    std::vector<std::shared_ptr<MPCloudStorage>> list;
    for (const auto& [identifier, provider] : mutableRegisteredAccountProviders())
        list.push_back(provider);
    // Providers that compare equal keep the order of the map, which is that of their identifiers.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return precedes(*a, *b); });
    return list;
}

void MPAccountProvidersRegistry::configureFavouriteProvidersOfType(unsigned type, const std::shared_ptr<MPModalOperationIssuer>& issuer)
{
    account_providers_registry_detail::checkThread();
    if (!issuer)
        return;
    auto picker = std::make_shared<MPAccountProviderPickerViewController>(type);
    if (auto style = issuer->modalPresentationStyle())
        picker->setAccountsPresentationStyle(*style);
    // The toolkit's bars have no bar style: the picker's builder styles it.
    auto navigation = std::make_shared<MPNavigationController>(picker);
    // The issuer may show the picker in its own way; only when it declines is the picker presented
    // from the issuer's root controller.
    if (issuer->presentContentViewController(navigation, true, {}))
        return;
    if (auto root = issuer->rootViewControllerForModalOperationInterface())
        root->presentViewController(navigation, true);
}

bool MPAccountProvidersRegistry::canPickAccountProvider()
{
    // The picker answers from registeredAccountProviders(), so this question refreshes the
    // registry as well.
    return MPAccountProviderPickerViewController::canPickAccountProvider();
}

bool MPAccountProvidersRegistry::canPickAccountProviderOfType(unsigned type)
{
    return MPAccountProviderPickerViewController::canPickAccountProviderOfType(type);
}
