#pragma once
// Records what a printer web page's screen tells its delegate, in order:
// "close", "open <address>", "back", "fail".

#include <string>
#include <vector>

#include "tools/ews/MPEwsContentOnlyViewController.h"

namespace tools_testing {

struct ChainListener : IMPEWSContentOnlyViewControllerDelegate {
    std::vector<std::string> events;
    void contentOnlyViewControllerWantsToClose(MPEwsContentOnlyViewController&) override { events.push_back("close"); }
    void contentOnlyViewControllerWantsOpenURL(MPEwsContentOnlyViewController&, const std::string& url) override { events.push_back("open " + url); }
    void contentOnlyViewControllerWillNavigateBack(MPEwsContentOnlyViewController&) override { events.push_back("back"); }
    void contentOnlyViewControllerDidFail(MPEwsContentOnlyViewController&) override { events.push_back("fail"); }
};

} // namespace tools_testing
