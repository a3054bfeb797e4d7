/*
 * Finds out in two steps whether a printer has a disk that can be claimed, and in what state it
 * is. The discovery tree is read first, and the claim state is requested only if the tree lists
 * its resource type. The provider's answers come in through the delegate methods, and finish()
 * hands the outcome to the stored completion.
 */
#include "tova/resources/MPDiskDriveInfo.h"

#include "devices/MPDevice.h"
#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVADiskClaimState.h"

PLATFORM_DEFINE_CLASS(MPDiskDriveInfo);

std::shared_ptr<MPDiskDriveInfo> MPDiskDriveInfo::infoForDevice(std::shared_ptr<MPDevice> device)
{
    return std::make_shared<MPDiskDriveInfo>(std::move(device));
}

MPDiskDriveInfo::~MPDiskDriveInfo()
{
    if (m_provider) {
        // The delegate goes first, so that nothing cancel() may report can reach an object that is
        // being destroyed.
        m_provider->setDelegate({});
        m_provider->cancel();
    }
}

const std::shared_ptr<MPTOVAProvider>& MPDiskDriveInfo::provider()
{
    if (!m_provider && m_device) {
        m_provider = MPTOVAProvider::TOVAProviderForDevice(*m_device);
        // shared_from_this() needs a shared pointer to own this object already, as infoForDevice
        // arranges, so this must not run from a constructor.
        if (m_provider)
            m_provider->setDelegate(std::dynamic_pointer_cast<MPTOVAProviderDelegate>(shared_from_this()));
    }
    return m_provider;
}

void MPDiskDriveInfo::retrieveDiskDriveInfoWithCompletionBlock(Completion completion)
{
    m_completionBlock = std::move(completion);
    if (!provider()) {
        finish(false, MPTOVAError(kMPTOVAErrorDecoding));
        return;
    }
    m_waitingForTree = true;
    m_provider->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass()));
}

void MPDiskDriveInfo::TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider*, const std::shared_ptr<MPTOVADiscoveryTree>& tree)
{
    // Only a tree that retrieveDiskDriveInfoWithCompletionBlock asked for moves the check on.
    if (!m_waitingForTree)
        return;
    m_waitingForTree = false;
    if (tree && tree->interfaceForResourceType(std::string_view(MPTOVADiskClaimState::kManifestType))) {
        m_provider->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiskClaimState::staticClass()));
        return;
    }
    finish(false, platform::Error(kMPTOVAProviderDomain, kMPTOVAErrorResolving,
                      platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, "Not supported" } })));
}

void MPDiskDriveInfo::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    auto state = response ? response->objectAs<MPTOVADiskClaimState>() : nullptr;
    if (!state)
        return;
    m_deviceID = state->deviceID();
    // Just the exact text "true" counts; "TRUE", for one, gives false.
    m_diskDriveClaimed = state->claimStatus() == "true";
    m_scanToNCCapable = state->scanToNC() == "true";
    finish(true, std::nullopt);
}

void MPDiskDriveInfo::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>&)
{
    m_waitingForTree = false;
    finish(false, error);
}

void MPDiskDriveInfo::finish(bool success, const std::optional<platform::Error>& error)
{
    // The block leaves the member before it runs, so a completion may start a new check without
    // losing the block it stores.
    auto block = std::move(m_completionBlock);
    m_completionBlock = nullptr;
    if (block)
        block(success, error);
}
