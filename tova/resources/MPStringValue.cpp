/*
 * Checks a string against its capability both when the value object is made and whenever the
 * string is replaced.
 */
#include "tova/resources/MPStringValue.h"

std::shared_ptr<MPStringValue> MPStringValue::initWithValue(std::optional<std::string> value,
    std::shared_ptr<IMPStringCapability> capability)
{
    // std::make_shared cannot reach the private constructor, hence the plain new.
    std::shared_ptr<MPStringValue> made(new MPStringValue(std::move(value), std::move(capability)));
    return made->isValid() ? made : nullptr;
}

bool MPStringValue::isValidValue(const std::optional<std::string>& value) const
{
    return !m_capability || m_capability->isValidValue(value);
}

void MPStringValue::setValue(const std::optional<std::string>& value)
{
    if (isValidValue(value))
        m_value = value;
}
