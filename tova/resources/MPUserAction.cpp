/*
 * Supplies the title's localised text and a one-line description, in which a missing name shows as
 * "(null)".
 */
#include "tova/resources/MPUserAction.h"

#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPUserAction);

std::string MPUserAction::localizedTitle() const
{
    return m_title ? platform::localized(*m_title) : std::string();
}

std::string MPUserAction::description() const
{
    return platform::Object::description() + " " + m_name.value_or("(null)") + " type " + std::to_string(m_type);
}
