#pragma once
// The status view that the printer connection screen shows while it has no
// printer to list: on Wi-Fi it says the search runs (spinner, what to
// check, a link to more information); without Wi-Fi it says no search is
// possible and asks to turn Wi-Fi on. Its texts follow the local Wi-Fi
// reachability by themselves. Main thread only.

#include <memory>

#include "core/network/MPReachability.h"
#include "devices/screens/MPPrinterConnectionViewController.h"
#include "discovery/screens/MPSearchForPrinterController.h"

// The program's information page, opened by the detail link.
inline constexpr const char* kMPPrinterSearchInformationURL = "https://www.example.com/steward/printer-search";

class MPDeviceSearchProblemController : public MPReachabilityDelegate,
                                        public IMPDeviceSearchProblemController,
                                        public std::enable_shared_from_this<MPDeviceSearchProblemController> {
public:
    // new: registers with the local Wi-Fi reachability tracker.
    [[nodiscard]] static std::shared_ptr<MPDeviceSearchProblemController> create();
    ~MPDeviceSearchProblemController() override;

    // Made on first use, and brought up to date then.
    const std::shared_ptr<MPSearchForPrinterController>& searchViewController();
    void update() override;
    // The printer connection screen's use: the search view over its list.
    void showInView(platform::View& container, platform::Rect frame) override;
    void dismissSearchView() override;
    void reachabilityDidChange(MPReachability& reachability) override;

private:
    MPDeviceSearchProblemController() = default;
    std::shared_ptr<MPReachability> m_reachability;
    std::shared_ptr<MPSearchForPrinterController> m_searchViewController;
};
