/*
 * Runs one of two printer jobs in asynchronous steps and reports the outcome through a success or
 * a failure block. Enabling goes from the usage-data client on the operation's thread to the
 * firmware switch on the main thread and back; reading the consent source needs the client alone.
 * Both paths end in notifySuccess or notifyFailWithError, and the latter may start the chosen job
 * over instead of ending it. The callbacks hold the operation weakly, so an answer that comes
 * after it is gone is dropped.
 */
#include "setup/onboarding/MPUsageDataCollectionOperation.h"

#include <mutex>

#include "devices/MPDevice.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "setup/onboarding/MPWendraUsageDataCollection.h"
#include "tools/settings/MPFWUpdateManager.h"

namespace {

std::mutex g_firmwareSwitchMutex;
MPUsageDataCollectionOperation::FirmwareSwitch g_firmwareSwitch;

void switchOnWithManager(const std::shared_ptr<MPDevice>& device,
    std::function<void(const std::optional<platform::Error>&)> completion)
{
    auto manager = MPFWUpdateManager::managerForDevice(device);
    if (!manager) {
        completion(platform::Error(kMPUsageDataCollectionOperationErrorDomain, kMPUsageDataCollectionInternalError));
        return;
    }
    // The manager lives until it answers.
    auto holder = std::make_shared<std::shared_ptr<MPFWUpdateManager>>(manager);
    manager->enableAutoupdate([holder, completion = std::move(completion)](const std::optional<platform::Error>& error) {
        // Taking the manager out of the holder ends the closure's own hold on it; keep then
        // carries it until completion has returned.
        auto keep = std::move(*holder);
        completion(error);
    });
}

// Returns a copy made under the lock, so the switch itself is later called without it.
MPUsageDataCollectionOperation::FirmwareSwitch firmwareSwitch()
{
    std::lock_guard lock(g_firmwareSwitchMutex);
    if (g_firmwareSwitch)
        return g_firmwareSwitch;
    return switchOnWithManager;
}

} // namespace

void MPUsageDataCollectionOperation::setFirmwareSwitchForTesting(FirmwareSwitch firmwareSwitch)
{
    std::lock_guard lock(g_firmwareSwitchMutex);
    g_firmwareSwitch = std::move(firmwareSwitch);
}

std::shared_ptr<MPUsageDataCollectionOperation> MPUsageDataCollectionOperation::initWithDevice(std::shared_ptr<MPDevice> device)
{
    if (!device)
        return nullptr;
    return std::make_shared<MPUsageDataCollectionOperation>(std::move(device));
}

// The addresses are copied here, while still on the main thread, because the steps read them on
// the operation's thread. They are taken through m_device, since the parameter has already been
// moved from; m_device must therefore stay declared ahead of m_addresses.
MPUsageDataCollectionOperation::MPUsageDataCollectionOperation(std::shared_ptr<MPDevice> device)
    : MPOwnThreadOperation("com.vq.dq.udcoperation.thread")
    , m_device(std::move(device))
    , m_addresses(m_device ? m_device->IPAddresses() : std::vector<std::shared_ptr<MPIPAddress>> {})
{
}

MPUsageDataCollectionOperation::~MPUsageDataCollectionOperation() = default;

std::optional<std::string> MPUsageDataCollectionOperation::descriptionWithErrorCode(int code)
{
    if (code == kMPUsageDataCollectionInternalError)
        return "UDC_INTERNAL_ERROR";
    return std::nullopt;
}

void MPUsageDataCollectionOperation::executeOperation()
{
    // Enabling does not touch this value, so its success block gets 2147483647; only a consent
    // read replaces it.
    m_result = 2147483647;
    runStep();
}

// A retry re-enters here and repeats the whole job: when the firmware step fails, usage-data
// collection is enabled a second time as well. An unknown type such as 2 also takes the retry and
// is reported after the second failure.
void MPUsageDataCollectionOperation::runStep()
{
    if (m_operationType == MPUsageDataCollectionOperationEnable)
        enableUsageDataCollection();
    else if (m_operationType == MPUsageDataCollectionOperationReadConsentSource)
        getUserConsentSource();
    else
        notifyFailWithError(platform::Error(kMPUsageDataCollectionOperationErrorDomain, kMPUsageDataCollectionInternalError));
}

void MPUsageDataCollectionOperation::enableUsageDataCollection()
{
    m_usageDataCollection = MPWendraUsageDataCollection::initWithDeviceURIs(m_addresses);
    if (!m_usageDataCollection) {
        notifyFailWithError(platform::Error(kMPUsageDataCollectionOperationErrorDomain, kMPUsageDataCollectionInternalError));
        return;
    }
    auto self = std::static_pointer_cast<MPUsageDataCollectionOperation>(shared_from_this());
    std::weak_ptr<MPUsageDataCollectionOperation> weakSelf = self;
    m_usageDataCollection->enable([weakSelf](const std::optional<platform::Error>& error) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (error)
            self->notifyFailWithError(*error);
        else
            self->enableFirmwareAutoupdate();
    });
}

// The device is only passed along here and first used on the main thread. The answer hops back
// before anything is reported, because the attempt count and the usage-data client belong to the
// operation's thread.
void MPUsageDataCollectionOperation::enableFirmwareAutoupdate()
{
    std::weak_ptr<MPUsageDataCollectionOperation> weakSelf
        = std::static_pointer_cast<MPUsageDataCollectionOperation>(shared_from_this());
    auto device = m_device;
    auto step = firmwareSwitch();
    platform::RunLoop::main()->perform([weakSelf, device, step] {
        step(device, [weakSelf](const std::optional<platform::Error>& error) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            self->performOnOperationThread([weakSelf, error] {
                auto self = weakSelf.lock();
                if (!self)
                    return;
                if (error)
                    self->notifyFailWithError(*error);
                else
                    self->notifySuccess();
            });
        });
    });
}

void MPUsageDataCollectionOperation::getUserConsentSource()
{
    m_usageDataCollection = MPWendraUsageDataCollection::initWithDeviceURIs(m_addresses);
    if (!m_usageDataCollection) {
        notifyFailWithError(platform::Error(kMPUsageDataCollectionOperationErrorDomain, kMPUsageDataCollectionInternalError));
        return;
    }
    std::weak_ptr<MPUsageDataCollectionOperation> weakSelf
        = std::static_pointer_cast<MPUsageDataCollectionOperation>(shared_from_this());
    m_usageDataCollection->getUserConsentSourceWithCompletion([weakSelf](unsigned source, const std::optional<platform::Error>& error) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (error) {
            self->notifyFailWithError(*error);
            return;
        }
        self->m_result = static_cast<int>(source);
        self->notifySuccess();
    });
}

// With m_attemptNumber at 0, an internal error sets it to 1, schedules another run and returns
// without ending the operation; the next error finds 1 and is reported. An error from the URL
// domain is reported at once, even on the first attempt.
void MPUsageDataCollectionOperation::notifyFailWithError(const platform::Error& error)
{
    if (m_attemptNumber == 0 && error.domain() != platform::kURLErrorDomain) {
        m_attemptNumber = 1;
        std::weak_ptr<MPUsageDataCollectionOperation> weakSelf
            = std::static_pointer_cast<MPUsageDataCollectionOperation>(shared_from_this());
        platform::Clock::performAfterDelay(m_attemptInterval, this, [weakSelf] {
            if (auto self = weakSelf.lock())
                self->runStep();
        });
        return;
    }
    FailureBlock failure;
    {
        std::lock_guard lock(m_reportMutex);
        failure = std::move(m_failureBlock);
        // A moved-from std::function has no specified content, so it is emptied explicitly.
        // Clearing both blocks means at most one of them is called.
        m_failureBlock = nullptr;
        m_successBlock = nullptr;
    }
    if (failure)
        failure(error);
    m_usageDataCollection.reset();
    completeOperation();
}

void MPUsageDataCollectionOperation::notifySuccess()
{
    SuccessBlock success;
    {
        std::lock_guard lock(m_reportMutex);
        success = std::move(m_successBlock);
        m_successBlock = nullptr;
        m_failureBlock = nullptr;
    }
    if (success)
        success(m_result);
    m_usageDataCollection.reset();
    completeOperation();
}
