#pragma once
// The resource hub: a short list pointing to the maker's other offerings.
// An app row opens the app when it can be opened and otherwise offers it
// on the store sheet; the portal row opens the portal's web site.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tour/MPMoreResourcesAppItem.h"
#include "app/tour/MPStoreProductViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewController.h"

class MPResourceHubTableViewController;

// One row: its title and icon, the app it offers (none for a plain row) and
// what selecting it does.
class MPMoreResource {
public:
    MPMoreResource(std::string title, std::optional<std::string> imageName);
    explicit MPMoreResource(std::shared_ptr<MPMoreResourcesAppItem> appItem);

    std::string title;
    std::optional<std::string> icon;
    std::shared_ptr<MPMoreResourcesAppItem> appItem;
    std::weak_ptr<MPResourceHubTableViewController> target;
    void (MPResourceHubTableViewController::*action)(const MPMoreResource&) { nullptr };
};

class MPResourceHubTableViewCell : public platform::TableViewCell {
    PLATFORM_CLASS(MPResourceHubTableViewCell, platform::TableViewCell)
public:
    using TableViewCell::TableViewCell;
    void layoutSubviews() override;
};

class MPResourceHubTableViewController : public platform::TableViewController,
                                         public MPStoreProductViewControllerDelegate,
                                         public platform::AlertViewDelegate {
    PLATFORM_CLASS(MPResourceHubTableViewController, platform::TableViewController)

public:
    static constexpr const char* kPortalAddress = "https://portal.example.com/";

    MPResourceHubTableViewController();

    const std::vector<std::vector<std::shared_ptr<MPMoreResource>>>& resources();
    const std::vector<std::string>& sectionFooters();
    const std::shared_ptr<MPStoreProductViewController>& storeController();
    const std::shared_ptr<MPStoreProductViewController>& currentStoreController() const { return m_storeController; }
    // The alert of a store page that did not load, while it shows.
    const std::shared_ptr<platform::AlertView>& failureAlert() const { return m_alert; }

    [[nodiscard]] std::shared_ptr<MPMoreResource> resourceWithAppItem(std::shared_ptr<MPMoreResourcesAppItem> item);
    [[nodiscard]] std::shared_ptr<MPMoreResource> newConnectResource();
    void onMoreResources(const MPMoreResource& row);
    void onConnect(const MPMoreResource& row);
    void openItem(const MPMoreResourcesAppItem& item);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView&, const platform::IndexPath&) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 46; }
    double heightForFooter(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForFooter(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    void productViewControllerDidFinish(MPStoreProductViewController& sheet) override;
    void didDismissWithButtonIndex(platform::AlertView&, int index) override;

private:
    void dropStoreController();

    std::optional<std::vector<std::vector<std::shared_ptr<MPMoreResource>>>> m_resources;
    std::optional<std::vector<std::string>> m_sectionFooters;
    std::shared_ptr<MPStoreProductViewController> m_storeController;
    std::shared_ptr<platform::AlertView> m_alert;
};
