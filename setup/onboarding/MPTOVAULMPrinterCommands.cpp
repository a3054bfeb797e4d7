/*
 * Puts four onboarding commands on top of printer workers. A factory builds the worker from the
 * addresses and returns null when there is none, so a command made that way holds a non-null
 * worker; a direct caller of a constructor must ensure the same, because the destructors call
 * cancel() on the worker unchecked. Executing a command starts its worker, whose error passes
 * through one of the MPULMError functions before it reaches the completion, while success arrives
 * as nullopt. Values given through setters are read on execution, so they must be set first.
 */
#include "setup/onboarding/MPTOVAULMPrinterCommands.h"

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/net/URLError.h"
#include "setup/complete/MPQrb2Unlocker.h"
#include "setup/onboarding/MPWebServiceEnableOperation.h"
#include "setup/onboarding/MPWendraUsageDataCollection.h"
#include "tools/settings/MPFWUpdateManager.h"

namespace {

platform::Error interfaceError(int code)
{
    return platform::Error(ULMDeviceInterfaceError::kDomain, code);
}

constexpr int kFailed = 0;
constexpr int kFirmwareSettingUnchanged = 1;

// A value that is not a string becomes nullopt, not empty text, so the worker can tell a missing
// answer from a given one.
std::optional<std::string> optionalText(const platform::Value& value)
{
    return value.isString() ? std::optional<std::string>(value.stringValue()) : std::nullopt;
}

// The current printer when it has one of the addresses; otherwise a
// printer known only by the addresses, which the firmware manager reads
// but refuses to write (it is not the current printer).
std::shared_ptr<MPDevice> deviceAt(const std::vector<std::shared_ptr<MPIPAddress>>& URIs)
{
    auto current = MPDevicesManager::defaultManager()->currentDevice();
    // One shared host string is enough: a current printer at A and B matches a request for B and
    // C. Null entries on either side are skipped.
    if (current)
        for (const auto& address : current->IPAddresses())
            for (const auto& URI : URIs)
                if (address && URI && address->hostString() == URI->hostString())
                    return current;
    // Not through initWithModelName, which makes nothing without a serial
    // number.
    auto device = std::make_shared<MPDevice>();
    device->setIPAddresses(URIs);
    return device;
}

} // namespace

// Unlike MPULMErrorForPrinterError, this reports an error from a foreign domain, a URL error
// included, as code 1 and not as unreachable or 0. Only the manager's own codes can yield the
// unreachable and authorisation answers.
platform::Error MPULMErrorForFirmwareUpdateError(const platform::Error& error)
{
    if (error.domain() != kMPFWUpdateErrorDomain)
        return interfaceError(kFirmwareSettingUnchanged);
    switch (error.code()) {
    case MPFWUpdateErrorNoHost:
    case MPFWUpdateErrorOther:
        return interfaceError(ULMDeviceInterfaceError::kUnreachable);
    case MPFWUpdateErrorUnauthorized:
        // The printer asks for its administrator's password: nothing was
        // changed, and the client can say why.
        return interfaceError(ULMDeviceInterfaceError::kNeedsAuthorization);
    default:
        // Refused, unreadable, or a code this command does not know:
        // the setting is not known to be changed.
        return interfaceError(kFirmwareSettingUnchanged);
    }
}

// The mandatory-update error is picked out first because the general mapping knows only the URL
// domain and would flatten it to 0. Anything else falls through: a URL error becomes unreachable,
// the rest 0.
platform::Error MPULMErrorForWebServicesError(const platform::Error& error)
{
    if (error.is(kMPWebServiceEnableErrorDomain, MPWebServiceEnableFWUpdateMandatoryAvailableError))
        return interfaceError(ULMDeviceInterfaceError::kWebServicesNotEnabled);
    return MPULMErrorForPrinterError(error);
}

platform::Error MPULMErrorForPrinterError(const platform::Error& error)
{
    if (error.domain() == platform::kURLErrorDomain)
        return interfaceError(ULMDeviceInterfaceError::kUnreachable);
    return interfaceError(kFailed);
}

// Automatic firmware update.

std::shared_ptr<MPTOVAULMConfigAutoFWUpdateCommand> MPTOVAULMConfigAutoFWUpdateCommand::initWithDeviceURIs(
    std::vector<std::shared_ptr<MPIPAddress>> URIs)
{
    // Checked before deviceAt, which would otherwise build a printer without an address.
    if (URIs.empty())
        return nullptr;
    auto manager = MPFWUpdateManager::managerForDevice(deviceAt(URIs));
    if (!manager)
        return nullptr;
    return std::make_shared<MPTOVAULMConfigAutoFWUpdateCommand>(std::move(manager));
}

MPTOVAULMConfigAutoFWUpdateCommand::MPTOVAULMConfigAutoFWUpdateCommand(std::shared_ptr<MPFWUpdateManager> manager)
    : m_FWAutoUpdateManager(std::move(manager))
{
}

MPTOVAULMConfigAutoFWUpdateCommand::~MPTOVAULMConfigAutoFWUpdateCommand()
{
    m_FWAutoUpdateManager->cancel();
}

// States 0 and 2 turn automatic updates on; 1 and every other value turn them off. An empty
// completion does not stop the write, it only drops the answer. The wrapper captures the
// completion and not the command, so a pending request does not keep the command alive.
void MPTOVAULMConfigAutoFWUpdateCommand::executeWithCompletion(Completion completion)
{
    m_thread.check();
    auto done = [completion = std::move(completion)](const std::optional<platform::Error>& error) {
        if (!completion)
            return;
        if (error)
            completion(MPULMErrorForFirmwareUpdateError(*error));
        else
            completion(std::nullopt);
    };
    // "Notify" keeps the printer updating itself, as "Yes" does.
    if (m_desiredState == 0 || m_desiredState == 2)
        m_FWAutoUpdateManager->enableAutoupdate(std::move(done));
    else
        m_FWAutoUpdateManager->disableAutoupdate(std::move(done));
}

void MPTOVAULMConfigAutoFWUpdateCommand::cancel()
{
    m_thread.check();
    m_FWAutoUpdateManager->cancel();
}

// Web services.

std::shared_ptr<MPTOVAULMEnableWebServicesCommand> MPTOVAULMEnableWebServicesCommand::initWithDeviceURIs(
    std::vector<std::shared_ptr<MPIPAddress>> URIs)
{
    auto operation = MPWebServiceEnableOperation::initWithDeviceURIs(std::move(URIs));
    if (!operation)
        return nullptr;
    return std::make_shared<MPTOVAULMEnableWebServicesCommand>(std::move(operation));
}

MPTOVAULMEnableWebServicesCommand::MPTOVAULMEnableWebServicesCommand(std::shared_ptr<MPWebServiceEnableOperation> operation)
    : m_enableWebServiceOperation(std::move(operation))
{
}

MPTOVAULMEnableWebServicesCommand::~MPTOVAULMEnableWebServicesCommand()
{
    m_enableWebServiceOperation->cancel();
}

// Keeps the completion, installs both result blocks and starts the operation. m_started is never
// cleared, so one command makes one run, and a further run needs a new command.
void MPTOVAULMEnableWebServicesCommand::executeWithCompletion(Completion completion)
{
    m_thread.check();
    if (!m_completion)
        m_completion = std::move(completion);
    if (m_started)
        return; // the operation runs once; its answer goes to the kept completion
    m_started = true;
    // The caller's loop is captured so that results are handed back to it, whichever thread the
    // operation answers on. m_printerID and m_completion are then touched on that thread alone and
    // need no lock.
    auto loop = platform::RunLoop::current();
    // The command owns the operation, and the operation holds these blocks. A strong pointer here
    // would close a cycle, and the destructor that cancels the operation might never run. The
    // command must be owned by a shared_ptr, or this pointer is empty and results are dropped.
    std::weak_ptr<MPTOVAULMEnableWebServicesCommand> weakSelf = weak_from_this();
    m_enableWebServiceOperation->setSuccessBlock([weakSelf, loop](const std::string& printerID) {
        loop->perform([weakSelf, printerID] {
            if (auto self = weakSelf.lock()) {
                // Stored before the completion runs, so the completion can already read
                // printerID().
                self->m_printerID = printerID;
                self->notifyDidCompleteWithError(std::nullopt);
            }
        });
    });
    m_enableWebServiceOperation->setFailureBlock([weakSelf, loop](const platform::Error& error) {
        // Translated before the hop, which needs no access to the command; only the finished code
        // travels to the loop.
        auto translated = MPULMErrorForWebServicesError(error);
        loop->perform([weakSelf, translated] {
            if (auto self = weakSelf.lock())
                self->notifyDidCompleteWithError(translated);
        });
    });
    // Started last, since an answer that comes at once must find both blocks in place.
    m_enableWebServiceOperation->start();
}

// The completion is moved out before it is called, so it runs at most once and may execute or
// release the command itself. The explicit reset is needed because a moved-from std::function is
// not guaranteed to be empty.
void MPTOVAULMEnableWebServicesCommand::notifyDidCompleteWithError(const std::optional<platform::Error>& error)
{
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(error);
}

// The completion is dropped first because a result may already be queued on the loop. If a success
// was posted just before, its block still stores the printer ID but finds no completion to call.
void MPTOVAULMEnableWebServicesCommand::cancel()
{
    m_thread.check();
    m_completion = nullptr;
    m_enableWebServiceOperation->cancel();
}

// Usage-data collection.

std::shared_ptr<MPTOVAULMConfigDeviceAnalyticsCommand> MPTOVAULMConfigDeviceAnalyticsCommand::initWithDeviceURIs(
    std::vector<std::shared_ptr<MPIPAddress>> URIs)
{
    auto client = MPWendraUsageDataCollection::initWithDeviceURIs(std::move(URIs));
    if (!client)
        return nullptr;
    return std::make_shared<MPTOVAULMConfigDeviceAnalyticsCommand>(std::move(client));
}

MPTOVAULMConfigDeviceAnalyticsCommand::MPTOVAULMConfigDeviceAnalyticsCommand(
    std::shared_ptr<MPWendraUsageDataCollection> usageDataCollection)
    : m_usageDataCollection(std::move(usageDataCollection))
{
}

MPTOVAULMConfigDeviceAnalyticsCommand::~MPTOVAULMConfigDeviceAnalyticsCommand()
{
    m_usageDataCollection->cancel();
}

// Consent and purpose go out as optional text, whereas both employee numbers are handed on as raw
// values, whatever type the client set.
void MPTOVAULMConfigDeviceAnalyticsCommand::executeWithCompletion(Completion completion)
{
    m_thread.check();
    m_usageDataCollection->enableForUserConsent(optionalText(m_userConsent), optionalText(m_devicePurpose),
        m_numberOfEmployeesMin, m_numberOfEmployeesMax,
        [completion = std::move(completion)](const std::optional<platform::Error>& error) {
            if (!completion)
                return;
            if (error)
                completion(MPULMErrorForPrinterError(*error));
            else
                completion(std::nullopt);
        });
}

void MPTOVAULMConfigDeviceAnalyticsCommand::cancel()
{
    m_thread.check();
    m_usageDataCollection->cancel();
}

// Ink-offer declaration.

std::shared_ptr<MPTOVAULMSetInkSubscriptionDeclareCommand> MPTOVAULMSetInkSubscriptionDeclareCommand::initWithDeviceURIs(
    std::vector<std::shared_ptr<MPIPAddress>> URIs)
{
    auto unlocker = MPQrb2Unlocker::initWithDeviceURIs(std::move(URIs));
    if (!unlocker)
        return nullptr;
    return std::make_shared<MPTOVAULMSetInkSubscriptionDeclareCommand>(std::move(unlocker));
}

MPTOVAULMSetInkSubscriptionDeclareCommand::MPTOVAULMSetInkSubscriptionDeclareCommand(std::shared_ptr<MPQrb2Unlocker> unlocker)
    : m_inkSubscriptionUnlocker(std::move(unlocker))
{
}

MPTOVAULMSetInkSubscriptionDeclareCommand::~MPTOVAULMSetInkSubscriptionDeclareCommand()
{
    m_inkSubscriptionUnlocker->cancel();
}

// Works in two steps: it reads the lock state, then asks for the unlock only if the printer is
// locked. The completion is called from exactly one branch: a failed read, nothing to unlock, or
// the result of the unlock.
void MPTOVAULMSetInkSubscriptionDeclareCommand::executeWithCompletion(Completion completion)
{
    m_thread.check();
    // Held weakly so that a callback stored by the unlocker does not keep that same unlocker alive
    // after the command has let go of it.
    std::weak_ptr<MPQrb2Unlocker> weakUnlocker = m_inkSubscriptionUnlocker;
    m_inkSubscriptionUnlocker->retrieveQrb2LockState(
        [weakUnlocker, completion = std::move(completion)](bool locked, const std::optional<platform::Error>& error) {
            if (!completion)
                return;
            if (error) {
                // Whether the printer is locked is not known: not a success.
                completion(MPULMErrorForPrinterError(*error));
                return;
            }
            auto unlocker = weakUnlocker.lock();
            if (!locked || !unlocker) {
                completion(std::nullopt);
                return;
            }
            // The completion is copied, not moved, because the enclosing lambda is not mutable and
            // its captures are const. This inner error is the unlock's own and hides the outer
            // one, which is empty by now.
            unlocker->unlockQrb2WithCompletionHandler([completion](const std::optional<platform::Error>& error) {
                if (error)
                    completion(MPULMErrorForPrinterError(*error));
                else
                    completion(std::nullopt);
            });
        });
}

void MPTOVAULMSetInkSubscriptionDeclareCommand::cancel()
{
    m_thread.check();
    m_inkSubscriptionUnlocker->cancel();
}
