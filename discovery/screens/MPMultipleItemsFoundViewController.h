#pragma once
// A page for several found items: an icon, a title, a message, an embedded
// list that a subclass supplies, and a button for an item that is not in
// the list. Landscape on a tablet, portrait on a phone.
// Lives on the main thread.

#include <memory>
#include <string>

#include "discovery/screens/MPConnectBaseViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewController.h"

class MPMultipleItemsFoundViewController : public MPConnectBaseViewController {
    PLATFORM_CLASS(MPMultipleItemsFoundViewController, MPConnectBaseViewController)
public:
    MPMultipleItemsFoundViewController() { setNibName("MultipleItemsFoundViewController"); }

    // The embedded list; a subclass supplies it.
    [[nodiscard]] virtual std::shared_ptr<platform::TableViewController> tableViewController() { return nullptr; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;
    // Does nothing here; the subclass acts.
    virtual void onItemNotListedButton() { }

    std::string titleLabelText() const { return titleLabel ? titleLabel->text() : std::string(); }
    void setTitleLabelText(const std::string& text);
    std::string messageLabelText() const { return messageLabel ? messageLabel->text() : std::string(); }
    void setMessageLabelText(const std::string& text);
    std::string buttonTitle() const;
    void setButtonTitle(const std::string& title);
    std::shared_ptr<platform::Image> icon() const { return imageView ? imageView->image() : nullptr; }
    // Changes nothing before the view is loaded.
    void setIcon(std::shared_ptr<platform::Image> image);

    // Outlets.
    std::shared_ptr<platform::ImageView> backgroundImageView;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> messageLabel;
    std::shared_ptr<platform::ImageView> imageView;
    std::shared_ptr<platform::Button> itemNotListedButton;
    std::shared_ptr<platform::View> placeholderView;
    std::shared_ptr<platform::ImageView> separatorImageView;
};
