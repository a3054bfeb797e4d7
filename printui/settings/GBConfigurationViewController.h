#pragma once
// The print settings screen: a navigation stack whose root is the settings
// table of a print screen (the controller). On a phone it is a sheet with
// a Done button; on a tablet the content of a popover, 320 points wide and
// never taller than the main view allows. When the user is done it sends
// whether the settings changed since the screen opened.
// Main thread only.

#include <memory>

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "printui/GBPrinting.h"
#include "printui/settings/GBConfigurationTableViewController.h"
#include "ui/MPNavigationController.h"

class GBConfigurationViewController : public MPNavigationController, public MPSettingsChangeNotifierDelegate {
    PLATFORM_CLASS(GBConfigurationViewController, MPNavigationController)
public:
    // initWithController: the plain stack; the phone or tablet variant by
    // the device's idiom comes from configurationViewControllerForController.
    [[nodiscard]] static std::shared_ptr<GBConfigurationViewController> create(const std::shared_ptr<GBPrinting>& controller);
    [[nodiscard]] static std::shared_ptr<GBConfigurationViewController> configurationViewControllerForController(
        const std::shared_ptr<GBPrinting>& controller);
    GBConfigurationViewController() = default;
    ~GBConfigurationViewController() override;

    [[nodiscard]] std::shared_ptr<GBPrinting> controller() const { return m_controller.lock(); }
    // Acts only on a change: hands the print screen to the table, or drops
    // the table for none.
    void setController(const std::shared_ptr<GBPrinting>& controller);
    // Copied when set.
    [[nodiscard]] const std::shared_ptr<GBPrintInfo>& initialPrintInfo() const { return m_initialPrintInfo; }
    void setInitialPrintInfo(const std::shared_ptr<GBPrintInfo>& info);
    [[nodiscard]] const std::shared_ptr<GBConfigurationTableViewController>& configurationContentController() const { return m_content; }
    void setConfigurationContentController(std::shared_ptr<GBConfigurationTableViewController> content);

    // The page-range row follows the document's page count.
    void updateConfigurationSettings();
    // Sends whether the settings changed.
    virtual void finishConfiguration();

protected:
    // The table, the stack and the phone's bar style.
    void setUp(const std::shared_ptr<GBPrinting>& controller);

private:
    std::weak_ptr<GBPrinting> m_controller;
    std::shared_ptr<GBPrintInfo> m_initialPrintInfo;
    std::shared_ptr<GBConfigurationTableViewController> m_content;
};

class MPIPhoneConfigurationViewController : public GBConfigurationViewController {
    PLATFORM_CLASS(MPIPhoneConfigurationViewController, GBConfigurationViewController)
public:
    // With a Done button on the table's navigation item.
    [[nodiscard]] static std::shared_ptr<MPIPhoneConfigurationViewController> create(const std::shared_ptr<GBPrinting>& controller);
    // Then tells the print screen the settings closed and changed.
    void finishConfiguration() override;
};

class MPIPadConfigurationViewController : public GBConfigurationViewController {
    PLATFORM_CLASS(MPIPadConfigurationViewController, GBConfigurationViewController)
public:
    // A touch outside the popover dismisses it.
    [[nodiscard]] static std::shared_ptr<MPIPadConfigurationViewController> create(const std::shared_ptr<GBPrinting>& controller);

    // Every change reaches the print screen at once.
    void settingsChangeNotifierDidChangeSetting(MPSettingsChangeNotifier& notifier, const std::string& settingName,
        const platform::Value& from, const platform::Value& to) override;
    // 320 points wide; the height of the top screen, at most the maximum.
    [[nodiscard]] platform::Size popoverContentSize() const;
    // Keeps 320 points of width and the height within the maximum.
    void setPreferredContentSize(platform::Size size) override;
    // The main toolbar controller's view height less 80, less the bar of a
    // navigation stack holding this one.
    [[nodiscard]] double maxPreferredContentHeight() const;
};
