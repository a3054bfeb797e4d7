#pragma once
// Inside the SOAP layer only: the gSOAP runtime's declarations (generated
// from SOAPEnvelope.gsoap.h at build time) and what the transport, the coder
// and the runtime hooks share.

#include "soapH.h"

class MPGSOAPCoder;
class MPSOAPCoding;

namespace gsoap_runtime {

// Hung on the runtime's header pointer while a request with a header is
// written; the header writer lets the object write itself with the coder.
struct HeaderRecord {
    const MPSOAPCoding* header;
    MPGSOAPCoder* coder;
};

// The runtime's error number in gSOAP 2.7's numbering, which callers see
// (this runtime is 2.8, whose numbers moved). HTTP statuses stay as they are.
int errorCodeIn27Numbering(int code);

} // namespace gsoap_runtime
