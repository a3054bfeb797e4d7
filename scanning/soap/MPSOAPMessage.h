#pragma once
// What one SOAP exchange takes and gives: the request record handed to the
// transport (the design's request dictionary, typed) and its result.
// Values.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "scanning/soap/MPSOAPObject.h"

inline constexpr const char* kMPSOAPErrorDomain = "SOAPErrorDomain";
// Parameter of a provider and its transport: send and receive time-out in
// seconds (120 when absent or 0).
inline constexpr const char* kMPSOAPTimeoutKey = "MPSOAPTimeout";

// One namespace of a service table. A pattern's "*" matches any run of
// characters; an incoming namespace that matches counts as this one.
struct MPSOAPNamespace {
    std::string prefix;
    std::string location;
    std::optional<std::string> pattern;
};

struct MPSOAPRequestInfo {
    // When set, the namespace table of this request is built from it.
    std::optional<std::vector<MPSOAPNamespace>> namespaces;
    // Written as the content of the SOAP body.
    std::shared_ptr<const MPSOAPObject> messageData;
    // The reply's body element is read as an object of this class.
    const platform::ClassObject* responseClass { nullptr };
    // Written as the content of "SOAP-ENV:Header"; none writes no header.
    std::shared_ptr<const MPSOAPObject> header;
    // When set the reply is not decoded: the connection is drained and this
    // object is the response.
    std::shared_ptr<platform::Object> ignoredResponse;
    // The provider's parameters, carried along and not read.
    platform::Value parameters;
};

// Exactly one of the two is set (a reply that gives neither is reported as
// an error, see MPGSOAPTransport).
struct MPSOAPResult {
    std::optional<platform::Error> error;
    std::shared_ptr<platform::Object> data;
};
