#pragma once
// What a printer setting may hold, as the printer states it in its
// capability resources, and a value checked against such a statement.
// Capabilities are values, safe to read from any thread; a value object
// lives on the thread of the screen that edits it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

enum MPCapabilityAccess : int {
    MPCapabilityAccessUnknown = 0,
    MPCapabilityAccessReadWrite = 1,
    MPCapabilityAccessWriteOnly = 2,
};

enum MPCapabilityType : int {
    MPCapabilityTypeUnknown = 0,
    MPCapabilityTypeString = 1,
    MPCapabilityTypeHexBinary = 2,
};

class IMPCapability {
public:
    virtual ~IMPCapability() = default;
    // Values that are not strings are passed as nothing.
    virtual bool isValidValue(const std::optional<std::string>& value) const = 0;
    virtual MPCapabilityAccess access() const = 0;
    virtual MPCapabilityType type() const = 0;
};

class IMPStringCapability : public virtual IMPCapability {
public:
    // The most characters a value may have (bytes for hexadecimal text).
    virtual std::uint32_t length() const = 0;
};

class IMPValue {
public:
    virtual ~IMPValue() = default;
    virtual bool isValid() const = 0;
};

class IMPStringValue : public IMPValue {
public:
    virtual std::shared_ptr<IMPStringCapability> capability() const = 0;
    virtual const std::optional<std::string>& value() const = 0;
    virtual void setValue(const std::optional<std::string>& value) = 0;
};
