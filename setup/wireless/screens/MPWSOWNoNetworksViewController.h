#pragma once
// What the network list shows in place of its header when the printer sees
// no network: a message that fills the list area. Main thread only.

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPWSOWNoNetworksViewController : public platform::ViewController {
    PLATFORM_CLASS(MPWSOWNoNetworksViewController, platform::ViewController)
public:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    std::shared_ptr<platform::Label> messageLabel;
    std::shared_ptr<platform::View> containerView;
};
