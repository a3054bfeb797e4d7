/*
 * Converts a user action between its type number and its wire name through one table, kActions,
 * which also supplies the title. Building from a type searches the table by number and decoding
 * searches it by text; both fill the same members, and encoding writes back only the name.
 */
#include "tova/resources/MPTOVAUserAction.h"

#include "core/xml/MPXMLCoder.h"

PLATFORM_DEFINE_CLASS(MPTOVAUserAction);

namespace tova_user_action_detail {

struct ActionRow {
    int type;
    std::string_view name;
    std::string_view title; // empty: none
};

// Both lookups take the first matching row, so a new action needs its own row with a unique type
// and name.
constexpr ActionRow kActions[] = {
    { MPTOVAUserActionTypeAcknowledge, "acknowledgeConsumableState", "cDismiss" },
    { MPTOVAUserActionTypeCancel, "pressCancel", "cCancelPrint" },
    { MPTOVAUserActionTypeNo, "pressNo", "cNo" },
    { MPTOVAUserActionTypeOK, "pressOK", "cOk" },
    { MPTOVAUserActionTypeYes, "pressYes", "cYes" },
    { MPTOVAUserActionTypePowerCycle, "powerCycle", "" },
};

const ActionRow* rowForType(int type)
{
    for (const auto& row : kActions)
        if (row.type == type)
            return &row;
    return nullptr;
}

} // namespace tova_user_action_detail

int MPTOVAUserAction::typeForName(std::string_view name)
{
    for (const auto& row : tova_user_action_detail::kActions)
        if (row.name == name)
            return row.type;
    return MPTOVAUserActionTypeNone;
}

std::shared_ptr<MPTOVAUserAction> MPTOVAUserAction::initWithType(int type)
{
    const auto* row = tova_user_action_detail::rowForType(type);
    if (!row)
        return nullptr;
    auto action = std::make_shared<MPTOVAUserAction>();
    action->m_type = type;
    action->m_name = std::string(row->name);
    // Only "powerCycle" has no title; for it m_title stays as constructed.
    if (!row->title.empty())
        action->m_title = std::string(row->title);
    return action;
}

bool MPTOVAUserAction::initWithXMLCoder(MPXMLCoder& coder)
{
    std::string name = coder.text();
    // The type is stored before the check, so an unknown name leaves m_type at 0 with name and
    // title untouched.
    m_type = typeForName(name);
    if (m_type == MPTOVAUserActionTypeNone)
        return false;
    m_name = name;
    if (const auto* row = tova_user_action_detail::rowForType(m_type); row && !row->title.empty())
        m_title = std::string(row->title);
    return true;
}

void MPTOVAUserAction::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeString(m_name);
}
