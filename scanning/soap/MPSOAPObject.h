#pragma once
// The base of every WS-Scan message class: a platform object that codes
// itself through the SOAP coder and describes its set fields for
// diagnostics. Values; not thread-safe while they change.

#include <string>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "scanning/soap/MPSOAPCoding.h"

class MPSOAPObject : public platform::Object, public MPSOAPCoding {
    PLATFORM_CLASS(MPSOAPObject, platform::Object)
public:
    // Every set field under a key named after it; empty in the base.
    virtual platform::Value descriptionDictionary() const { return platform::Value::dictionary(); }
    std::string description() const override;
};
