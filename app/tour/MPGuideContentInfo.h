#pragma once
// One page record of the tour list: the page's controller, the titles of
// the action button and of the demo link while it is current, and where
// the action button leads. Main thread only.

#include <memory>
#include <string>

#include "app/tour/MPGuideContentViewController.h"
#include "platform/foundation/Value.h"

class MPGuideContentInfo {
public:
    // Reads "contentController", "actionButtonTitle", "linkButtonTitle"
    // (localisation keys; a missing key gives an empty text) and
    // "contentPath" (kept as it stands).
    [[nodiscard]] static std::shared_ptr<MPGuideContentInfo> createWithDictionary(const platform::Value& record);

    std::shared_ptr<MPGuideContentViewController> contentController;
    std::string actionButtonTitle;
    std::string linkButtonTitle;
    std::string contentPath;
};
