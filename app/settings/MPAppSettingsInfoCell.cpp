/*
 * A self-aligning info cell whose side inset, wider on a pad, is chosen once at construction and
 * handed to the base class.
 */
#include "app/settings/MPAppSettingsInfoCell.h"

#include "ui/MPCellTheme.h"

PLATFORM_DEFINE_CLASS(MPAppSettingsInfoCell);

namespace app_settings_info_cell_detail {

double sideInset()
{
    return MPCellTheme::isPad() ? 20.0 : 15.0;
}

} // namespace app_settings_info_cell_detail

MPAppSettingsInfoCell::MPAppSettingsInfoCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : MPSelfAligningInfoCell(style, std::move(reuseIdentifier), app_settings_info_cell_detail::sideInset())
{
}
