/*
 * Reads an IPP response through named accessors, so callers need not know attribute keywords or
 * bit masks. Many accessors forward a fixed keyword: attributeValueForKey gives one raw Value,
 * attributeValuesForKey a vector, and the private helpers stringFor, listFor, dateFor and
 * secondsFor a narrower type. Queue questions come in two forms: the queue lists pass a mask to
 * queuesMatchingPrinterTypeMask, while the isPrintQueue and canPrintQueue tests mask this
 * response's own printerType. The class declares no fields, so its state is what IPPMessage holds,
 * with the status code in m_tag.
 */
#pragma once
// An IPP message whose tag is a status code: its status, the error record of
// a failed status, and typed accessors of job, printer, queue and
// subscription attributes.
// A decoded response is handed whole to its delegate's thread; not
// changed afterwards.

#include <optional>
#include <string>
#include <vector>

#include "discovery/ipp/IPPMessage.h"
#include "platform/foundation/Error.h"

// Inline makes the translation units that include this header share one variable; a plain
// constexpr at namespace scope would give them separate copies. The type is const char*, so ==
// between two such values compares addresses, not text.
inline constexpr const char* kIPPErrorDomain = "IPPErrorDomain";
inline constexpr const char* kIPPHTTPErrorDomain = "IPPHTTPErrorDomain";

class IPPRequest;

// Accessors returning an optional can report that they have nothing, so test before use. Those
// returning bool or a vector have no such extra state: false or an empty vector does not by itself
// say that an attribute was missing.
class IPPResponse : public IPPMessage {
public:
    IPPResponse() = default;
    // Request id 1 and an operation group with the character set and language.
    explicit IPPResponse(int statusCode);
    static std::shared_ptr<IPPResponse> responseWithStatusCode(int statusCode, std::optional<std::string> message = std::nullopt);
    static std::shared_ptr<IPPResponse> responseForRequest(const IPPMessage& request);

    static std::optional<std::string> statusDescriptionForStatusCode(int statusCode);

    int statusCode() const { return m_tag; }
    std::optional<std::string> statusDescription() const { return statusDescriptionForStatusCode(m_tag); }
    // Reads text carried in the response itself, whereas statusDescription depends on the numeric
    // code alone. The two can therefore differ, and this one can be empty while the other is not.
    std::optional<std::string> statusMessage() const { return stringFor("status-message"); }
    // The status is classed by a name prefix, not by a numeric range. A prefix also takes in
    // longer names, such as successful-ok-ignored-or-substituted-attributes, so true does not mean
    // that the request was honoured to the letter.
    bool successfulOk() const { return nameBeginsWith("successful-ok"); }
    bool clientError() const { return nameBeginsWith("client-error"); }
    bool serverError() const { return nameBeginsWith("server-error"); }
    bool allowsRequestResubmission() const;
    std::optional<std::string> attributesCharset() const { return stringFor("attributes-charset"); }
    std::optional<std::string> attributesLanguage() const { return stringFor("attributes-natural-language"); }
    platform::Error status() const;
    std::string description() const override;

    // Jobs.
    std::optional<std::string> jobURI() const { return stringFor("job-uri"); }
    std::optional<std::string> printerURI() const { return stringFor("printer-uri"); }
    // A separate attribute from the printer-uri read above, so a response can carry one without
    // the other.
    std::optional<std::string> jobPrinterURI() const { return stringFor("job-printer-uri"); }
    std::optional<std::string> jobMoreInfoURI() const { return stringFor("job-more-info"); }
    // Handed back as the raw Value with no conversion to an integer, so the caller must check what
    // kind it holds.
    std::optional<platform::Value> jobId() const { return attributeValueForKey("job-id"); }
    std::optional<platform::Value> jobUUID() const { return attributeValueForKey("job-uuid"); }
    std::optional<platform::Value> jobName() const { return attributeValueForKey("job-name"); }
    std::optional<platform::Value> jobState() const { return attributeValueForKey("job-state"); }
    // IPPUnarchiver builds an IPPArray only when a second value follows, so a set of one arrives
    // as a bare value. Going through listFor instead of attributeValueForKey gives callers an
    // array type in both cases.
    std::optional<platform::Value::Array> jobStateReasons() const { return listFor("job-state-reasons"); }
    std::optional<platform::Value> jobStateReason() const;
    std::optional<platform::Value> jobPrinterStateMessage() const { return attributeValueForKey("job-printer-state-message"); }
    std::optional<platform::Value> jobCompletedMediaSheetsCount() const { return attributeValueForKey("job-media-sheets-completed"); }
    std::optional<platform::Value> jobMediaProgress() const { return attributeValueForKey("job-media-progress"); }
    std::optional<platform::Value> jobPriority() const { return attributeValueForKey("job-priority"); }
    std::optional<platform::Value> jobOriginatingUserName() const { return attributeValueForKey("job-originating-user-name"); }
    std::optional<platform::Value> jobOriginatingHostName() const { return attributeValueForKey("job-originating-host-name"); }
    std::optional<platform::Date> jobTimeCreation() const { return dateFor("time-at-creation", false); }
    // Processing and completion pass true for outOfBandIsNone, creation passes false: a job that
    // has not reached those stages can carry an out-of-band value instead of a time, while an
    // existing job has been created.
    std::optional<platform::Date> jobTimeProcessing() const { return dateFor("time-at-processing", true); }
    std::optional<platform::Date> jobTimeCompleted() const { return dateFor("time-at-completed", true); }

    // Printers.
    std::optional<platform::Value> printerState() const { return attributeValueForKey("printer-state"); }
    std::optional<platform::Value> printerStateMessage() const { return attributeValueForKey("printer-state-message"); }
    std::optional<platform::Value::Array> printerStateReasons() const { return listFor("printer-state-reasons"); }
    bool isAcceptingJobs() const;

    // Subscriptions.
    std::optional<platform::Value> subscriptionId() const { return attributeValueForKey("notify-subscription-id"); }
    // Another name for subscriptionId, as is jobSubscriptionId below, so a change of keyword there
    // reaches all three.
    std::optional<platform::Value> notifySubscriptionId() const { return subscriptionId(); }
    std::optional<platform::Value::Array> notifyEvents() const { return listFor("notify-events"); }
    std::optional<platform::Value> notifyJobId() const { return attributeValueForKey("notify-job-id"); }
    std::optional<platform::Value> notifyPrinterURI() const { return attributeValueForKey("notify-printer-uri"); }
    std::optional<platform::Value> notifyRecipientURI() const { return attributeValueForKey("notify-recipient-uri"); }
    std::optional<platform::Value> notifySubscriberName() const { return attributeValueForKey("notify-subscriber-user-name"); }
    std::optional<platform::Value> notifyLeaseDuration() const { return attributeValueForKey("notify-lease-duration"); }
    // Both intervals go through secondsFor and come back as a double, unlike notifyLeaseDuration,
    // which hands over the raw Value.
    std::optional<double> notifyTimeInterval() const { return secondsFor("notify-time-interval"); }
    std::optional<double> notifyGetInternal() const { return secondsFor("notify-get-interval"); }
    std::vector<platform::Value> jobAvailableSubscriptions() const { return availableSubscriptions(); }
    std::optional<platform::Value> jobSubscriptionId() const { return subscriptionId(); }
    std::optional<IPPAttributeList> jobSubscriptionAttributesForId(const platform::Value& id) const { return subscriptionAttributesForId(id); }

    // Print queues: the printer groups of a server's answer.
    std::optional<platform::Value::Dictionary> printerAttributes() const;
    // An element of this list has the type that printQueueAttributes and printQueueURIForQueueName
    // take, so a caller lists the names first and then asks about one of them.
    std::vector<platform::Value> availablePrintQueues() const { return attributeValuesForKey("printer-name"); }
    std::optional<IPPAttributeList> printQueueAttributes(const platform::Value& name) const;
    std::optional<IPPAttributeList> deviceAttributesForQueueName(const platform::Value& name) const { return printQueueAttributes(name); }
    std::optional<platform::Value> printQueueURIForQueueName(const platform::Value& name) const;
    // The local and remote lists share one mask, 0x2 | 0x10000 = 0x10002, and differ only in
    // excludingResults. Change both masks together, or the lists no longer rest on the same test.
    std::vector<platform::Value> localPrintQueues() const { return queuesMatchingPrinterTypeMask(0x2 | 0x10000, true); }
    std::vector<platform::Value> remotePrintQueues() const { return queuesMatchingPrinterTypeMask(0x2 | 0x10000, false); }
    // The single-bit masks of these three lists are the ones isPrintQueueColor,
    // isPrintQueueGrayscale and isPrintQueueRequiringAuthentication test below (0x8, 0x4 and
    // 0x400000); keep them in step.
    std::vector<platform::Value> colorPrintQueues() const { return queuesMatchingPrinterTypeMask(0x8, false); }
    std::vector<platform::Value> grayscalePrintQueues() const { return queuesMatchingPrinterTypeMask(0x4, false); }
    std::vector<platform::Value> requiringAuthenticationPrintQueues() const { return queuesMatchingPrinterTypeMask(0x400000, false); }
    std::optional<platform::Value> defaultPrintQueue() const;
    std::vector<platform::Value> availableDevices() const { return attributeValuesForKey("device-info"); }
    // Uses the same keyword as subscriptionId but collects a vector, which suits an answer listing
    // several subscriptions. An id from it can be passed to subscriptionAttributesForId;
    // availableJobURIs and jobAttributesForJobURI pair up the same way.
    std::vector<platform::Value> availableSubscriptions() const { return attributeValuesForKey("notify-subscription-id"); }
    std::optional<IPPAttributeList> subscriptionAttributesForId(const platform::Value& id) const;
    std::vector<platform::Value> availableJobURIs() const { return attributeValuesForKey("job-uri"); }
    std::optional<IPPAttributeList> jobAttributesForJobURI(const platform::Value& uri) const;

    // The response's own "printer-type".
    bool isPrintQueueRemote() const { return printerType() & 0x2; }
    // Purely the negation of the remote test, so a printer-type of 0 counts as local.
    bool isPrintQueueLocal() const { return !isPrintQueueRemote(); }
    // Independent of the colour test: a printer-type of 0xC has both bits set and makes both true,
    // so neither is the opposite of the other.
    bool isPrintQueueGrayscale() const { return printerType() & 0x4; }
    bool isPrintQueueColor() const { return printerType() & 0x8; }
    bool canPrintQueueDuplex() const { return printerType() & 0x10; }
    bool canPrintQueueStaple() const { return printerType() & 0x20; }
    bool canPrintQueueCopies() const { return printerType() & 0x40; }
    bool canPrintQueueCollate() const { return printerType() & 0x80; }
    bool canPrintQueuePunch() const { return printerType() & 0x100; }
    bool canPrintQueueCover() const { return printerType() & 0x200; }
    bool canPrintQueueBind() const { return printerType() & 0x400; }
    bool canPrintQueueSort() const { return printerType() & 0x800; }
    // For example, 0x420000 = 0x400000 + 0x20000 reads as default and requiring authentication,
    // but not as not shared, because 0x200000 is clear.
    bool isPrintQueueDefault() const { return printerType() & 0x20000; }
    bool isPrintQueueNotShared() const { return printerType() & 0x200000; }
    bool isPrintQueueRequiringAuthentication() const { return printerType() & 0x400000; }

private:
    // Must stay wider than 16 bits, since the tests above reach 0x400000. It returns a plain
    // number, so its callers cannot tell a missing attribute from a real value.
    std::uint32_t printerType() const;
    std::vector<platform::Value> queuesMatchingPrinterTypeMask(std::uint32_t mask, bool excludingResults) const;
    std::optional<IPPAttributeList> attributesForGroupContainingValue(std::string_view groupName, const platform::Value& value) const;
    std::vector<std::string> allAttributeNamesFromGroupsNamed(std::string_view groupName, std::string_view syntax) const;
    bool nameBeginsWith(std::string_view prefix) const;
    std::optional<std::string> stringFor(std::string_view name) const;
    std::optional<platform::Value::Array> listFor(std::string_view name) const;
    std::optional<platform::Date> dateFor(std::string_view name, bool outOfBandIsNone) const;
    std::optional<double> secondsFor(std::string_view name) const;
};

using IPPResponseRef = std::shared_ptr<IPPResponse>;
