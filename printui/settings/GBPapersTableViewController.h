#pragma once
// The paper picker of the print settings: the print info's paper options
// by name, the current one ticked. Choosing one sets it on the print info
// (which picks the option's most proper paper), re-validates every
// setting and tells the delegate ("paper-option").
// Main thread only.

#include <memory>

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "printui/GBPrinting.h"
#include "printui/settings/MPChangeableSettingsTableViewController.h"

class GBPapersTableViewController : public MPChangeableSettingsTableViewController {
    PLATFORM_CLASS(GBPapersTableViewController, MPChangeableSettingsTableViewController)
public:
    // initWithPrintInfo:style:configurationOptions:paperOptions:
    GBPapersTableViewController(const std::shared_ptr<GBPrintInfo>& printInfo, platform::TableViewStyle style,
        GBConfigurationOptions configurationOptions, GBPrintInfo::PaperOptions paperOptions);

    [[nodiscard]] std::shared_ptr<GBPrintInfo> printInfo() const { return m_printInfo.lock(); }
    [[nodiscard]] const GBPrintInfo::PaperOptions& availablePaperOptions() const { return m_availablePaperOptions; }
    [[nodiscard]] GBConfigurationOptions configurationOptions() const { return m_configurationOptions; }

    // The table's content size (plus the navigation bar); never smaller
    // than the settings table below it on the stack.
    [[nodiscard]] platform::Size preferredPopoverContentSize() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& tableView, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& tableView, const platform::IndexPath& path) override;

private:
    // The index of the print info's paper option in the list, if there.
    [[nodiscard]] std::optional<std::size_t> indexOfCurrentOption() const;

    std::weak_ptr<GBPrintInfo> m_printInfo;
    GBConfigurationOptions m_configurationOptions;
    GBPrintInfo::PaperOptions m_availablePaperOptions;
};
