/*
 * Fakes a cloud storage whose answers are plain public fields: a test sets them, runs the registry
 * or a screen, then reads the counters to see what was asked of the storage. A sign-in stays open
 * after it is requested until the test ends it, with signInSucceeds() or a cancel. The overrides
 * that count sign-outs and cancels also call the base, so its own handling still runs.
 */
#pragma once
// Test storages for the account registry and screens: a named service
// (group 1, with a logo) and another server (group 2), each a class of the
// object model so the registry can make it from its class. Main thread only.

#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"

namespace accounts_testing {

class AccountTestStorage : public MPCloudStorage {
    PLATFORM_CLASS(AccountTestStorage, MPCloudStorage)

public:
    std::string storageName() const override { return name; }
    MPStorageItemRef rootItem() override { return nullptr; }
    unsigned providerGroup() const override { return group; }
    bool supportsUpload() const override { return upload; }
    bool supportsDownload() const override { return true; }
    bool isConfigured() const override { return configured; }
    bool isSupported() const override { return supported; }
    std::optional<std::string> logoName() const override { return logo; }
    std::optional<std::string> smallLogoName() const override { return small; }
    std::shared_ptr<MPMutableAccount> newAccountImpl() override
    {
        // The base makes the record; only the name and user are replaced, and both may be absent.
        auto record = MPCloudStorage::newAccountImpl();
        record->setDisplayName(displayName);
        record->setAccountIdentifier(user);
        return record;
    }
    void invalidateConfiguration() override
    {
        // Cleared before the base runs, so whatever asks isConfigured() from there already sees a
        // signed-out storage.
        configured = false;
        ++signOuts;
        MPCloudStorage::invalidateConfiguration();
    }
    void onConfigureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer) override
    {
        // Only records the request and keeps the issuer; nothing is presented and no outcome is
        // reported.
        ++signIns;
        lastIssuer = issuer;
    }
    void onConfigurationCancel() override
    {
        ++cancels;
        MPCloudStorage::onConfigurationCancel();
    }
    void uploadFile(const MPStorageItemRef&, const std::optional<platform::URL>&) override { }
    std::string GANLabelName() const override { return name; }
    // The service accepted the sign-in.
    void signInSucceeds()
    {
        // Set first, so that code run by onConfigurationSuccess() finds the storage configured.
        configured = true;
        onConfigurationSuccess();
    }

    std::string name { "Service" };
    unsigned group { 1 };
    bool upload { true };
    bool configured { false };
    bool supported { true };
    std::optional<std::string> logo;
    std::optional<std::string> small;
    std::optional<std::string> displayName;
    std::optional<std::string> user;
    int signIns { 0 };
    int signOuts { 0 };
    int cancels { 0 };
    std::shared_ptr<MPModalOperationIssuer> lastIssuer;
};

// A second class, for two classes under one identifier.
class OtherTestStorage : public AccountTestStorage {
    PLATFORM_CLASS(OtherTestStorage, AccountTestStorage)

public:
    OtherTestStorage() { name = "Other class"; }
};

// The given name replaces the one a class sets in its constructor: storage<OtherTestStorage>("A",
// 2) is named "A", not "Other class".
template <class T = AccountTestStorage>
std::shared_ptr<T> storage(std::string name, unsigned group, bool configured = false)
{
    auto made = std::make_shared<T>();
    made->name = std::move(name);
    made->group = group;
    made->configured = configured;
    return made;
}

} // namespace accounts_testing
