/*
 * Feeds one in-memory reply through the SOAP transport and the decoding of a response class. The
 * first input byte selects the class and the remaining bytes are the reply; a decoded result is
 * also described, which runs its description code.
 */
#pragma once
// Shared by the SOAP fuzz targets: one request through a transport whose
// reply comes from memory.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "scanning/soap/MPGSOAPTransport.h"
#include "scanning/soap/MPSOAPScanNamespaces.h"
#include "scanning/soap/MPSOAPScanRequests.h"
#include "scanning/soap/MPSOAPScanResponses.h"

namespace soap_fuzzing {

inline void readReply(const std::uint8_t* data, std::size_t size)
{
    // The first byte is read below and the reply starts after it, so empty input has to stop here.
    if (size == 0)
        return;
    static const platform::ClassObject* const classes[] = {
        &MPSOAPScanPingResponse::staticClass(),
        &MPSOAPScanScanElementsResponse::staticClass(),
        &MPSOAPScanCreateScanJobResponse::staticClass(),
        &MPSOAPScanJobSummaryResponse::staticClass(),
        &MPSOAPScanCancelJobResponse::staticClass(),
        &MPSOAPScanRetrieveImageResponse::staticClass(),
    };
    auto transport = MPGSOAPTransport::initWithIPAddresses({ MPIPAddress::addressWithString("127.0.0.1", 8289) }, platform::Value());
    if (!transport)
        return;
    transport->setCannedReplyForTesting(platform::Data(data + 1, data + size));
    std::size_t received = 0;
    MPDIMEAttachmentReceiver receiver;
    receiver.data = [&received](const platform::Data& piece, const MPDIMEAttachment&) {
        received += piece.size();
        // Returns false once 1048576 bytes have arrived in total.
        return received < (1u << 20);
    };
    transport->addReceiver(receiver);
    MPSOAPRequestInfo request;
    request.namespaces = MPSOAPScanServiceNamespaces();
    request.messageData = std::make_shared<MPSOAPScanGetScannerElementsRequest>();
    // The remainder keeps the index inside the table: with six classes, byte 7 picks index 1, the
    // scan elements response.
    request.responseClass = classes[data[0] % (sizeof classes / sizeof classes[0])];
    auto result = transport->performRequest(request);
    if (result && result->data)
        (void)std::static_pointer_cast<MPSOAPObject>(result->data)->description();
}

} // namespace soap_fuzzing
