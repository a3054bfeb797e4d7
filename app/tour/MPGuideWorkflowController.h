#pragma once
// Where a tour page leads, and the congratulation after the first print
// started from the tour: opening a page's content path remembers (in user
// defaults, across launches) that printing was started from the tour on a
// real printer; every later successful print then replaces the print
// screen with the congratulation screen until the user leaves it.
// Main thread only.

#include <memory>

#include "app/tour/MPGuideContentInfo.h"
#include "app/tour/MPGuidzAdadeCompletedController.h"
#include "platform/foundation/URL.h"
#include "platform/ui/ViewController.h"

inline constexpr const char* kMPPrintWorkflowActivatedFromTourKey = "PrintWorkflowActivatedFromTour";

class MPGuideWorkflowController : public IMPGuidzAdadeCompletedControllerDelegate,
                                  public std::enable_shared_from_this<MPGuideWorkflowController> {
public:
    [[nodiscard]] static std::shared_ptr<MPGuideWorkflowController> sharedController();
    // Reads the stored flag.
    MPGuideWorkflowController();

    bool printWorkflowActivatedFromTour() const { return m_printWorkflowActivatedFromTour; }
    const std::shared_ptr<MPGuidzAdadeCompletedController>& printCompletedViewController();

    void activateWorkflowForGuideContentInfo(const MPGuideContentInfo& info);
    void registerActivatedWorkflowWithContentURL(const platform::URL& url);
    // Told by the printing task when its last job completed; `printViewController`
    // is the task's print screen.
    void completingWorkflowIfNeeded(platform::ViewController& printViewController);
    void printCompletedControllerWantsToDismiss(MPGuidzAdadeCompletedController& controller) override;

    void saveState();
    void setupState();

private:
    bool m_printWorkflowActivatedFromTour { false };
    std::shared_ptr<MPGuidzAdadeCompletedController> m_printCompletedViewController;
};
