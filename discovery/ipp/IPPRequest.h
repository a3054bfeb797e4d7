/*
 * Declares the request class and the delegate interface that feeds it data and receives its
 * results. A request is built by a factory, filled through setters that create attribute groups on
 * demand, and completed with defaults when groups() is first read. After sendTo(), it acts as the
 * delegate of its connection handler and passes events on to its own delegate or completion
 * handler. Requests must be owned by a shared_ptr, and the request holds its delegate only weakly.
 */
#pragma once
// An IPP message whose tag is an operation id: the default operation
// attributes, typed setters and factories for the IPP/1.1, notification,
// job and printer extension and CUPS operations, and sending through a
// connection handler. A request and its delegate are used on the thread
// of the request's run loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/ipp/IIPPConnectionHandler.h"
#include "discovery/ipp/IPPMessage.h"
#include "discovery/ipp/IPPResponse.h"

// Declared early because the delegate interface below takes requests by reference before the class
// is defined.
class IPPRequest;
// Used only as the target of a shared_ptr return type, so its header is needed just in the source
// file.
class IPPMessageStream;

// All operations optional.
class IPPRequestDelegate {
public:
    virtual ~IPPRequestDelegate() = default;
    // Called only when no completion handler was given to sendTo(). The error is empty if there is
    // none to report.
    virtual void requestDidReceiveResponse(IPPRequest& request, const std::shared_ptr<IPPResponse>& response,
        const std::optional<platform::Error>& error) { }
    // Must return true for the challenge method below to be called. An empty default body alone
    // could not show whether a delegate really answers challenges.
    virtual bool implementsRequestDidReceiveAuthenticationChallenge() const { return false; }
    // The delegate answers the challenge through `completion`.
    virtual void requestDidReceiveAuthenticationChallenge(IPPRequest& request, const platform::URLAuthenticationChallenge& challenge,
        IIPPConnectionHandlerDelegate::ChallengeCompletion completion) { }
    // Lets the delegate supply its own transport for this request; null selects the default
    // connection handler.
    virtual std::shared_ptr<IIPPConnectionHandler> connectionHandlerForRequest(IPPRequest& request, const std::string& target) { return nullptr; }
    // Supplies the document that follows the encoded request. Null makes messageStream() return
    // null as well.
    virtual std::shared_ptr<platform::InputStream> dataStreamForRequest(IPPRequest& request) { return nullptr; }
    // Supplies the stream that receives data coming after the response; the connection handler
    // gets the result unchanged, null included.
    virtual std::shared_ptr<platform::OutputStream> dataStreamForResponse(const std::shared_ptr<IPPResponse>& response, IPPRequest& request) { return nullptr; }
    virtual void responseDidReceiveDataStream(const std::shared_ptr<IPPResponse>& response,
        const std::shared_ptr<platform::OutputStream>& stream, IPPRequest& request) { }
};

// Being both message and transport delegate lets the request hand itself to the connection
// handler, with no separate object to tie the two together.
class IPPRequest : public IPPMessage, public IIPPConnectionHandlerDelegate {
public:
    using CompletionHandler = std::function<void(IPPRequest&, const std::shared_ptr<IPPResponse>&, const std::optional<platform::Error>&)>;

    IPPRequest();
    // Explicit, so a bare number is not silently turned into a request where one is expected.
    explicit IPPRequest(int operationId);
    static std::shared_ptr<IPPRequest> requestWithId(int operationId);
    static std::shared_ptr<IPPRequest> requestWithIdPrinterURI(int operationId, const std::string& printerURI);
    static std::shared_ptr<IPPRequest> requestWithIdJobURI(int operationId, const std::string& jobURI);

    static std::string operationName(int operationId);
    // Pairs of operation code and name, searched from the front by operationName().
    static const std::vector<std::pair<int, const char*>>& operationIdToNameSpec();

    int operationId() const { return m_tag; }
    std::string operationCodename() const { return operationName(m_tag); }
    std::string description() const override;

    // Groups, with the default attributes installed on first use.
    const std::vector<IPPAttributeGroupRef>& groups() const override;
    // A new list in the order for encoding; the order inside the request does not change.
    std::vector<IPPAttributeGroupRef> sortedGroupsForIPPCoding() const override;
    // Gives a request that can be sent separately: content and timeout are taken over, delivery
    // settings are not.
    std::shared_ptr<IPPRequest> copy() const;

    // Asking for a group creates it if needed, even on a const request, so a mere look at the job
    // or subscription group can add an empty one to the message.
    IPPAttributeGroup& cachedOperationGroup() const;
    IPPAttributeGroup& cachedSubscriptionGroup() const;
    IPPAttributeGroup& cachedJobGroup() const;

    // Hands the attribute on without a null check. The value-based methods below filter out null
    // values first.
    void addOperationAttribute(IPPAttributeRef attribute) { cachedOperationGroup().addAttribute(std::move(attribute)); }
    void addSubscriptionAttribute(IPPAttributeRef attribute) { cachedSubscriptionGroup().addAttribute(std::move(attribute)); }
    void addJobAttribute(IPPAttributeRef attribute) { cachedJobGroup().addAttribute(std::move(attribute)); }
    void addOperationValue(IPPValueRef value, const std::string& name);
    void addSubscriptionValue(IPPValueRef value, const std::string& name);
    void addJobTemplateValue(IPPValueRef value, const std::string& name);
    // Writes to an existing group of that name or creates one of the three standard groups; for
    // other names nothing is added.
    void addNamedValues(const IPPValueDictionary& values, std::string_view groupName);
    void setRequestedAttributes(const std::vector<std::string>& names);
    void setPrinterURI(const std::string& uri);
    void setJobURI(const std::string& uri);
    std::optional<std::string> printerURI() const;
    std::optional<std::string> jobURI() const;
    // The raw value, with its type unchecked; empty if the message has no "job-id".
    std::optional<platform::Value> jobId() const;

    // Operation attributes of the CUPS administrative operations.
    void setDeviceURI(const std::string& uri);
    std::optional<std::string> deviceURI() const;
    void setPrinterIsAcceptingJobs(bool accepting);
    // False can also mean that the attribute is missing.
    bool printerIsAcceptingJobs() const;
    void setPrinterInfo(const std::string& text);
    std::optional<std::string> printerInfo() const;
    void setPrinterLocation(const std::string& text);
    std::optional<std::string> printerLocation() const;
    void setPrinterStateMessage(const std::string& text);
    std::optional<std::string> printerStateMessage() const;
    void setPrinterState(std::int32_t state);
    // Empty if the attribute is missing or not a number.
    std::optional<std::int32_t> printerState() const;
    void setAllowedUserNames(const std::vector<std::string>& names);
    std::optional<platform::Value> allowedUserNames() const;
    void setDeniedUserNames(const std::vector<std::string>& names);
    std::optional<platform::Value> deniedUserNames() const;
    void setPrinterIsShared(bool shared);
    void setSubscriptionId(std::int32_t id);
    std::optional<platform::Value> subscriptionId() const;
    // An empty list leaves the request unchanged, so it cannot be used to clear events set
    // earlier.
    void setNotifyEvents(const std::vector<std::string>& events);
    // Gives a list even where the message holds just a single event.
    platform::Value::Array notifyEvents() const;
    void setIPPGetDeliverySchema();
    void setPushDeliverySchemaWithRecipient(const std::string& uri);

    // Factories by family.
    static std::shared_ptr<IPPRequest> jobPrintRequest(const std::string& printerURI);
    static std::shared_ptr<IPPRequest> validateJobRequest(const std::string& printerURI);
    static std::shared_ptr<IPPRequest> jobCreateRequest(const std::string& printerURI);
    static std::shared_ptr<IPPRequest> jobCancelRequest(const std::string& jobURI);
    static std::shared_ptr<IPPRequest> jobAttributesRequest(const std::string& jobURI);
    static std::shared_ptr<IPPRequest> jobHoldRequest(const std::string& jobURI);
    static std::shared_ptr<IPPRequest> jobReleaseRequest(const std::string& jobURI);
    static std::shared_ptr<IPPRequest> jobRestartRequest(const std::string& jobURI);
    // The destination is a printer URI and goes into the job group, not the operation group.
    static std::shared_ptr<IPPRequest> jobMoveRequest(const std::string& jobURI, const std::string& destination);
    static std::shared_ptr<IPPRequest> jobAvailableSubscriptionsRequest(const std::string& jobURI);
    // `job` is a job URI.
    static std::shared_ptr<IPPRequest> jobCreateSubscriptionRequest(const std::string& job, const std::string& target, const std::vector<std::string>& events);
    // `job` is a message holding "job-id".
    static std::shared_ptr<IPPRequest> jobCreateSubscriptionRequest(const IPPMessage& job, const std::string& target, const std::vector<std::string>& events);
    static std::shared_ptr<IPPRequest> printerAttributesRequest(const std::string& printerURI);
    static std::shared_ptr<IPPRequest> printerJobsRequest(const std::string& printerURI);
    static std::shared_ptr<IPPRequest> printerCreateSubscriptionRequest(const std::string& printerURI, const std::vector<std::string>& events);
    static std::shared_ptr<IPPRequest> printerAvailableSubscriptionsRequest(const std::string& printerURI);
    static std::shared_ptr<IPPRequest> printerPauseRequest(const std::string& printerURI);
    static std::shared_ptr<IPPRequest> printerResumeRequest(const std::string& printerURI);
    static std::shared_ptr<IPPRequest> printerPurgeJobsRequest(const std::string& printerURI);
    static std::shared_ptr<IPPRequest> printerAddModifyQueueRequest(const std::string& printerURI);
    // Unlike most printer factories, this one does not ask for the user name to be added.
    static std::shared_ptr<IPPRequest> printerRemoveQueueRequest(const std::string& printerURI);
    static std::shared_ptr<IPPRequest> printerSetDefaultRequest(const std::string& printerURI);
    static std::shared_ptr<IPPRequest> serverAvailablePrintersRequest();
    static std::shared_ptr<IPPRequest> serverAvailableDevicesRequest();
    static std::shared_ptr<IPPRequest> serverDefaultPrintQueueRequest();
    static std::shared_ptr<IPPRequest> serverAvailableJobsRequest();
    static std::shared_ptr<IPPRequest> serverAvailableSubcsriptionsRequest();
    // Subscribes at the local server's URI instead of at a single printer.
    static std::shared_ptr<IPPRequest> serverCreateSubscriptionRequest(const std::vector<std::string>& events);
    static std::shared_ptr<IPPRequest> serverAvailableLocalPrintersRequest();
    static std::shared_ptr<IPPRequest> serverAvailableRemotePrintersRequest();
    static std::shared_ptr<IPPRequest> serverAvailableColorPrintersRequest();
    static std::shared_ptr<IPPRequest> serverAvailableGrayscalePrintersRequest();
    static std::shared_ptr<IPPRequest> serverAvailableNotSharedPrintersRequest();
    static std::shared_ptr<IPPRequest> serverAvailablePrintersRequringAuthenticationRequest();
    static std::shared_ptr<IPPRequest> subscriptionAttributesRequest(std::int32_t subscriptionId, const std::string& target);
    static std::shared_ptr<IPPRequest> subscriptionReNewRequest(std::int32_t subscriptionId, const std::string& target);
    static std::shared_ptr<IPPRequest> subscriptionCancelRequest(std::int32_t subscriptionId, const std::string& target);
    // Sends the id as a one-element list, as Get-Notifications can ask about several
    // subscriptions.
    static std::shared_ptr<IPPRequest> subscriptionGetNotificationsRequest(std::int32_t subscriptionId, const std::string& target);
    // Takes the operation code from the caller, so it can serve further operations that name one
    // subscription by id.
    static std::shared_ptr<IPPRequest> subscriptionOperation(int operationId, std::int32_t subscriptionId, const std::string& target);

    // Settings of the request.
    bool shouldSetupCharsetAndLanguage() const { return m_shouldSetupCharsetAndLanguage; }
    // Takes effect only before groups() is first read, since the defaults are installed once. The
    // same holds for the user name flag, language and user name below.
    void setShouldSetupCharsetAndLanguage(bool on) { m_shouldSetupCharsetAndLanguage = on; }
    bool shouldSetupUserName() const { return m_shouldSetupUserName; }
    void setShouldSetupUserName(bool on) { m_shouldSetupUserName = on; }
    // Also true for decoded and copied requests, whose groups are taken as complete.
    bool mandatoryAttributesInstalled() const { return m_mandatoryAttributesInstalled; }
    double timeoutInterval() const { return m_timeoutInterval; }
    // Decoding resets this to 60 seconds, so set it after a message has been decoded.
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }
    // The language set by the caller, or else the system's preferred one, looked up anew on each
    // call.
    std::string currentLanguage() const;
    void setCurrentLanguage(std::string language) { m_currentLanguage = std::move(language); }
    std::string currentUserName() const;
    void setCurrentUserName(std::string name) { m_currentUserName = std::move(name); }

    // Delivery.
    std::shared_ptr<IPPRequestDelegate> delegate() const { return m_delegate.lock(); }
    // Kept as a weak pointer, so the caller must keep the delegate alive. Once it has gone, its
    // callbacks are skipped, while a completion handler still runs.
    void setDelegate(const std::shared_ptr<IPPRequestDelegate>& delegate) { m_delegate = delegate; }
    std::shared_ptr<platform::RunLoop> runLoop() const { return m_runLoop; }
    // Passed to the connection handler by sendTo(), so set it, the mode and the delegate queue
    // before sending.
    void setRunLoop(std::shared_ptr<platform::RunLoop> loop) { m_runLoop = std::move(loop); }
    const std::string& runLoopMode() const { return m_runLoopMode; }
    void setRunLoopMode(std::string mode) { m_runLoopMode = std::move(mode); }
    std::shared_ptr<platform::OperationQueue> delegateQueue() const { return m_delegateQueue; }
    void setDelegateQueue(std::shared_ptr<platform::OperationQueue> queue) { m_delegateQueue = std::move(queue); }

    // Sending. A request is sent once; cancel it to send it again.
    void sendTo(const std::string& targetURI);
    // The completion is called at most once and replaces the delegate's response callback. The
    // delegate is still asked for streams, challenges and the handler.
    void sendTo(const std::string& targetURI, CompletionHandler completion);
    // Does nothing if no handler is attached.
    void cancel();
    // Tells whether a handler is attached. The arrival of a response does not detach it; cancel()
    // does.
    bool isInProgress() const { return m_requestHandler != nullptr; }
    const std::shared_ptr<IIPPConnectionHandler>& requestHandler() const { return m_requestHandler; }
    // The encoded request followed by the delegate's document data; null
    // when the delegate gives none.
    std::shared_ptr<IPPMessageStream> messageStream();

    // As the delegate of its transport.
    void connectionHandlerDidReceiveResponse(IIPPConnectionHandler& handler, const std::shared_ptr<IPPResponse>& response,
        const std::optional<platform::Error>& error) override;
    std::shared_ptr<platform::OutputStream> connectionHandlerDataStreamForResponse(IIPPConnectionHandler& handler,
        const std::shared_ptr<IPPResponse>& response) override;
    void connectionHandlerDidReceiveDataStream(IIPPConnectionHandler& handler, const std::shared_ptr<platform::OutputStream>& stream,
        const std::shared_ptr<IPPResponse>& response) override;
    // True means that the delegate has taken over the completion; false leaves the challenge to
    // the handler.
    bool connectionHandlerDidReceiveAuthenticationChallenge(IIPPConnectionHandler& handler,
        const platform::URLAuthenticationChallenge& challenge, ChallengeCompletion completion) override;

protected:
    // Points the cached slots at the groups now in the message, so that later setters extend those
    // groups.
    void didDecode() override;

private:
    // Const because groups() is const and calls it; the state it changes is mutable.
    void setupMandatoryAttributes() const;
    // The slot must be the member that belongs to the kind of group that make builds; otherwise
    // values would end up in the wrong section.
    IPPAttributeGroup& cachedGroup(IPPAttributeGroupRef& slot, IPPAttributeGroupRef (*make)()) const;
    std::optional<std::string> operationString(std::string_view name) const;

    // Each slot is either empty or refers to a group that is also in m_groups. Replacing one
    // without the other would send setter values to a group that is not encoded.
    mutable IPPAttributeGroupRef m_cachedOperationGroup;
    mutable IPPAttributeGroupRef m_cachedSubscriptionGroup;
    mutable IPPAttributeGroupRef m_cachedJobGroup;
    // Goes from false to true once and is not set back, which is what keeps the defaults from
    // being inserted twice.
    mutable bool m_mandatoryAttributesInstalled { false };
    bool m_shouldSetupCharsetAndLanguage { true };
    // Off by default; the factories that take a printer or job URI mostly turn it on through the
    // two URI helpers.
    bool m_shouldSetupUserName { false };
    double m_timeoutInterval { 60.0 };
    // Unset means that the system value is used, which differs from a value set to an empty
    // string.
    std::optional<std::string> m_currentLanguage;
    std::optional<std::string> m_currentUserName;
    std::weak_ptr<IPPRequestDelegate> m_delegate;
    // Null until sendTo() and again after cancel(); it doubles as the guard against sending twice.
    std::shared_ptr<IIPPConnectionHandler> m_requestHandler;
    // Emptied just before it is called, so whatever it captured is released after the call.
    CompletionHandler m_completionHandler;
    std::shared_ptr<platform::RunLoop> m_runLoop;
    std::string m_runLoopMode;
    std::shared_ptr<platform::OperationQueue> m_delegateQueue;
};

using IPPRequestRef = std::shared_ptr<IPPRequest>;
