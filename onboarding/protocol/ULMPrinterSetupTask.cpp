/*
 * Chains four subtasks, each starting from the results of earlier ones: read the printer's facts,
 * open the installation, fetch the service configuration, then run the action loop built in
 * makeLoop. A failure in one of the first three cancels the remaining subtasks and is handed on as
 * the result. The loop's dispatcher sends page commands to the delegate and printer commands to
 * the device interface, and exit actions come back through actionLoopTaskDidReceiveExitActions.
 * Blocks hold the set-up weakly and lock it on each call, so a block that runs after the set-up is
 * gone does nothing to it.
 */
#include "onboarding/protocol/ULMPrinterSetupTask.h"

#include "onboarding/commands/ULMPrinterCommandTasks.h"
#include "onboarding/framework/ULMError.h"
#include "onboarding/protocol/ULMRESTTasks.h"

namespace ulm_printer_setup {

// A value of another type counts as missing: a client identifier stored as the number 12 gives no
// text.
std::optional<std::string> text(const platform::Value& value)
{
    if (const std::string* string = value.asString())
        return *string;
    return std::nullopt;
}

// Text is not converted, so a screen width stored as "375" gives no number.
std::optional<double> number(const platform::Value& value)
{
    if (value.isNumber())
        return value.realValue();
    return std::nullopt;
}

// The words are matched exactly, case included: "USB" is recognised, but "usb", a number or a
// missing attribute falls back to Network.
ULMDeviceConnectivity connectivity(const platform::Value& value)
{
    const std::string* word = value.asString();
    if (!word)
        return ULMDeviceConnectivityNetwork;
    if (*word == "USB")
        return ULMDeviceConnectivityUSB;
    if (*word == "WiFiDirect")
        return ULMDeviceConnectivityWiFiDirect;
    if (*word == "NotConnected")
        return ULMDeviceConnectivityNotConnected;
    return ULMDeviceConnectivityNetwork;
}

// The "url" parameter of a page command, when it is a web address.
std::optional<platform::URL> pageURL(const platform::Value& parameters)
{
    // The parameters may be null or an array, so the dictionary check comes before the lookup.
    const std::string* text = parameters.isDictionary() ? parameters["url"].asString() : nullptr;
    if (!text)
        return std::nullopt;
    auto url = platform::URL::parse(*text);
    // Text can parse as a URL and still be relative; without a scheme the delegate would have
    // nothing it could open.
    if (!url || url->scheme().empty())
        return std::nullopt;
    return url;
}

// A task that already has its result, code -4, so the bad command is answered like any other and
// the loop goes on to the next action.
ULMTaskPtr badParameter()
{
    return std::make_shared<ULMEmptyTask>(ULMMakeActionResult(-4, ULMError::errorWithCode(ULMErrorMissingValue)));
}

} // namespace ulm_printer_setup

ULMPrinterSetupTask::ULMPrinterSetupTask(std::vector<platform::URL> deviceURLs, std::shared_ptr<IULMDeviceInterface> deviceInterface,
    std::shared_ptr<QRBTaskHost> taskHost, platform::URL rootURL)
    : m_deviceURLs(std::move(deviceURLs))
    , m_deviceInterface(std::move(deviceInterface))
    , m_taskHost(std::move(taskHost))
    , m_rootURL(std::move(rootURL))
{
}

// The list is sent with the installation, and each name needs a handler registered in makeLoop:
// three from this class, four from ULMActionsRegistration. A command without a handler is answered
// with -1.
const std::vector<std::string>& ULMPrinterSetupTask::supportedActions()
{
    static const std::vector<std::string> names { "StartWebFrame", "LaunchWebBrowser", "StopWebFrame", "ConfigAutoFWUpdate",
        "EnableWebServices", "ConfigDeviceAnalytics", "SetInkSubscriptionDeclare" };
    return names;
}

// Only declares the chain; each factory runs once the subtasks it depends on have delivered. The
// loop names both installation and configuration because makeLoop reads both results.
void ULMPrinterSetupTask::compoundTaskDidStart()
{
    auto deviceInfo = addDeviceInfoSubtask();
    auto installation = addInstallationURLFetchingTask(deviceInfo);
    auto configuration = addConfigurationInfoTask(installation);
    auto weak = weakSelf<ULMPrinterSetupTask>();
    addSubtaskWithDependencies({ { "install url", installation }, { "config info", configuration } },
        [weak](const ULMTaskDescriptor::Inputs& inputs) -> ULMTaskPtr {
            auto self = weak.lock();
            return self ? self->makeLoop(inputs) : nullptr;
        });
}

ULMTaskDescriptorPtr ULMPrinterSetupTask::addDeviceInfoSubtask()
{
    // The blocks are stored with subtasks the set-up itself owns, so a strong capture would form a
    // cycle and keep it alive.
    auto weak = weakSelf<ULMPrinterSetupTask>();
    return addSubtask(
        [weak](const ULMTaskDescriptor::Inputs&) -> ULMTaskPtr {
            auto self = weak.lock();
            return self ? std::make_shared<ULMDeviceInfoFetchingTask>(self->m_deviceInterface) : nullptr;
        },
        [weak](const ULMResultPtr& result) -> ULMResultPtr {
            auto self = weak.lock();
            if (!self)
                return result;
            // A missing result counts as a failure too. Cancelling here keeps the installation
            // from being requested for a printer whose facts are unknown.
            if (!result || result->error()) {
                self->cancelAllSubtasks();
                return result;
            }
            // Two attributes are written for each printer URI, so two URIs give four writes. They
            // are made before the result is returned to the chain.
            if (auto facts = result->value().as<ULMDeviceInfo>(); facts && self->m_taskHost) {
                for (const auto& uri : self->m_deviceURLs) {
                    self->m_taskHost->setDeviceAttribute(facts->modelName(), QRBAttributeNames::kDeviceModelName, uri);
                    self->m_taskHost->setDeviceAttribute(facts->serialNumber(), QRBAttributeNames::kDeviceSerialNumber, uri);
                }
            }
            return result;
        });
}

ULMTaskDescriptorPtr ULMPrinterSetupTask::addInstallationURLFetchingTask(const ULMTaskDescriptorPtr& deviceInfo)
{
    auto weak = weakSelf<ULMPrinterSetupTask>();
    return addSubtaskWithDependencies(
        { { "device info", deviceInfo } },
        [weak](const ULMTaskDescriptor::Inputs& inputs) -> ULMTaskPtr {
            auto self = weak.lock();
            if (!self)
                return nullptr;
            auto found = inputs.find("device info");
            auto facts = found == inputs.end() ? nullptr : found->second->value().as<ULMDeviceInfo>();
            // Without a task host every attribute reads as a null value, which the helpers above
            // turn into missing text, missing numbers and Network.
            auto attribute = [&](const char* name) { return self->m_taskHost ? self->m_taskHost->attributeForName(name) : platform::Value(); };
            ULMInstallationSessionInitiationTask::Parameters parameters(facts, self->m_rootURL);
            parameters.applicationVersion = ulm_printer_setup::text(attribute(QRBAttributeNames::kClientVersion));
            parameters.OSVersion = ulm_printer_setup::text(attribute(QRBAttributeNames::kOSVersion));
            parameters.OSType = ulm_printer_setup::text(attribute(QRBAttributeNames::kOSType));
            parameters.clientViewWidth = ulm_printer_setup::number(attribute(QRBAttributeNames::kClientScreenWidth));
            parameters.clientViewHeight = ulm_printer_setup::number(attribute(QRBAttributeNames::kClientScreenHeight));
            parameters.clientIdentifier = ulm_printer_setup::text(attribute(QRBAttributeNames::kClientIdentifier));
            parameters.clientSecret = ulm_printer_setup::text(attribute(QRBAttributeNames::kClientSecret));
            parameters.supportedActions = supportedActions();
            parameters.deviceConnectivity = ulm_printer_setup::connectivity(attribute(QRBAttributeNames::kConnectivity));
            // Agreements and features are passed on as the host stores them, with no type check at
            // this point.
            parameters.agreements = attribute(QRBAttributeNames::kAgreements);
            parameters.features = attribute(QRBAttributeNames::kFeatures);
            return std::make_shared<ULMInstallationSessionInitiationTask>(std::move(parameters));
        },
        [weak](const ULMResultPtr& result) -> ULMResultPtr {
            auto self = weak.lock();
            if (!self)
                return result;
            if (!result || result->error()) {
                self->cancelAllSubtasks();
                return result;
            }
            // Kept only for installSessionURL(); the loop takes its address from the subtask's
            // result. After a failure the member stays empty.
            if (const std::string* text = result->value().asString())
                if (auto url = platform::URL::parse(*text))
                    self->m_installSessionURL = url;
            return result;
        });
}

ULMTaskDescriptorPtr ULMPrinterSetupTask::addConfigurationInfoTask(const ULMTaskDescriptorPtr& installation)
{
    auto weak = weakSelf<ULMPrinterSetupTask>();
    // The installation's result is not used by the factory. The dependency is there for order: the
    // configuration is asked for only after the install URL is known, and a failed installation
    // means it is never requested.
    return addSubtaskWithDependencies(
        { { "install url", installation } },
        [weak](const ULMTaskDescriptor::Inputs&) -> ULMTaskPtr {
            auto self = weak.lock();
            return self ? std::make_shared<ULMServerConfigurationInfoFetchingTask>(self->m_rootURL) : nullptr;
        },
        [weak](const ULMResultPtr& result) -> ULMResultPtr {
            auto self = weak.lock();
            if (self && (!result || result->error()))
                self->cancelAllSubtasks();
            return result;
        });
}

// Turns the two results into the loop task. If the install URL does not parse or the configuration
// has another type, it returns a task that ends at once with ULMErrorMissingValue, so the set-up
// still finishes with an error.
ULMTaskPtr ULMPrinterSetupTask::makeLoop(const ULMTaskDescriptor::Inputs& inputs)
{
    auto install = inputs.find("install url");
    auto config = inputs.find("config info");
    std::optional<platform::URL> installURL;
    if (install != inputs.end())
        if (const std::string* text = install->second->value().asString())
            installURL = platform::URL::parse(*text);
    auto configuration = config == inputs.end() ? nullptr : config->second->value().as<ULMServerConfigurationInfo>();
    if (!installURL || !configuration)
        return std::make_shared<ULMEmptyTask>(ULMTaskResult::withError(ULMError::errorWithCode(ULMErrorMissingValue)));

    // The dispatcher gets every printer URI and the task host, and must have all its handlers
    // before the loop starts handing it actions.
    auto dispatcher = std::make_shared<ULMActionDispatcher>(m_deviceURLs, m_taskHost);
    registerStopWebFrameCommandForDispatcher(*dispatcher);
    registerStartWebFrameCommandForDispatcher(*dispatcher);
    registerLaunchWebBrowserCommandForDispatcher(*dispatcher);
    ULMActionsRegistration::registerAllPrinterCommands(*dispatcher, m_deviceInterface);

    // The service may hold a poll for the minimum timeout, and the client waits half as long
    // again, so an answer sent at the end of the hold still arrives in time: 20 s on the service
    // gives 30 s on the client.
    double timeout = configuration->minimumTimeout();
    auto loop = std::make_shared<ULMActionLoopTask>(*installURL, dispatcher, timeout, timeout * 1.5);
    // shared_from_this() needs the set-up to be owned by a shared_ptr. The loop keeps the delegate
    // weakly, so the child does not hold its parent.
    loop->setDelegate(std::static_pointer_cast<ULMPrinterSetupTask>(shared_from_this()));
    return loop;
}

// The only page command that waits: its task stays open until the delegate calls the handler, and
// the page's own result, such as code -5, becomes the action's result unchanged.
void ULMPrinterSetupTask::registerStartWebFrameCommandForDispatcher(ULMActionDispatcher& dispatcher)
{
    auto weak = weakSelf<ULMPrinterSetupTask>();
    dispatcher.registerActionHandlerForCommand("StartWebFrame", [weak](const platform::Value& parameters) -> ULMTaskPtr {
        auto url = ulm_printer_setup::pageURL(parameters);
        if (!url)
            return ulm_printer_setup::badParameter();
        return std::make_shared<ULMBlockTask>(
            [weak, url = *url](ULMBlockTask& task) {
                auto self = weak.lock();
                auto delegate = self ? self->delegate() : nullptr;
                if (!delegate)
                    return;
                // The delegate may keep the handler for as long as the page is shown. A weak
                // reference lets the task go away meanwhile, and a late call then finds nothing to
                // complete.
                std::weak_ptr<ULMTask> weakTask = task.shared_from_this();
                delegate->printerSetupTaskDidRequestToStartWebFrame(*self, url, [weak, weakTask](const ULMResultPtr& result) {
                    // A handler called after the set-up ended changes nothing.
                    if (!weak.lock())
                        return;
                    if (auto page = std::static_pointer_cast<ULMBlockTask>(weakTask.lock()))
                        page->completeBlockTaskWithResult(result);
                });
            },
            [](ULMBlockTask&) { });
    });
}

// Opening a page outside the application gives no answer to wait for, so the task completes with
// code 0 as soon as the delegate has been told, or at once when there is no delegate.
void ULMPrinterSetupTask::registerLaunchWebBrowserCommandForDispatcher(ULMActionDispatcher& dispatcher)
{
    auto weak = weakSelf<ULMPrinterSetupTask>();
    dispatcher.registerActionHandlerForCommand("LaunchWebBrowser", [weak](const platform::Value& parameters) -> ULMTaskPtr {
        auto url = ulm_printer_setup::pageURL(parameters);
        if (!url)
            return ulm_printer_setup::badParameter();
        return std::make_shared<ULMBlockTask>(
            [weak, url = *url](ULMBlockTask& task) {
                if (auto self = weak.lock())
                    if (auto delegate = self->delegate())
                        delegate->printerSetupTaskDidRequestToOpenURL(*self, url);
                task.completeBlockTaskWithResult(ULMMakeActionResult(0, std::nullopt));
            },
            nullptr);
    });
}

// Parameters are ignored, whatever their shape. Like LaunchWebBrowser it completes with code 0
// straight away, with or without a delegate.
void ULMPrinterSetupTask::registerStopWebFrameCommandForDispatcher(ULMActionDispatcher& dispatcher)
{
    auto weak = weakSelf<ULMPrinterSetupTask>();
    dispatcher.registerActionHandlerForCommand("StopWebFrame", [weak](const platform::Value&) -> ULMTaskPtr {
        return std::make_shared<ULMBlockTask>(
            [weak](ULMBlockTask& task) {
                if (auto self = weak.lock())
                    if (auto delegate = self->delegate())
                        delegate->printerSetupTaskDidRequestToStopWebFrame(*self);
                task.completeBlockTaskWithResult(ULMMakeActionResult(0, std::nullopt));
            },
            nullptr);
    });
}

// Passes the list on unchanged, even when it is empty, and names the set-up as sender in place of
// the loop.
void ULMPrinterSetupTask::actionLoopTaskDidReceiveExitActions(ULMActionLoopTask&, const std::vector<ULMAction>& exitActions)
{
    if (auto delegate = this->delegate())
        delegate->printerSetupTaskDidReceiveExitActions(*this, exitActions);
}
