// The two SOAP-ENV functions of the runtime that this program changes
// against the generated ones (renamed *_generated at build time), the
// runtime's default namespace table and the error numbering.

#include <cstring>

#include "scanning/soap/MPGSOAPCoder.h"
#include "scanning/soap/MPGSOAPRuntime.h"
#include "scanning/soap/MPSOAPCoding.h"

namespace gsoap_runtime {

int errorCodeIn27Numbering(int code)
{
    if (code >= 200 && code <= 299)
        return SOAP_EOF; // a success status whose reply carried nothing to read
    if (code >= 100 || code <= SOAP_OK)
        return code; // HTTP statuses, SOAP_OK, SOAP_EOF
    switch (code) {
    case SOAP_NO_DATA:
        return SOAP_EOF; // the scanner sent nothing
    case SOAP_EOM:
    case SOAP_MOE:
        return 15;
    case SOAP_HDR:
    case SOAP_HTTP_ERROR:
        return 22;
    case SOAP_NULL:
        return 16;
    case SOAP_DUPLICATE_ID:
        return 17;
    case SOAP_MISSING_ID:
        return 18;
    case SOAP_HREF:
        return 19;
    case SOAP_UDP_ERROR:
        return 20;
    case SOAP_TCP_ERROR:
        return 21;
    case SOAP_SSL_ERROR:
        return 23;
    case SOAP_ZLIB_ERROR:
        return 24;
    case SOAP_DIME_ERROR:
        return 25;
    case SOAP_DIME_HREF:
        return 26;
    case SOAP_DIME_MISMATCH:
        return 27;
    case SOAP_DIME_END:
        return 28;
    case SOAP_MIME_ERROR:
        return 29;
    case SOAP_MIME_HREF:
        return 30;
    case SOAP_MIME_END:
        return 31;
    case SOAP_VERSIONMISMATCH:
        return 32;
    default:
        break;
    }
    if (code <= SOAP_NO_METHOD)
        return code; // 1 to 13 are numbered alike
    if (code >= SOAP_REQUIRED && code <= SOAP_END_TAG && code != SOAP_FD_EXCEEDED && code != SOAP_NTLM_ERROR)
        return SOAP_SYNTAX_ERROR; // content the reader refused: cut, too deep, bad UTF-8
    return SOAP_FAULT;
}

} // namespace gsoap_runtime

// The runtime's default table (the runtime library refers to it by name).
struct Namespace namespaces[] = {
    { "SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr },
    { "SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr },
    { "xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr },
    { "xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

// Writes "SOAP-ENV:Header" holding what the header object writes, when a
// request has one.
SOAP_FMAC3 int SOAP_FMAC4 soap_putheader(struct soap* soap)
{
    const auto* record = reinterpret_cast<const gsoap_runtime::HeaderRecord*>(soap->header);
    if (!record)
        return SOAP_OK;
    soap->part = SOAP_IN_HEADER;
    if (soap_element_begin_out(soap, "SOAP-ENV:Header", 0, nullptr) == SOAP_OK) {
        if (record->header && record->header->implementsEncodeWithSOAPCoder())
            record->header->encodeWithSOAPCoder(*record->coder);
        if (soap_element_end_out(soap, "SOAP-ENV:Header") != SOAP_OK)
            return SOAP_OK;
    }
    soap->part = SOAP_END_HEADER;
    return SOAP_OK;
}

// Skips an element no one asked for. Unlike the generated one, a
// must-understand element is offered to the ignore hook (which tolerates
// "jobId") before anything else, and id attributes are disregarded (no
// typed multi-reference element is looked up).
SOAP_FMAC3 int SOAP_FMAC4 soap_ignore_element(struct soap* soap)
{
    if (soap_peek_element(soap))
        return soap->error;
    if (soap->mustUnderstand && !soap->other) {
        soap->error = SOAP_MUSTUNDERSTAND;
        if (!soap->fignore)
            return soap->error;
        if (int answer = soap->fignore(soap, soap->tag))
            return soap->error = answer;
        soap->error = SOAP_OK;
    }
    if (!soap_match_tag(soap, soap->tag, "SOAP-ENV:"))
        return soap->error = SOAP_TAG_MISMATCH;
    soap->peeked = 0;
    if (soap->fignore) {
        if (int answer = soap->fignore(soap, soap->tag))
            return soap->error = answer;
    }
    soap->error = SOAP_OK;
    if (soap->body && soap_ignore(soap))
        return soap->error;
    return soap->error = SOAP_OK;
}
