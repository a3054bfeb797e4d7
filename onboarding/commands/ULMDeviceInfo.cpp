/*
 * Keeps a printer's facts in one dictionary Value that holds only known keys and non-null values.
 * The writing goes through setFact, which enforces both rules, so the reading methods can treat a
 * missing key and a null as the same thing.
 */
#include "onboarding/commands/ULMDeviceInfo.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(ULMDeviceInfo);

const std::vector<std::string>& ULMDeviceInfo::keys()
{
    static const std::vector<std::string> names {
        "productNumber", "skuIdentifier", "modelName", "serviceID", "country", "language",
        "usageTrackingUserConsent", "usageTrackingDevicePurpose", "usageTrackingNumberOfEmployeesMin",
        "usageTrackingNumberOfEmployeesMax", "usageTrackingCollectedBy", "serialNumber", "registrationState",
        "cloudID", "claimStatus", "hddID", "hddClaimStatus", "hddSupportsNeat", "inkSubscriptionStatus",
        "inkSubscriptionDeclaration", "isSETUP", "isTrial", "supplyLevels", "supplyStates", "unenrolledPages",
        "oobePhase",
    };
    return names;
}

const std::vector<std::string>& ULMDeviceInfo::requiredKeys()
{
    static const std::vector<std::string> names { "productNumber" };
    return names;
}

platform::Value ULMDeviceInfo::factForKey(const std::string& key) const
{
    return m_facts.contains(key) ? m_facts[key] : platform::Value();
}

void ULMDeviceInfo::setFact(const std::string& key, platform::Value value)
{
    // A key outside keys() is dropped silently, so a new fact has to be added to that list before
    // it can be stored or copied.
    if (std::find(keys().begin(), keys().end(), key) == keys().end())
        return;
    if (value.isNull())
        m_facts.remove(key);
    else
        m_facts.set(key, std::move(value));
}

void ULMDeviceInfo::copyFactsFrom(const IULMDeviceInfo& source)
{
    // This replaces rather than merges: a fact the source lacks comes back null, and setFact then
    // removes it here too.
    for (const auto& key : keys())
        setFact(key, source.factForKey(key));
}

bool ULMDeviceInfo::hasAllRequiredAttributes() const
{
    for (const auto& key : requiredKeys())
        if (factForKey(key).isNull())
            return false;
    return true;
}

platform::Value ULMDeviceInfo::representation() const
{
    return m_facts;
}
