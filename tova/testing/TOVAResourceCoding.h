#pragma once
// Decoding and encoding resource classes in tests, the way the request
// processor does: the answer body decoded as the class's root object, a
// request body written under the class's root name.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "core/xml/MPXMLCoder.h"
#include "platform/foundation/FileManager.h"
#include "tova/MPTOVATree.h"

namespace tovatest {

template <class T>
std::shared_ptr<T> decodeResource(const std::string& xml)
{
    auto coder = MPXMLCoder::initWithXMLData(platform::dataFromString(xml));
    return coder ? std::dynamic_pointer_cast<T>((*coder)->deserializeRootObjectOfClass(T::staticClass())) : nullptr;
}

// The request body of `object` under its root name; empty when it does not encode.
template <class T>
std::string encodeResource(const T& object)
{
    auto root = object.name();
    if (!root)
        return {};
    auto body = MPXMLCoder().serializeRootObject(object, *root);
    return body ? platform::stringFromData(*body) : std::string();
}

// A document of the demo printer (resources/VirtualPrinter), by path.
inline std::string demoPrinterDocument(const std::string& path)
{
    const char* source = std::getenv("STEWARD_SOURCE_DIR");
    auto data = platform::FileManager::contentsOfFile(std::string(source ? source : ".") + "/resources/VirtualPrinter" + path);
    return data ? platform::stringFromData(*data) : std::string();
}

// The namespace URI of a schema path, as written.
inline std::string schema(const char* path)
{
    return std::string("http://schemas.steward.example") + path;
}

} // namespace tovatest
