#pragma once
// The tablet's supplies screen: the printer's name, the strip of gauges
// (scrolling sideways when wider than the screen), the three-row cartridge
// table and the purchase panel under it; the whole scrolls when the screen
// is too short. Built anew at every arrival of the list.
// Main thread only.

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "supplies/consumables/MPSuppliesInfoViewController.h"

class MPSuppliesInfoInkViewController;
class MPiPadSupplyTableViewController;

class MPiPadSuppliesInfoViewController : public MPSuppliesInfoViewController {
    PLATFORM_CLASS(MPiPadSuppliesInfoViewController, MPSuppliesInfoViewController)
public:
    MPiPadSuppliesInfoViewController() = default;

    const std::shared_ptr<MPSuppliesInfoInkViewController>& suppliesInfoInkViewController() const { return m_ink; }
    const std::shared_ptr<MPiPadSupplyTableViewController>& supplyTableViewController() const { return m_table; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void onDidRetrieveSuppliesInfo() override;
    unsigned supportedInterfaceOrientations() const override;

    void setupNavigation();
    void supplyAction();
    void removeViewsFromHolders();

    // Outlets.
    std::shared_ptr<platform::ScrollView> contentScrollView;
    std::shared_ptr<platform::Label> deviceNameLabel;
    std::shared_ptr<platform::ScrollView> suppliesLevelInkHolder;
    std::shared_ptr<platform::View> supplyTableViewHolder;

private:
    std::shared_ptr<MPSuppliesInfoInkViewController> m_ink;
    std::shared_ptr<MPiPadSupplyTableViewController> m_table;
};
