#pragma once
// An editable network value (SSID, pass phrase, service name) paired with
// the capability that limits it. A value that the capability refuses is
// never held: the initialiser gives nothing and the setter keeps the old
// value.
// Lives on the thread of the screen that edits it.

#include <memory>
#include <optional>
#include <string>

#include "tova/resources/IMPCapability.h"

class MPStringValue : public IMPStringValue {
public:
    // Nothing when the value is not valid for the capability.
    static std::shared_ptr<MPStringValue> initWithValue(std::optional<std::string> value,
        std::shared_ptr<IMPStringCapability> capability);

    bool isValid() const override { return isValidValue(m_value); }
    // Any value without a capability; else the capability's answer.
    bool isValidValue(const std::optional<std::string>& value) const;
    std::shared_ptr<IMPStringCapability> capability() const override { return m_capability; }
    const std::optional<std::string>& value() const override { return m_value; }
    // Ignored when the value is not valid.
    void setValue(const std::optional<std::string>& value) override;

private:
    MPStringValue(std::optional<std::string> value, std::shared_ptr<IMPStringCapability> capability)
        : m_value(std::move(value)), m_capability(std::move(capability))
    {
    }

    std::optional<std::string> m_value;
    std::shared_ptr<IMPStringCapability> m_capability;
};
