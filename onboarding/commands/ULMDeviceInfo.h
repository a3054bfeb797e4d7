#pragma once
// The printer's facts as the client sends them to the service: 26 facts
// (texts, numbers, lists) of which only the product number is required.
// ULMDeviceInfo is a value once filled; used on the set-up's thread.

#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class IULMDeviceInfo {
public:
    virtual ~IULMDeviceInfo() = default;
    // The fact under one of ULMDeviceInfo::keys(), or null.
    virtual platform::Value factForKey(const std::string& key) const = 0;
};

class ULMDeviceInfo : public platform::Object, public IULMDeviceInfo {
    PLATFORM_CLASS(ULMDeviceInfo, platform::Object)
public:
    ULMDeviceInfo() = default;

    // The 26 fact keys, in order.
    static const std::vector<std::string>& keys();
    static const std::vector<std::string>& requiredKeys();

    platform::Value factForKey(const std::string& key) const override;
    // Null removes the fact. Only keys() are kept.
    void setFact(const std::string& key, platform::Value value);
    void copyFactsFrom(const IULMDeviceInfo& source);

    std::string modelName() const { return factForKey("modelName").stringValue(); }
    std::string serialNumber() const { return factForKey("serialNumber").stringValue(); }
    std::string productNumber() const { return factForKey("productNumber").stringValue(); }

    // Every required fact present (an empty text counts).
    bool hasAllRequiredAttributes() const;
    // The facts present, by key, with their types: the "device" object of
    // the installation request.
    platform::Value representation() const;

private:
    platform::Value m_facts { platform::Value::dictionary() };
};
