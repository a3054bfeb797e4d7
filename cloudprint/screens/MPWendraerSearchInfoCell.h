#pragma once
// The progress and message row of the e-mail printing settings section:
// a spinner with "Looking for the printer's email address…" while a search
// runs, a checkmark when it succeeded, and otherwise the message, whose web
// addresses become links that open outside the application. Its height
// follows what it shows, never below 24 points on a phone or 44 on a tablet.
// Lives on the main thread, like every view.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/URL.h"
#include "ui/MPActivityView.h"
#include "ui/MPLinkLabel.h"
#include "ui/MPSelfAligningInfoCell.h"

class MPWendraerSearchInfoCell : public MPSelfAligningInfoCell, public IMPLinkLabelDelegate {
    PLATFORM_CLASS(MPWendraerSearchInfoCell, MPSelfAligningInfoCell)
public:
    // Opens a link's address outside the application; by default the
    // application's URL opener.
    using URLOpener = std::function<void(const platform::URL&)>;

    explicit MPWendraerSearchInfoCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
        std::string reuseIdentifier = {});
    ~MPWendraerSearchInfoCell() override;

    const std::shared_ptr<MPActivityView>& activityView() const { return m_activityView; }
    // The info text label, as the link label it is.
    std::shared_ptr<MPLinkLabel> linkLabel() const;
    double minHeight() const;
    void setURLOpener(URLOpener opener) { m_opener = std::move(opener); }

    // Shows the spinner in place of the message (only restarts it when it shows).
    void startActivity();
    // Shows the message in place of the spinner; nothing when the spinner is hidden.
    void stopActivity();
    void showCompletedCheckmark();
    // The message, also the activity view's text.
    void showInfoMessage(const std::string& message);

    [[nodiscard]] double calculateHeigthForWidth(double width) override;
    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;
    // Becomes its link label's delegate once it is shared (in a table).
    void didMoveToSuperview() override;

private:
    std::shared_ptr<MPActivityView> m_activityView;
    URLOpener m_opener;
};
