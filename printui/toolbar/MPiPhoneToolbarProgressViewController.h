#pragma once
// The job progress on a phone: small spinner, and a message queue. A
// message that needs another height asks the toolbar to change its height
// first and is shown when that is done; messages arriving meanwhile wait
// their turn.
// Lives on the main thread.

#include <deque>
#include <string>

#include "printui/toolbar/MPToolbarProgressViewController.h"

class MPiPhoneToolbarProgressViewController final : public MPToolbarProgressViewController {
    PLATFORM_CLASS(MPiPhoneToolbarProgressViewController, MPToolbarProgressViewController)
public:
    MPiPhoneToolbarProgressViewController() = default;

    [[nodiscard]] const platform::LayoutConstraintRef& messageLabelBottomConstraint() const { return m_messageLabelBottomConstraint; }
    [[nodiscard]] const std::deque<std::string>& statusMessageQueue() const { return m_statusMessageQueue; }

    void updateMessage(const std::string& message) override;
    void setActivityIndicatorViewHidden(bool hidden) override;

protected:
    void setupContents() override;

private:
    // The height the message needs minus the label's height now.
    [[nodiscard]] double heightChangeFor(const std::string& message) const;
    [[nodiscard]] bool canChangeHeight() const;
    void askForHeightChange(double change);
    void heightChangeDidFinish();

    std::deque<std::string> m_statusMessageQueue;
};
