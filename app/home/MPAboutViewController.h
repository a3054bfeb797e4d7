#pragma once
// The about screen: the application's icon, name, version and copyright,
// and the link to the online privacy statement. The tablet layout keeps two
// groups of constraints that the phone layout drops; the tablet screen has
// a close button, the phone screen a back button. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"
#include "ui/MPLinkLabel.h"

// The address of the online privacy statement.
inline constexpr const char* kMPOnlinePrivacyStatementAddress = "https://www.example.com/privacy";

// The copyright with a line break before the maker's name ("VQ"), or at its
// end when the name does not occur.
[[nodiscard]] std::string MPAboutCopyrightText(const std::string& copyright);

class MPAboutViewController : public platform::ViewController, public IMPLinkLabelDelegate {
    PLATFORM_CLASS(MPAboutViewController, platform::ViewController)
public:
    MPAboutViewController() = default;
    ~MPAboutViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;

    // Made on first read.
    [[nodiscard]] const std::shared_ptr<MPLinkLabel>& linkButton();

    // Outlets of the interface file, built in code.
    std::shared_ptr<platform::ImageView> applicationImageView;
    std::shared_ptr<platform::Label> applicationNameLabel;
    std::shared_ptr<platform::Label> applicationVersionLabel;
    std::shared_ptr<platform::Label> copyrightLabel;
    std::shared_ptr<platform::View> privacyHolder;
    std::vector<platform::LayoutConstraintRef> ipadLayuotConstraints;
    std::vector<platform::LayoutConstraintRef> ipadApplicationImageViewConstraints;

private:
    std::shared_ptr<MPLinkLabel> m_linkButton;
};
