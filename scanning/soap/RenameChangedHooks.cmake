# The transport defines its own header writer and element skipper
# (MPGSOAPRuntimeHooks.cpp); the generated ones are kept under other names.
file(READ ${FILE} text)
foreach(hook soap_putheader soap_ignore_element)
  string(REPLACE "SOAP_FMAC4 ${hook}(struct soap *soap)\n{" "SOAP_FMAC4 ${hook}_generated(struct soap *soap)\n{" text "${text}")
endforeach()
file(WRITE ${FILE} "${text}")
