// Input of soapcpp2: no service types, only the SOAP-ENV header and fault
// readers and writers that the gSOAP runtime expects from generated code.
