#pragma once
// The application's message composer: the platform's, registered as a modal
// activity that cannot be interrupted from the moment it starts to appear
// until it starts to disappear, never rotating by itself.
// Main thread only.

#include <memory>

#include "platform/ui/MessageComposeViewController.h"
#include "ui/MPComposeModalActivity.h"

class MPMessageComposeViewController : public platform::MessageComposeViewController, public MPComposeModalActivity {
    PLATFORM_CLASS(MPMessageComposeViewController, platform::MessageComposeViewController)
public:
    [[nodiscard]] static std::shared_ptr<MPMessageComposeViewController> messageComposeController();

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override { return composerOrientations(); }
    bool shouldAutorotate() const override { return false; }
};
