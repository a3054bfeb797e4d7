#pragma once
// The answers a printer alert accepts, as the data model names them
// ("pressOK", "acknowledgeConsumableState" ...), read from and written as
// the bare text of an "AlertDetailsUserAction" element.
// Values: made on any thread and not changed afterwards.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/xml/MPXMLCoding.h"
#include "tova/resources/MPUserAction.h"

enum MPTOVAUserActionType : int {
    MPTOVAUserActionTypeNone = 0,
    MPTOVAUserActionTypeAcknowledge = 1, // "acknowledgeConsumableState"
    MPTOVAUserActionTypeCancel = 2, // "pressCancel"
    MPTOVAUserActionTypeNo = 3, // "pressNo"
    MPTOVAUserActionTypeOK = 4, // "pressOK"
    MPTOVAUserActionTypeYes = 5, // "pressYes"
    MPTOVAUserActionTypePowerCycle = 6, // "powerCycle"
};

class MPTOVAUserAction final : public MPUserAction, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAUserAction, MPUserAction)
public:
    MPTOVAUserAction() = default;
    // Name and title from the table; nothing for type 0 or an unknown type.
    static std::shared_ptr<MPTOVAUserAction> initWithType(int type);

    // The element's text is the wire name; an unknown name gives no action.
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    // 0 for a name not in the table.
    static int typeForName(std::string_view name);
};
