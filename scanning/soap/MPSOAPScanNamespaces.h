#pragma once
// The namespace table of the WS-Scan service (SOAP 1.2 envelope and
// encoding, xsi, xsd, "wscn" and "wsdl"), built once and shared; the
// transport puts its four fixed entries in front, so requests are framed
// as SOAP 1.1 and declare both envelope namespaces. Thread-safe.

#include <vector>

#include "scanning/soap/MPSOAPMessage.h"

// The scan service's own namespace URIs. The scanners' real host is not
// given; these stand for it.
inline constexpr const char* kMPSOAPScanWSCNNamespace = "http://wsscan.example.com/wscn.xsd";
inline constexpr const char* kMPSOAPScanWSDLNamespace = "http://wsscan.example.com/wsdl.xsd";

const std::vector<MPSOAPNamespace>& MPSOAPScanServiceNamespaces();
