# The foundation and core sources that the libFuzzer projects (core/fuzz,
# scanning/fuzz) compile into their own static libraries with the fuzzer's
# flags. `root` is the top of the checkout.
set(steward_fuzz_core_sources
  ${root}/platform/foundation/ClassObject.cpp
  ${root}/platform/foundation/Date.cpp
  ${root}/platform/foundation/Digest.cpp
  ${root}/platform/foundation/UUID.cpp
  ${root}/platform/foundation/Error.cpp
  ${root}/platform/foundation/Object.cpp
  ${root}/platform/foundation/Value.cpp
  ${root}/platform/foundation/URL.cpp
  ${root}/platform/foundation/FileManager.cpp
  ${root}/platform/foundation/FoundationErrors.cpp
  ${root}/core/values/GBRegexPattern.cpp
  ${root}/core/xml/GBXMLEscaping.cpp
  ${root}/core/xml/GBXMLNode.cpp
  ${root}/core/xml/GBXMLNodeDocument.cpp
  ${root}/core/xml/GBXMLNodeElement.cpp
  ${root}/core/values/MPDateFormat.cpp
  ${root}/core/xml/MPXMLCoder.cpp
  ${root}/core/xml/MPXMLCoding.cpp
  ${root}/core/values/NSData+MPExtension.cpp
  ${root}/core/values/NSString+MPExtension.cpp
  ${root}/core/http/NSURL+MPExtension.cpp
)
