/*
 * Supplies the prefix and URI table for the scan service's messages, handed out by reference to
 * one function-local static.
 */
#include "scanning/soap/MPSOAPScanNamespaces.h"

const std::vector<MPSOAPNamespace>& MPSOAPScanServiceNamespaces()
{
    // The third column is the pattern matched on input; its * lets xsi and xsd names of another
    // schema year match.
    static const std::vector<MPSOAPNamespace> table {
        { "SOAP-ENV", "http://www.w3.org/2003/05/soap-envelope", "http://www.w3.org/2003/05/soap-envelope" },
        { "SOAP-ENC", "http://www.w3.org/2003/05/soap-encoding", "http://www.w3.org/2003/05/soap-encoding" },
        { "xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance" },
        { "xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema" },
        { "wscn", kMPSOAPScanWSCNNamespace, kMPSOAPScanWSCNNamespace },
        { "wsdl", kMPSOAPScanWSDLNamespace, kMPSOAPScanWSDLNamespace },
    };
    return table;
}
