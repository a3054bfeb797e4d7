/*
 * Turns one page record into the page's controller, its localised button titles and its unchanged
 * path.
 */
#include "app/tour/MPGuideContentInfo.h"

#include "platform/foundation/Bundle.h"

std::shared_ptr<MPGuideContentInfo> MPGuideContentInfo::createWithDictionary(const platform::Value& record)
{
    auto info = std::make_shared<MPGuideContentInfo>();
    // A null record still gives an entry, but one whose contentController is null, so users of the
    // list must check it.
    if (record.isNull())
        return info;
    info->contentController = MPGuideContentViewController::createWithDictionary(record["contentController"]);
    // A value that is not a string counts as missing.
    const auto text = [&record](std::string_view key) {
        const std::string* name = record[key].asString();
        return name ? platform::localized(*name) : std::string();
    };
    info->linkButtonTitle = text("linkButtonTitle");
    info->actionButtonTitle = text("actionButtonTitle");
    info->contentPath = record["contentPath"].stringValue();
    return info;
}
