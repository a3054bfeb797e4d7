/*
 * Turns the scan requests into SOAP elements. The base class does the encoding once, asking the
 * concrete request for its element name and its child list, so a subclass supplies data and never
 * touches the coder. Alongside, descriptionDictionary() gives the same fields as a keyed value,
 * under the C++ field names instead of the element names.
 */
#include "scanning/soap/MPSOAPScanRequests.h"

#include "scanning/soap/MPGSOAPCoder.h"
#include "scanning/soap/MPSOAPScanElementWriting.h"

PLATFORM_DEFINE_CLASS(MPSOAPScanRequest);
PLATFORM_DEFINE_CLASS(MPSOAPScanPing);
PLATFORM_DEFINE_CLASS(MPSOAPScanGetScannerElementsRequest);
PLATFORM_DEFINE_CLASS(MPSOAPScanCreateScanJobRequest);
PLATFORM_DEFINE_CLASS(MPSOAPScanRetrieveImageRequest);
PLATFORM_DEFINE_CLASS(MPSOAPScanGetJobInfoRequest);
PLATFORM_DEFINE_CLASS(MPSOAPScanCancelJobRequest);

using soap_scan_writing::ChildList;
using soap_scan_writing::Description;

void MPSOAPScanRequest::encodeWithSOAPCoder(MPGSOAPCoder& coder) const
{
    // Both calls are virtual. Ping and GetScannerElements keep the base's empty list, so they go
    // out as bare elements.
    coder.encodeElement(elementName(), children());
}

std::vector<platform::Value> MPSOAPScanCreateScanJobRequest::children() const
{
    // Call order is the order of the elements in the message, so keep it when adding a field.
    return ChildList().text("ScanIdentifier", scanIdentifier).text("DestinationToken", destinationToken)
        .object("ScanTicket", scanTicket).values;
}

platform::Value MPSOAPScanCreateScanJobRequest::descriptionDictionary() const
{
    return Description().text("scanIdentifier", scanIdentifier).text("destinationToken", destinationToken)
        .object("scanTicket", scanTicket).value;
}

std::vector<platform::Value> MPSOAPScanRetrieveImageRequest::children() const
{
    return ChildList().number("JobId", jobId).text("JobToken", jobToken).object("DocumentDescription", documentDescription).values;
}

platform::Value MPSOAPScanRetrieveImageRequest::descriptionDictionary() const
{
    return Description().number("jobId", jobId).text("jobToken", jobToken).object("documentDescription", documentDescription).value;
}

std::vector<platform::Value> MPSOAPScanGetJobInfoRequest::children() const
{
    return ChildList().number("jobId", jobId).values;
}

platform::Value MPSOAPScanGetJobInfoRequest::descriptionDictionary() const
{
    return Description().number("jobId", jobId).value;
}

std::vector<platform::Value> MPSOAPScanCancelJobRequest::children() const
{
    // Spelled with a capital J here, unlike the child of GetJobInfo; the two are not
    // interchangeable.
    return ChildList().number("JobId", jobId).values;
}

platform::Value MPSOAPScanCancelJobRequest::descriptionDictionary() const
{
    return Description().number("jobId", jobId).value;
}
