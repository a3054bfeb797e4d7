#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/TRUXEngineSettings.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNSettings.h"
#include "platform/foundation/Bundle.h"

#include <mutex>

void TRUXInstallEngineSettings()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        // The bundle is asked on every read, so the engine sees the Info.plist
        // of the moment (tests swap the resources folder).
        trux::BNSetInfoDictionaryLookup([](const std::string& key) -> std::optional<std::string> {
            const platform::Value value = platform::Bundle::mainBundle()->objectForInfoDictionaryKey(key);
            if (const std::string* text = value.asString())
                return *text;
            return std::nullopt;
        });
    });
}

namespace trux_engine_settings_detail {

// The engine may be made by any library that prints photos: the lookup is
// in place from load on.
const bool kInstalledAtLoad = (TRUXInstallEngineSettings(), true);

} // namespace trux_engine_settings_detail
