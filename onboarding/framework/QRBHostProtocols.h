#pragma once
// How the onboarding client and the application meet. The application
// implements the task host (its attributes, and attributes kept per printer)
// and the view host (the screen area where task controllers show their
// views, progress and alerts); the client implements the task controllers
// it hands out. All of them live on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform {
class View;
}

class QRBTaskHost {
public:
    virtual ~QRBTaskHost() = default;
    // The application attribute of that name, or null.
    virtual platform::Value attributeForName(const std::string& name) = 0;
    virtual platform::Value deviceAttributeForName(const std::string& name, const platform::URL& URI) = 0;
    virtual void setDeviceAttribute(const platform::Value& value, const std::string& name, const platform::URL& URI) = 0;
    virtual void removeDeviceAttributeForName(const std::string& name, const platform::URL& URI) = 0;
    // Never called by the client.
    virtual std::shared_ptr<void> startLoadingDeviceAttributesForNames(const std::vector<std::string>& names, const platform::URL& URI,
        std::function<void(const platform::Value&)> completionHandler)
        = 0;
    virtual void cancelLoadingDeviceAttributes(const std::shared_ptr<void>& token) = 0;
    virtual std::string name() const = 0;
    virtual std::string version() const = 0;
};

// A request for printer credentials; the client only ever declines one.
class QRBPrinterAuthenticationChallenge {
public:
    virtual ~QRBPrinterAuthenticationChallenge() = default;
    virtual void cancellChallenge() = 0;
};

// Receives every log line of the client.
class QRBTaskLogDestination {
public:
    virtual ~QRBTaskLogDestination() = default;
    virtual void logMessage(const std::string& message) = 0;
};

class QRBTaskViewHost {
public:
    virtual ~QRBTaskViewHost() = default;
    // Null removes the shown view.
    virtual void transitionToView(const std::shared_ptr<platform::View>& view) = 0;
    virtual void startProgress(double progress, const std::string& title, const std::optional<std::string>& stopTitle,
        std::function<void(int)> handler)
        = 0;
    virtual void stopProgress() = 0;
    // Calls the completion with the index of the chosen recovery option.
    virtual void runAlertWithError(const platform::Error& error, std::function<void(int optionIndex)> completionHandler) = 0;
    virtual void showBackButtonWithHandler(std::function<void()> handler) = 0;
    virtual void hideBackButton() = 0;
    // Optional.
    virtual bool implementsPresentUserCredentialsDialog() const { return false; }
    virtual void presentUserCredentialsDialog(const std::shared_ptr<QRBPrinterAuthenticationChallenge>&) { }
};

enum QRBTaskAction {
    QRBTaskActionSuspend = -1,
    QRBTaskActionCancel = 0,
    QRBTaskActionFinish = 1,
};

class QRBTaskController {
public:
    using CompletionHandler = std::function<void(int action, const platform::Value& results)>;
    virtual ~QRBTaskController() = default;
    virtual void startTaskWithViewHost(const std::shared_ptr<QRBTaskViewHost>& viewHost, CompletionHandler completionHandler) = 0;
    virtual bool suspendTaskWithRefusalHandler(std::function<void()> refusalHandler) = 0;
    virtual bool cancelTaskWithRefusalHandler(std::function<void()> refusalHandler) = 0;
    virtual bool finishTaskWithRefusalHandler(std::function<void()> refusalHandler) = 0;
    virtual bool performReturn() = 0;
    virtual bool performAbandon() = 0;
    virtual bool performComplete() = 0;
    virtual std::shared_ptr<QRBTaskHost> host() const = 0;
    virtual const std::vector<platform::URL>& deviceURIs() const = 0;
    virtual std::string taskIdentifier() const = 0;
    virtual std::optional<std::string> taskName() const = 0;
    virtual bool canSuspendTask() const = 0;
    virtual bool canCancelTask() const = 0;
    virtual bool canFinishTask() const = 0;
    virtual bool canReturn() const = 0;
    virtual bool canAbandon() const = 0;
    virtual bool canComplete() const = 0;
};

// Names of the application attributes the client reads from the host.
namespace QRBAttributeNames {
inline constexpr const char* kCustomServiceURL = "QRBCustomServiceURL";
inline constexpr const char* kConnectivity = "connectivity";
inline constexpr const char* kClientIdentifier = "ULMClientIdentifier";
inline constexpr const char* kClientSecret = "ULMClientSecret";
inline constexpr const char* kClientVersion = "ULMClientVersion";
inline constexpr const char* kOSType = "ULMOSType";
inline constexpr const char* kOSVersion = "ULMOSVersion";
inline constexpr const char* kClientScreenWidth = "ULMClientScreenWidth";
inline constexpr const char* kClientScreenHeight = "ULMClientScreenHeight";
inline constexpr const char* kAgreements = "QRBAgreements";
inline constexpr const char* kFeatures = "QRBFeatures";
// Per printer.
inline constexpr const char* kDeviceModelName = "QRBDeviceModelName";
inline constexpr const char* kDeviceSerialNumber = "QRBDeviceSerialNumber";
inline constexpr const char* kRequestedSetupCommands = "ULMRequestedSetupCommands";
} // namespace QRBAttributeNames
