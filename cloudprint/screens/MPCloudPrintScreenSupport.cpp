#include "cloudprint/screens/MPCloudPrintScreenSupport.h"

#include "core/system/UIDevice+MPExtension.h"
#include "devices/MPPrintInterface.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"

namespace cloudprint_screens {

std::string format(const std::string& pattern, const std::vector<std::string>& arguments)
{
    std::string text;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "%@") == 0) {
            if (next < arguments.size())
                text += arguments[next];
            ++next;
            ++i;
            continue;
        }
        text += pattern[i];
    }
    return text;
}

std::string localizedFormat(const std::string& key, const std::vector<std::string>& arguments)
{
    return format(platform::localized(key), arguments);
}

bool isPad()
{
    return UIDevice_MPExtension::iPadInterface();
}

std::string deviceModelName()
{
    return platform::Device::currentDevice()->localizedModel();
}

void unregisterAllCloudPrintServices()
{
    if (auto favorites = MPPrintInterface::cloudPrintFavorites())
        favorites->unregisterAllPrintServices();
}

} // namespace cloudprint_screens
