// The cloud storage's account-provider role: its account records, its logo
// and its class object.
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPCloudStorage);

std::shared_ptr<MPAccount> MPCloudStorage::account()
{
    return newAccountImpl();
}

std::shared_ptr<MPMutableAccount> MPCloudStorage::newAccountImpl()
{
    // The record is built around a shared pointer to the storage, so the storage must already be
    // owned by one: shared_from_this throws in a constructor or on a stack object.
    auto self = std::dynamic_pointer_cast<MPCloudStorage>(shared_from_this());
    auto record = std::make_shared<MPMutableAccount>(self);
    record->setName(storageName());
    record->setSmallLogoName(smallLogoName());
    record->setPressedSmallLogoName(pressedSmallLogoName());
    return record;
}

std::shared_ptr<platform::Image> MPCloudStorage::providerLogo() const
{
    const auto name = logoName();
    // Without a logo name, as in the base, the answer is null and no image is looked up.
    return name ? platform::Image::named(*name) : nullptr;
}
