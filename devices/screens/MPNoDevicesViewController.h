#pragma once
// The panel the home screen's device area shows when there is no printer to
// describe: whether none was found or the current one is not available,
// what to check, a search button usable 2.5 seconds after each appearance,
// a link to more information, and a request to turn Wi-Fi on when the
// device is not on Wi-Fi. It follows the local Wi-Fi reachability by
// itself. The layout the design keeps in the interface file
// "NoDevicesViewController" is built here in code. Lives on the main
// thread.

#include <functional>
#include <memory>

#include "core/network/MPReachability.h"
#include "devices/MPDevicesManager.h"
#include "devices/screens/MPBriefInfoController.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "ui/MPLinkLabel.h"

class MPNoDevicesViewController : public platform::ViewController,
                                  public MPReachabilityDelegate,
                                  public IMPLinkLabelDelegate,
                                  public MPBriefInfoController {
    PLATFORM_CLASS(MPNoDevicesViewController, platform::ViewController)
public:
    inline static constexpr double kSearchDelay = 2.5;
    // The address of the program's information page.
    inline static constexpr const char* kInformationPageURL = "https://www.example.com/steward/printers";

    // Reads the current device of `manager` (the default devices manager when null).
    static std::shared_ptr<MPNoDevicesViewController> create(std::shared_ptr<MPDevicesManager> manager = nullptr);
    MPNoDevicesViewController();
    ~MPNoDevicesViewController() override;

    const std::shared_ptr<platform::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<platform::Label>& messageLabel() const { return m_messageLabel; }
    const std::shared_ptr<platform::Button>& searchButton() const { return m_searchButton; }
    const std::shared_ptr<platform::Label>& searchLabel() const { return m_searchLabel; }
    const std::shared_ptr<MPLinkLabel>& linkLabel() const { return m_linkLabel; }
    const std::shared_ptr<platform::Timer>& searchTimer() const { return m_searchTimer; }
    // What the search button starts: the containing screen's printer search.
    void setSearchAction(std::function<void()> action) { m_searchAction = std::move(action); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void setupLinkLabel();
    void didFinishToAutoSearch();
    void update();
    // The search caption's colour follows the button's state.
    void searchButtonStateDidChange();

    void updateWithDevice(const std::shared_ptr<MPDevice>& device) override { update(); }
    void reachabilityDidChange(MPReachability& reachability) override { update(); }
    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;

private:
    std::shared_ptr<MPDevicesManager> m_manager;
    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<platform::Label> m_messageLabel;
    std::shared_ptr<platform::Button> m_searchButton;
    std::shared_ptr<platform::Label> m_searchLabel;
    std::shared_ptr<MPLinkLabel> m_linkLabel;
    std::shared_ptr<platform::Timer> m_searchTimer;
    std::function<void()> m_searchAction;
};
