/*
 * Builds IPP requests, completes them with default attributes and drives their exchange with a
 * connection handler. Factories create a request for an operation code and add URIs and values,
 * which land in operation, subscription or job groups that come into being on first need. The
 * first call to groups() adds charset, language and, where wanted, the user name, so the settings
 * behind these must be made before it. sendTo() chooses a handler, makes the request its delegate
 * and starts it. The handler's callbacks then pass through the request to the completion handler
 * or the delegate.
 */
#include "discovery/ipp/IPPRequest.h"

#include <algorithm>

#include "discovery/ipp/IPPConnectionHandler.h"
#include "discovery/ipp/IPPLocale.h"
#include "discovery/ipp/IPPMessageStream.h"
#include "discovery/ipp/NSURL+IPPURI_Support.h"

namespace {

// These wrappers give the group factories one plain function signature, so cachedGroup() can take
// any of them as a function pointer and call it only when the group is needed.
IPPAttributeGroupRef makeOperationGroup() { return IPPAttributeGroup::operationGroup(); }
IPPAttributeGroupRef makeSubscriptionGroup() { return IPPAttributeGroup::subscriptionGroup(); }
IPPAttributeGroupRef makeJobGroup() { return IPPAttributeGroup::jobGroup(); }

} // namespace

const std::vector<std::pair<int, const char*>>& IPPRequest::operationIdToNameSpec()
{
    // The function-local static is built on the first call and lives until the program ends, so
    // callers may keep the returned reference.
    static const std::vector<std::pair<int, const char*>> table {
        { 0x0002, "Print-Job" }, { 0x0003, "Print-URI" }, { 0x0004, "Validate-Job" }, { 0x0005, "Create-Job" },
        { 0x0006, "Send-Document" }, { 0x0007, "Send-URI" }, { 0x0008, "Cancel-Job" }, { 0x0009, "Get-Job-Attributes" },
        { 0x000A, "Get-Jobs" }, { 0x000B, "Get-Printer-Attributes" }, { 0x000C, "Hold-Job" }, { 0x000D, "Release-Job" },
        { 0x000E, "Restart-Job" }, { 0x0010, "Pause-Printer" }, { 0x0011, "Resume-Printer" }, { 0x0012, "Purge-Jobs" },
        { 0x0013, "Set-Printer-Attributes" }, { 0x0014, "Set-Job-Attributes" }, { 0x0015, "Get-Printer-Supported-Values" },
        { 0x0016, "Create-Printer-Subscription" }, { 0x0017, "Create-Job-Subscription" },
        { 0x0018, "Get-Subscription-Attributes" }, { 0x0019, "Get-Subscriptions" }, { 0x001A, "Renew-Subscription" },
        { 0x001B, "Cancel-Subscription" }, { 0x001C, "Get-Notifications" }, { 0x0022, "Enable-Printer" },
        { 0x0023, "Disable-Printer" }, { 0x0024, "Pause-Printer-After-Current-Job" }, { 0x0025, "Hold-New-Jobs" },
        { 0x0026, "Release-Held-New-Jobs" }, { 0x0027, "Deactivate-Printer" }, { 0x0028, "Activate-Printer" },
        { 0x0029, "Restart-Printer" }, { 0x002A, "Shutdown-Printer" }, { 0x002B, "Startup-Printer" },
        { 0x002C, "Reprocess-Job" }, { 0x002D, "Cancel-Current-Job" }, { 0x002E, "Suspend-Current-Job" },
        { 0x002F, "Resume-Job" }, { 0x0030, "Promote-Job" }, { 0x0031, "Schedule-Job-After" },
        { 0x0033, "Cancel-Document" }, { 0x0034, "Get-Document-Attributes" }, { 0x0035, "Get-Documents" },
        { 0x0036, "Delete-Document" }, { 0x0037, "Set-Document-Attributes" }, { 0x0038, "Cancel-Jobs" },
        { 0x0039, "Cancel-My-Jobs" }, { 0x003B, "Close-Job" }, { 0x003C, "Identify-Printer" },
        { 0x003D, "Validate-Document" }, { 0x003E, "Add-Document-Images" }, { 0x004A, "Get-Next-Document-Data" },
        { 0x4001, "CUPS-Get-Default" }, { 0x4002, "CUPS-Get-Printers" }, { 0x4003, "CUPS-Add-Modify-Printer" },
        { 0x4004, "CUPS-Delete-Printer" }, { 0x4005, "CUPS-Get-Classes" }, { 0x4006, "CUPS-Add-Modify-Class" },
        { 0x4007, "CUPS-Delete-Class" }, { 0x4008, "CUPS-Accept-Jobs" }, { 0x4009, "CUPS-Reject-Jobs" },
        { 0x400A, "CUPS-Set-Default" }, { 0x400B, "CUPS-Get-Devices" }, { 0x400C, "CUPS-Get-PPDs" },
        { 0x400D, "CUPS-Move-Job" }, { 0x400E, "CUPS-Authenticate-Job" }, { 0x400F, "CUPS-Get-PPD" },
    };
    return table;
}

std::string IPPRequest::operationName(int operationId)
{
    // The search is linear and compares ids exactly: 0x000B gives "Get-Printer-Attributes", while
    // 0x000F has no entry and falls through to "Unknown-Operation". Table order therefore does not
    // have to follow the ids.
    for (const auto& [id, name] : operationIdToNameSpec()) {
        if (id == operationId)
            return name;
    }
    return "Unknown-Operation";
}

// The tag stays as the base class leaves it. IPP request ids start at 1, so 0 would not be a valid
// value to send.
IPPRequest::IPPRequest() { m_requestId = 1; }

IPPRequest::IPPRequest(int operationId)
{
    // The operation code lives in the message's tag, where operationId() and operationCodename()
    // read it back. It is not checked against the name table.
    m_tag = operationId;
    m_requestId = 1;
}

// Creation through make_shared matters: sendTo() calls shared_from_this(), which needs a
// shared_ptr that owns the request.
std::shared_ptr<IPPRequest> IPPRequest::requestWithId(int operationId) { return std::make_shared<IPPRequest>(operationId); }

// The URI is added at once, but the user name is only asked for by a flag.
// setupMandatoryAttributes() reads that flag on the first groups() call, so a caller can still set
// another name or turn the flag off.
std::shared_ptr<IPPRequest> IPPRequest::requestWithIdPrinterURI(int operationId, const std::string& printerURI)
{
    auto request = requestWithId(operationId);
    request->setPrinterURI(printerURI);
    request->m_shouldSetupUserName = true;
    return request;
}

// Works like requestWithIdPrinterURI(), except that the target is named by "job-uri", for
// operations on a job that already exists.
std::shared_ptr<IPPRequest> IPPRequest::requestWithIdJobURI(int operationId, const std::string& jobURI)
{
    auto request = requestWithId(operationId);
    request->setJobURI(jobURI);
    request->m_shouldSetupUserName = true;
    return request;
}

// For operation 0x0002 the text starts with "Print-Job = " and goes on with the description of the
// base message.
std::string IPPRequest::description() const { return operationCodename() + " = " + IPPMessage::description(); }

// Returns the group in the slot, making it first if the slot is empty. The slot and m_groups then
// refer to the same group, so values added through the reference show up in the message. It works
// on m_groups directly and not through groups(), so adding a value does not install the default
// attributes too early.
IPPAttributeGroup& IPPRequest::cachedGroup(IPPAttributeGroupRef& slot, IPPAttributeGroupRef (*make)()) const
{
    if (!slot) {
        slot = make();
        m_groups.push_back(slot);
    }
    return *slot;
}

IPPAttributeGroup& IPPRequest::cachedOperationGroup() const { return cachedGroup(m_cachedOperationGroup, makeOperationGroup); }
IPPAttributeGroup& IPPRequest::cachedSubscriptionGroup() const { return cachedGroup(m_cachedSubscriptionGroup, makeSubscriptionGroup); }
IPPAttributeGroup& IPPRequest::cachedJobGroup() const { return cachedGroup(m_cachedJobGroup, makeJobGroup); }

// Only an unset override falls back to the system's preferred language. An override set to an
// empty string still counts as set and is returned as it is.
std::string IPPRequest::currentLanguage() const { return m_currentLanguage ? *m_currentLanguage : ippPreferredLanguage(); }
std::string IPPRequest::currentUserName() const { return m_currentUserName ? *m_currentUserName : ippCurrentUserName(); }

// Runs its body at most once per request and is reached through groups(). Changes to the language,
// user name or setup flags after that have no effect on the attributes.
void IPPRequest::setupMandatoryAttributes() const
{
    if (m_mandatoryAttributesInstalled)
        return;
    // The flag is raised before the work, so a nested groups() call would return at once and not
    // install the attributes twice.
    m_mandatoryAttributesInstalled = true;
    if (m_shouldSetupCharsetAndLanguage) {
        auto& group = cachedOperationGroup();
        // IPP requires "attributes-charset" to be the first operation attribute and
        // "attributes-natural-language" the second. The URI has normally been added by now, so
        // both must be inserted in front of it and not appended.
        group.insertAttribute(IPPAttribute::attributeWithValue(IPPValue::charset("utf-8"), "attributes-charset"), 0);
        auto language = IPPValue::naturalLanguage(currentLanguage());
        // A language that cannot be made into a value must not leave the attribute out, since IPP
        // requires it, so English stands in.
        if (!language)
            language = IPPValue::naturalLanguage("en");
        group.insertAttribute(IPPAttribute::attributeWithValue(language, "attributes-natural-language"), 1);
    }
    // For a request from requestWithIdPrinterURI() the group starts with "printer-uri" alone.
    // Charset goes in at 0 and language at 1, which moves the URI to 2, and the user name follows
    // it at 3.
    if (m_shouldSetupUserName) {
        auto& group = cachedOperationGroup();
        auto name = IPPValue::nameWithoutLanguage(currentUserName());
        // Without a usable name the attribute is left out and the request goes on without it.
        if (name)
            group.insertAttribute(IPPAttribute::attributeWithValue(name, "requesting-user-name"), 3);
    }
}

// Readers that come through here see the default attributes. Code that must not trigger their
// installation uses m_groups itself, as cachedGroup() and didDecode() do.
const std::vector<IPPAttributeGroupRef>& IPPRequest::groups() const
{
    setupMandatoryAttributes();
    return m_groups;
}

// Groups are stored in the order they were first needed, which need not be the order for sending.
// If a job group (tag 2 in IPP) was made before the operation group (tag 1), the sort turns 2, 1
// into 1, 2. It is stable, so several groups with the same tag keep their relative order, and it
// works on a copy, so m_groups stays as it was.
std::vector<IPPAttributeGroupRef> IPPRequest::sortedGroupsForIPPCoding() const
{
    auto sorted = groups();
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a->tag() < b->tag(); });
    return sorted;
}

// Carries over the operation, request id, groups and timeout. The delegate, completion handler,
// run loop settings and the language and user name overrides start fresh in the new request, and
// so does the connection handler, so the copy can be sent by itself.
std::shared_ptr<IPPRequest> IPPRequest::copy() const
{
    auto request = std::make_shared<IPPRequest>(m_tag);
    request->m_requestId = m_requestId;
    // Reading through groups() first installs the defaults in this request, so the copy receives
    // them along with the other attributes. What is copied is the reference to each group.
    for (const auto& group : groups())
        request->m_groups.push_back(group);
    // The groups already hold the defaults, so the copy must not insert them a second time.
    request->m_mandatoryAttributesInstalled = true;
    // Fills the cached slots from the copied groups. Without this, the next value added would
    // create a second operation group instead of joining the first.
    request->didDecode();
    // Must come after didDecode(), which sets the timeout back to 60 seconds.
    request->m_timeoutInterval = m_timeoutInterval;
    return request;
}

// Brings the request's own state in line with groups that were filled from outside, by decoding or
// by copy(). Marking the defaults as installed keeps a received message as it came, without the
// local charset, language or user name.
void IPPRequest::didDecode()
{
    m_mandatoryAttributesInstalled = true;
    m_timeoutInterval = 60.0;
    for (const auto& group : m_groups) {
        // The first group of each kind is cached. Later ones with the same tag stay in m_groups,
        // but the typed setters do not write to them.
        if (!m_cachedOperationGroup && group->tag() == IPPOperationGroup::kTag)
            m_cachedOperationGroup = group;
        else if (!m_cachedSubscriptionGroup && group->tag() == IPPSubscriptionGroup::kTag)
            m_cachedSubscriptionGroup = group;
        else if (!m_cachedJobGroup && group->tag() == IPPJobGroup::kTag)
            m_cachedJobGroup = group;
    }
}

// Filling groups ------------------------------------------------------------

void IPPRequest::addOperationValue(IPPValueRef value, const std::string& name)
{
    // A null value adds nothing and does not even create the group, so a setter whose value could
    // not be built leaves the request unchanged.
    if (value)
        addOperationAttribute(IPPAttribute::attributeWithValue(std::move(value), name));
}

void IPPRequest::addSubscriptionValue(IPPValueRef value, const std::string& name)
{
    // The check comes before the group is touched: only a real value brings the subscription
    // group, and with it a further section of the message, into being.
    if (value)
        addSubscriptionAttribute(IPPAttribute::attributeWithValue(std::move(value), name));
}

void IPPRequest::addJobTemplateValue(IPPValueRef value, const std::string& name)
{
    // Follows the same null rule for the job group, so a request without job values carries no job
    // section.
    if (value)
        addJobAttribute(IPPAttribute::attributeWithValue(std::move(value), name));
}

// Adds a set of values to the group of the given name. An existing group is preferred, and one of
// the three known groups is created if there is none. For any other name that matches no group,
// the values are dropped without a report.
void IPPRequest::addNamedValues(const IPPValueDictionary& values, std::string_view groupName)
{
    auto named = groupsWithName(groupName);
    // With several groups of that name, the last one receives the values, whereas the typed
    // setters write to the cached first one.
    IPPAttributeGroup* group = named.empty() ? nullptr : named.back().get();
    if (!group) {
        // These names are compared exactly, including case, because here a group is created and
        // not looked up.
        if (groupName == "operation-attributes-tag")
            group = &cachedOperationGroup();
        else if (groupName == "subscription-attributes-tag")
            group = &cachedSubscriptionGroup();
        else if (groupName == "job-attributes-tag")
            group = &cachedJobGroup();
    }
    if (group)
        group->addNamedValues(values);
}

void IPPRequest::setRequestedAttributes(const std::vector<std::string>& names)
{
    // The names travel as one attribute holding an array of keywords, not as one attribute per
    // name.
    addOperationValue(IPPValue::arrayOfKeywords(names), "requested-attributes");
}

void IPPRequest::setPrinterURI(const std::string& uri) { addOperationValue(IPPValue::URI(uri), "printer-uri"); }
void IPPRequest::setJobURI(const std::string& uri) { addOperationValue(IPPValue::URI(uri), "job-uri"); }

// Shared by the string getters. A missing attribute and one whose value is not a string both give
// nullopt, so callers cannot tell the two apart.
std::optional<std::string> IPPRequest::operationString(std::string_view name) const
{
    auto value = attributeValueForKey(name);
    if (!value || !value->isString())
        return std::nullopt;
    return *value->asString();
}

std::optional<std::string> IPPRequest::printerURI() const { return operationString("printer-uri"); }
std::optional<std::string> IPPRequest::jobURI() const { return operationString("job-uri"); }
// Returned without a type check, so the caller must test it before use, as
// jobCreateSubscriptionRequest() does with isNumber().
std::optional<platform::Value> IPPRequest::jobId() const { return attributeValueForKey("job-id"); }

void IPPRequest::setDeviceURI(const std::string& uri) { addOperationValue(IPPValue::URI(uri), "device-uri"); }
std::optional<std::string> IPPRequest::deviceURI() const { return operationString("device-uri"); }
void IPPRequest::setPrinterIsAcceptingJobs(bool accepting) { addOperationValue(IPPValue::boolean(accepting), "printer-is-accepting-jobs"); }
bool IPPRequest::printerIsAcceptingJobs() const
{
    auto value = attributeValueForKey("printer-is-accepting-jobs");
    // A missing attribute reads as false, the same as a printer that refuses jobs.
    return value && value->boolValue();
}
void IPPRequest::setPrinterInfo(const std::string& text) { addOperationValue(IPPValue::textWithoutLanguage(text), "printer-info"); }
std::optional<std::string> IPPRequest::printerInfo() const { return operationString("printer-info"); }
void IPPRequest::setPrinterLocation(const std::string& text) { addOperationValue(IPPValue::textWithoutLanguage(text), "printer-location"); }
std::optional<std::string> IPPRequest::printerLocation() const { return operationString("printer-location"); }
void IPPRequest::setPrinterStateMessage(const std::string& text) { addOperationValue(IPPValue::textWithoutLanguage(text), "printer-state-message"); }
std::optional<std::string> IPPRequest::printerStateMessage() const { return operationString("printer-state-message"); }
void IPPRequest::setPrinterState(std::int32_t state) { addOperationValue(IPPValue::enumeration(state), "printer-state"); }
std::optional<std::int32_t> IPPRequest::printerState() const
{
    auto value = attributeValueForKey("printer-state");
    // A value of another type counts as missing. The cast below fits IPP enums, which are signed
    // 32-bit numbers.
    if (!value || !value->isNumber())
        return std::nullopt;
    return static_cast<std::int32_t>(value->integerValue());
}

namespace {

// Turns plain strings into one array value and names the IPP type for its elements, which a bare
// string does not carry. The allow and deny lists both use it.
IPPValueRef namesArray(const std::vector<std::string>& names)
{
    std::vector<platform::Value> values(names.begin(), names.end());
    return IPPValue::array(values, "nameWithoutLanguage");
}

} // namespace

void IPPRequest::setAllowedUserNames(const std::vector<std::string>& names) { addOperationValue(namesArray(names), "requesting-user-name-allowed"); }
std::optional<platform::Value> IPPRequest::allowedUserNames() const { return attributeValueForKey("requesting-user-name-allowed"); }
void IPPRequest::setDeniedUserNames(const std::vector<std::string>& names) { addOperationValue(namesArray(names), "requesting-user-name-denied"); }
std::optional<platform::Value> IPPRequest::deniedUserNames() const { return attributeValueForKey("requesting-user-name-denied"); }
void IPPRequest::setPrinterIsShared(bool shared) { addOperationValue(IPPValue::boolean(shared), "printer-is-shared"); }
// Goes into the operation group, unlike the notify setters below, because it names an existing
// subscription and does not describe a new one.
void IPPRequest::setSubscriptionId(std::int32_t id) { addOperationValue(IPPValue::integer(id), "notify-subscription-id"); }
std::optional<platform::Value> IPPRequest::subscriptionId() const { return attributeValueForKey("notify-subscription-id"); }

void IPPRequest::setNotifyEvents(const std::vector<std::string>& events)
{
    // An empty list adds no attribute and creates no subscription group, so a request without
    // events may have no subscription section at all.
    if (!events.empty())
        addSubscriptionValue(IPPValue::arrayOfKeywords(events), "notify-events");
}

// Gives an array in each case: none for a missing attribute, the stored array as it is, and a
// single value such as "job-completed" wrapped as an array of one.
platform::Value::Array IPPRequest::notifyEvents() const
{
    auto value = attributeValueForKey("notify-events");
    if (!value)
        return {};
    if (const auto* array = value->asArray())
        return *array;
    return { *value };
}

// With "ippget" the client fetches events itself, which is what
// subscriptionGetNotificationsRequest() is for. The recipient URI below is the other choice, where
// events are sent to an address.
void IPPRequest::setIPPGetDeliverySchema() { addSubscriptionValue(IPPValue::keyword("ippget"), "notify-pull-method"); }
void IPPRequest::setPushDeliverySchemaWithRecipient(const std::string& uri) { addSubscriptionValue(IPPValue::URI(uri), "notify-recipient-uri"); }

// Factories -------------------------------------------------------------------

std::shared_ptr<IPPRequest> IPPRequest::jobPrintRequest(const std::string& p) { return requestWithIdPrinterURI(0x0002, p); }
std::shared_ptr<IPPRequest> IPPRequest::validateJobRequest(const std::string& p) { return requestWithIdPrinterURI(0x0004, p); }
// Create-Job, like Print-Job and Validate-Job above, addresses the printer, because no job exists
// yet that could have a URI.
std::shared_ptr<IPPRequest> IPPRequest::jobCreateRequest(const std::string& p) { return requestWithIdPrinterURI(0x0005, p); }
// From here on the job exists, so the operation addresses it by its own URI.
std::shared_ptr<IPPRequest> IPPRequest::jobCancelRequest(const std::string& j) { return requestWithIdJobURI(0x0008, j); }
std::shared_ptr<IPPRequest> IPPRequest::jobAttributesRequest(const std::string& j) { return requestWithIdJobURI(0x0009, j); }
std::shared_ptr<IPPRequest> IPPRequest::jobHoldRequest(const std::string& j) { return requestWithIdJobURI(0x000C, j); }
std::shared_ptr<IPPRequest> IPPRequest::jobReleaseRequest(const std::string& j) { return requestWithIdJobURI(0x000D, j); }
std::shared_ptr<IPPRequest> IPPRequest::jobRestartRequest(const std::string& j) { return requestWithIdJobURI(0x000E, j); }

std::shared_ptr<IPPRequest> IPPRequest::jobMoveRequest(const std::string& j, const std::string& destination)
{
    auto request = requestWithIdJobURI(0x400D, j);
    // The job to move is named in the operation group and the destination in the job group, so
    // this request holds two groups.
    request->addJobTemplateValue(IPPValue::URI(destination), "job-printer-uri");
    return request;
}

// Get-Subscriptions (0x0019) is also used for a printer and for the local server; only the URI
// decides whose subscriptions are asked for.
std::shared_ptr<IPPRequest> IPPRequest::jobAvailableSubscriptionsRequest(const std::string& j) { return requestWithIdJobURI(0x0019, j); }

namespace {

// Common part of both job subscription factories, which differ only in how they find the job id.
// The request is addressed to the target, and the job is named by its number.
std::shared_ptr<IPPRequest> jobSubscription(std::optional<long long> jobId, const std::string& target, const std::vector<std::string>& events)
{
    auto request = IPPRequest::requestWithIdPrinterURI(0x0017, target);
    request->setNotifyEvents(events);
    // Without an id the attribute is left out and the request is still returned, so a caller gets
    // no sign that the job was not identified.
    if (jobId)
        request->addSubscriptionValue(IPPValue::integer(static_cast<std::int32_t>(*jobId)), "notify-job-id");
    return request;
}

} // namespace

std::shared_ptr<IPPRequest> IPPRequest::jobCreateSubscriptionRequest(const std::string& job, const std::string& target, const std::vector<std::string>& events)
{
    // Takes the job's number out of its URI.
    return jobSubscription(NSURL_IPPURI_Support::jobId(job), target, events);
}

std::shared_ptr<IPPRequest> IPPRequest::jobCreateSubscriptionRequest(const IPPMessage& job, const std::string& target, const std::vector<std::string>& events)
{
    auto id = job.attributeValueForKey("job-id");
    std::optional<long long> jobId;
    // A "job-id" that is missing or not a number leaves jobId empty.
    if (id && id->isNumber())
        jobId = id->integerValue();
    return jobSubscription(jobId, target, events);
}

std::shared_ptr<IPPRequest> IPPRequest::printerAttributesRequest(const std::string& p) { return requestWithIdPrinterURI(0x000B, p); }
std::shared_ptr<IPPRequest> IPPRequest::printerJobsRequest(const std::string& p) { return requestWithIdPrinterURI(0x000A, p); }

// Also serves server-wide subscriptions, since serverCreateSubscriptionRequest() calls it with the
// local server's URI. With no events the request holds just the operation attributes.
std::shared_ptr<IPPRequest> IPPRequest::printerCreateSubscriptionRequest(const std::string& p, const std::vector<std::string>& events)
{
    auto request = requestWithIdPrinterURI(0x0016, p);
    request->setNotifyEvents(events);
    return request;
}

std::shared_ptr<IPPRequest> IPPRequest::printerAvailableSubscriptionsRequest(const std::string& p) { return requestWithIdPrinterURI(0x0019, p); }
std::shared_ptr<IPPRequest> IPPRequest::printerPauseRequest(const std::string& p) { return requestWithIdPrinterURI(0x0010, p); }
std::shared_ptr<IPPRequest> IPPRequest::printerResumeRequest(const std::string& p) { return requestWithIdPrinterURI(0x0011, p); }
std::shared_ptr<IPPRequest> IPPRequest::printerPurgeJobsRequest(const std::string& p) { return requestWithIdPrinterURI(0x0012, p); }
// One CUPS operation both adds a queue and changes an existing one. The caller fills in the
// details afterwards with setters such as setDeviceURI() and setPrinterInfo().
std::shared_ptr<IPPRequest> IPPRequest::printerAddModifyQueueRequest(const std::string& p) { return requestWithIdPrinterURI(0x4003, p); }

std::shared_ptr<IPPRequest> IPPRequest::printerRemoveQueueRequest(const std::string& p)
{
    // Starts from requestWithId(), so the user name flag stays off and groups() adds no
    // "requesting-user-name" unless the caller turns it on.
    auto request = requestWithId(0x4004);
    request->setPrinterURI(p);
    return request;
}

std::shared_ptr<IPPRequest> IPPRequest::printerSetDefaultRequest(const std::string& p) { return requestWithIdPrinterURI(0x400A, p); }
// Has no target URI and no user name. Its operation group first appears when groups() installs
// charset and language.
std::shared_ptr<IPPRequest> IPPRequest::serverAvailablePrintersRequest() { return requestWithId(0x4002); }
std::shared_ptr<IPPRequest> IPPRequest::serverAvailableDevicesRequest() { return requestWithId(0x400B); }
std::shared_ptr<IPPRequest> IPPRequest::serverDefaultPrintQueueRequest() { return requestWithIdPrinterURI(0x4001, *NSURL_IPPURI_Support::localServerURI()); }
// The same Get-Jobs operation as printerJobsRequest(), with the local server's URI in place of a
// printer's.
std::shared_ptr<IPPRequest> IPPRequest::serverAvailableJobsRequest() { return requestWithIdPrinterURI(0x000A, *NSURL_IPPURI_Support::localServerURI()); }
std::shared_ptr<IPPRequest> IPPRequest::serverAvailableSubcsriptionsRequest() { return requestWithIdPrinterURI(0x0019, *NSURL_IPPURI_Support::localServerURI()); }

std::shared_ptr<IPPRequest> IPPRequest::serverCreateSubscriptionRequest(const std::vector<std::string>& events)
{
    return printerCreateSubscriptionRequest(*NSURL_IPPURI_Support::localServerURI(), events);
}

namespace {

std::shared_ptr<IPPRequest> printersOfType(std::int32_t mask)
{
    auto request = IPPRequest::requestWithId(0x4002);
    request->addOperationValue(IPPValue::enumeration(0), "printer-type");
    request->addOperationValue(IPPValue::enumeration(mask), "printer-type-mask");
    return request;
}

} // namespace

std::shared_ptr<IPPRequest> IPPRequest::serverAvailableLocalPrintersRequest() { return printersOfType(0); }
std::shared_ptr<IPPRequest> IPPRequest::serverAvailableRemotePrintersRequest() { return printersOfType(0x2); }
std::shared_ptr<IPPRequest> IPPRequest::serverAvailableColorPrintersRequest() { return printersOfType(0x8); }
std::shared_ptr<IPPRequest> IPPRequest::serverAvailableGrayscalePrintersRequest() { return printersOfType(0x4); }
std::shared_ptr<IPPRequest> IPPRequest::serverAvailableNotSharedPrintersRequest() { return printersOfType(0x200000); }
std::shared_ptr<IPPRequest> IPPRequest::serverAvailablePrintersRequringAuthenticationRequest() { return printersOfType(0x400000); }

// Shared by the operations on one subscription: the target URI says where to send, and the id in
// the operation group says which subscription is meant.
std::shared_ptr<IPPRequest> IPPRequest::subscriptionOperation(int operationId, std::int32_t id, const std::string& target)
{
    auto request = requestWithIdPrinterURI(operationId, target);
    request->setSubscriptionId(id);
    return request;
}

std::shared_ptr<IPPRequest> IPPRequest::subscriptionAttributesRequest(std::int32_t id, const std::string& t) { return subscriptionOperation(0x0018, id, t); }
std::shared_ptr<IPPRequest> IPPRequest::subscriptionReNewRequest(std::int32_t id, const std::string& t) { return subscriptionOperation(0x001A, id, t); }
std::shared_ptr<IPPRequest> IPPRequest::subscriptionCancelRequest(std::int32_t id, const std::string& t) { return subscriptionOperation(0x001B, id, t); }

std::shared_ptr<IPPRequest> IPPRequest::subscriptionGetNotificationsRequest(std::int32_t id, const std::string& target)
{
    auto request = requestWithIdPrinterURI(0x001C, target);
    // Get-Notifications takes a list of ids under a plural name, so the single id is wrapped in an
    // array and subscriptionOperation() cannot be used.
    request->addOperationValue(IPPValue::array({ IPPValue::integer(id) }), "notify-subscription-ids");
    return request;
}

// Sending --------------------------------------------------------------------

void IPPRequest::sendTo(const std::string& targetURI)
{
    // A handler is already attached, so the call does nothing. cancel() clears it and makes a new
    // send possible.
    if (m_requestHandler)
        return;
    // Throws std::bad_weak_ptr if no shared_ptr owns the request, so a request on the stack cannot
    // be sent.
    auto self = std::static_pointer_cast<IPPRequest>(shared_from_this());
    std::shared_ptr<IIPPConnectionHandler> handler;
    // The delegate may supply its own transport. Without a delegate, or if it returns null, the
    // default connection handler is used.
    if (auto d = delegate())
        handler = d->connectionHandlerForRequest(*this, targetURI);
    if (!handler)
        handler = IPPConnectionHandler::connectionForRequest(self, targetURI);
    // Stored before start(), so a callback that arrives during start() already finds the request
    // in progress and can cancel it. The local pointer keeps the handler alive even then.
    m_requestHandler = handler;
    handler->setDelegate(self);
    // Queue, run loop and mode are handed over before start(); this is the only point where the
    // request passes them on.
    handler->setDelegateQueue(m_delegateQueue);
    handler->setRunLoop(m_runLoop);
    handler->setRunLoopMode(m_runLoopMode);
    handler->start();
}

void IPPRequest::sendTo(const std::string& targetURI, CompletionHandler completion)
{
    // Must be stored before sending, since a response could arrive before sendTo() returns.
    m_completionHandler = std::move(completion);
    sendTo(targetURI);
}

void IPPRequest::cancel()
{
    if (!m_requestHandler)
        return;
    // The member is emptied before the handler is told to cancel, so code called back from
    // cancel() sees a request that is no longer in progress and may send it again. The local
    // pointer keeps the handler alive until the call returns.
    auto handler = std::move(m_requestHandler);
    m_requestHandler.reset();
    handler->cancel();
}

std::shared_ptr<IPPMessageStream> IPPRequest::messageStream()
{
    auto d = delegate();
    if (!d)
        return nullptr;
    // The delegate is asked first, so the message is not encoded when there is no document data to
    // follow it.
    auto data = d->dataStreamForRequest(*this);
    if (!data)
        return nullptr;
    return IPPMessageStream::create(dataRepresentation(), std::move(data));
}

void IPPRequest::connectionHandlerDidReceiveResponse(IIPPConnectionHandler&, const std::shared_ptr<IPPResponse>& response,
    const std::optional<platform::Error>& error)
{
    if (m_completionHandler) {
        // Taken out of the member before the call, so it runs once and may itself call sendTo()
        // with a new completion without that being overwritten. A moved-from std::function has no
        // defined content, hence the explicit reset.
        auto completion = std::move(m_completionHandler);
        m_completionHandler = nullptr;
        completion(*this, response, error);
        // A completion handler takes the place of the delegate's response callback; the two are
        // not both called.
        return;
    }
    if (auto d = delegate())
        d->requestDidReceiveResponse(*this, response, error);
}

std::shared_ptr<platform::OutputStream> IPPRequest::connectionHandlerDataStreamForResponse(IIPPConnectionHandler&,
    const std::shared_ptr<IPPResponse>& response)
{
    // Holding the locked pointer in a local keeps the delegate alive through the call. Null means
    // there is no stream to write the response data to.
    auto d = delegate();
    return d ? d->dataStreamForResponse(response, *this) : nullptr;
}

void IPPRequest::connectionHandlerDidReceiveDataStream(IIPPConnectionHandler&, const std::shared_ptr<platform::OutputStream>& stream,
    const std::shared_ptr<IPPResponse>& response)
{
    // If the delegate has gone, the notice is dropped.
    if (auto d = delegate())
        d->responseDidReceiveDataStream(response, stream, *this);
}

bool IPPRequest::connectionHandlerDidReceiveAuthenticationChallenge(IIPPConnectionHandler&,
    const platform::URLAuthenticationChallenge& challenge, ChallengeCompletion completion)
{
    auto d = delegate();
    // Returning false leaves the completion unused, so the connection handler still has it and
    // must deal with the challenge itself.
    if (!d || !d->implementsRequestDidReceiveAuthenticationChallenge())
        return false;
    // The completion now belongs to the delegate, which may answer later; true reports only that
    // the challenge was taken over.
    d->requestDidReceiveAuthenticationChallenge(*this, challenge, std::move(completion));
    return true;
}
