#pragma once
// The application's mail composer: the platform's, registered as a modal
// activity that cannot be interrupted from the moment it starts to appear
// until it starts to disappear, never rotating by itself.
// Main thread only.

#include <memory>

#include "platform/ui/MailComposeViewController.h"
#include "ui/MPComposeModalActivity.h"

class MPMailComposeViewController : public platform::MailComposeViewController, public MPComposeModalActivity {
    PLATFORM_CLASS(MPMailComposeViewController, platform::MailComposeViewController)
public:
    [[nodiscard]] static std::shared_ptr<MPMailComposeViewController> mailComposeController();

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override { return composerOrientations(); }
    bool shouldAutorotate() const override { return false; }
};
