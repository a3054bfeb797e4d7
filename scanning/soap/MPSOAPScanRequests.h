#pragma once
// The request messages of the WS-Scan exchange (written only). Each writes
// its "wscn:" element with the children that are set, without prefix, in
// the order below; one whose fields are all none is an element without
// content. Values; not thread-safe while they change.
//
//   MPSOAPScanPing                      "wscn:Ping"              → MPSOAPScanPingResponse
//   MPSOAPScanGetScannerElementsRequest "wscn:GetScannerElements" → MPSOAPScanScanElementsResponse
//   MPSOAPScanCreateScanJobRequest      "wscn:CreateScanJobRequest" → MPSOAPScanCreateScanJobResponse
//   MPSOAPScanRetrieveImageRequest      "wscn:RetrieveImageRequest" → MPSOAPScanRetrieveImageResponse
//                                       (the image comes as a DIME attachment)
//   MPSOAPScanGetJobInfoRequest         "wscn:GetJobInfo"        → MPSOAPScanJobSummaryResponse
//   MPSOAPScanCancelJobRequest          "wscn:CancelJobRequest"  → MPSOAPScanCancelJobResponse

#include <memory>
#include <optional>
#include <string>

#include "scanning/soap/MPSOAPScanTicket.h"

class MPSOAPScanRequest : public MPSOAPObject {
    PLATFORM_CLASS(MPSOAPScanRequest, MPSOAPObject)
public:
    bool implementsEncodeWithSOAPCoder() const override { return true; }
    void encodeWithSOAPCoder(MPGSOAPCoder& coder) const override;
    // The request element, with its prefix.
    virtual const char* elementName() const = 0;

protected:
    // The children, as simple data elements, in writing order.
    virtual std::vector<platform::Value> children() const { return {}; }
};

class MPSOAPScanPing : public MPSOAPScanRequest {
    PLATFORM_CLASS(MPSOAPScanPing, MPSOAPScanRequest)
public:
    const char* elementName() const override { return "wscn:Ping"; }
};

class MPSOAPScanGetScannerElementsRequest : public MPSOAPScanRequest {
    PLATFORM_CLASS(MPSOAPScanGetScannerElementsRequest, MPSOAPScanRequest)
public:
    const char* elementName() const override { return "wscn:GetScannerElements"; }
};

class MPSOAPScanCreateScanJobRequest : public MPSOAPScanRequest {
    PLATFORM_CLASS(MPSOAPScanCreateScanJobRequest, MPSOAPScanRequest)
public:
    std::optional<std::string> scanIdentifier;
    std::optional<std::string> destinationToken;
    std::shared_ptr<MPSOAPScanScanTicket> scanTicket;

    const char* elementName() const override { return "wscn:CreateScanJobRequest"; }
    platform::Value descriptionDictionary() const override;

protected:
    std::vector<platform::Value> children() const override;
};

class MPSOAPScanRetrieveImageRequest : public MPSOAPScanRequest {
    PLATFORM_CLASS(MPSOAPScanRetrieveImageRequest, MPSOAPScanRequest)
public:
    std::optional<double> jobId;
    std::optional<std::string> jobToken;
    std::shared_ptr<MPSOAPScanDocumentDescription> documentDescription;

    const char* elementName() const override { return "wscn:RetrieveImageRequest"; }
    platform::Value descriptionDictionary() const override;

protected:
    std::vector<platform::Value> children() const override;
};

// Its one child is "jobId", with a lower-case j.
class MPSOAPScanGetJobInfoRequest : public MPSOAPScanRequest {
    PLATFORM_CLASS(MPSOAPScanGetJobInfoRequest, MPSOAPScanRequest)
public:
    std::optional<double> jobId;

    const char* elementName() const override { return "wscn:GetJobInfo"; }
    platform::Value descriptionDictionary() const override;

protected:
    std::vector<platform::Value> children() const override;
};

class MPSOAPScanCancelJobRequest : public MPSOAPScanRequest {
    PLATFORM_CLASS(MPSOAPScanCancelJobRequest, MPSOAPScanRequest)
public:
    std::optional<double> jobId;

    const char* elementName() const override { return "wscn:CancelJobRequest"; }
    platform::Value descriptionDictionary() const override;

protected:
    std::vector<platform::Value> children() const override;
};
