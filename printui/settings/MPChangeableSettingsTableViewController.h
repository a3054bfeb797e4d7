#pragma once
// The base of every settings table: a table that reports changed settings
// to its delegate, styles itself with the print settings' theme builder,
// knows its size inside a popover and the orientations it allows.
// Main thread only.

#include <memory>

#include "platform/ui/TableViewController.h"
#include "printui/settings/MPSettingsChangeNotifier.h"
#include "app/shell/MPUIScreenBuilder.h"

class MPChangeableSettingsTableViewController : public platform::TableViewController, public MPSettingsChangeNotifier {
    PLATFORM_CLASS(MPChangeableSettingsTableViewController, platform::TableViewController)
public:
    explicit MPChangeableSettingsTableViewController(platform::TableViewStyle style = platform::TableViewStyle::Grouped);

    // The print settings' theme builder, made on first use and kept.
    [[nodiscard]] std::shared_ptr<MPUIScreenBuilder> interfaceBuilder();

    // The size this table asks of a popover: 320 by 280 at the root of its
    // navigation stack, else what the root asks (so a pushed picker does
    // not resize the popover).
    [[nodiscard]] virtual platform::Size preferredPopoverContentSize();

    // Installs the themed back button first.
    void viewWillAppear(bool animated) override;
    // Both landscape orientations on a tablet; portrait elsewhere.
    unsigned supportedInterfaceOrientations() const override;
    // 10 points above the first section on a tablet, nothing elsewhere.
    double heightForHeader(platform::TableView& tableView, int section) override;

protected:
    [[nodiscard]] static bool isTablet();
    // This controller is the root of the navigation stack it is in.
    [[nodiscard]] bool isNavigationRoot() const;

private:
    std::shared_ptr<MPUIScreenBuilder> m_interfaceBuilder;
};
