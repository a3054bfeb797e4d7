#pragma once
// The sharing list titled "cSendTo": one row per way of sending the items
// that is possible now (e-mail, each cloud storage that can take them, the
// photo album, saving into the documents storage), in the order of the
// tasks the owner supports. Choosing a row, or Cancel on the phone, tells
// the owner the task. Every row is judged by the last item. Lives on the
// main thread.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/TableViewController.h"

class MPSharingTableViewController;

// Task numbers.
inline constexpr unsigned kMPSharingTaskEmail = 1;
inline constexpr unsigned kMPSharingTaskCopyToPhotoAlbum = 4;
inline constexpr unsigned kMPSharingTaskUploadToCloudStorage = 5;
inline constexpr unsigned kMPSharingTaskCancelled = 6;
inline constexpr unsigned kMPSharingTaskSaveAsDocument = 7;

// The information of a cloud storage row ("MPCloudStorageKey").
struct MPSharingAdditionalInfo {
    std::shared_ptr<MPCloudStorage> cloudStorage;
};

class IMPSharingTableViewControllerDataSource {
public:
    virtual ~IMPSharingTableViewControllerDataSource() = default;
    // Task numbers in display order.
    virtual std::vector<unsigned> supportedTasks() = 0;
};

class IMPSharingTableViewControllerDelegate {
public:
    virtual ~IMPSharingTableViewControllerDelegate() = default;
    virtual void sharingTableViewControllerDidFinishWithTask(MPSharingTableViewController& list, unsigned task,
        const std::optional<MPSharingAdditionalInfo>& additionalInfo) { }
};

class MPSharingTableViewController : public platform::TableViewController {
    PLATFORM_CLASS(MPSharingTableViewController, platform::TableViewController)
public:
    // One row: "MPHolderTitleKey", "MPHolderTaskKey", "MPHolderInfoKey".
    struct Row {
        std::string title;
        unsigned task { 0 };
        std::optional<MPSharingAdditionalInfo> info;
    };
    struct IconNames {
        std::string normal;
        std::string highlighted;
    };

    // Grouped on the phone, plain on the tablet.
    explicit MPSharingTableViewController(MPStorageItems items);

    [[nodiscard]] const MPStorageItems& sharingItems() const { return m_items; }
    [[nodiscard]] std::shared_ptr<IMPSharingTableViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPSharingTableViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] std::shared_ptr<IMPSharingTableViewControllerDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<IMPSharingTableViewControllerDataSource> source) { m_dataSource = std::move(source); }

    // Built once, the first time they are needed.
    [[nodiscard]] const std::vector<Row>& sharingCells();
    [[nodiscard]] static const std::map<std::string, IconNames>& actionIconNames();
    // The registered cloud storages that can take the last item.
    [[nodiscard]] std::vector<std::shared_ptr<MPCloudStorage>> availableStorages() const;
    [[nodiscard]] std::shared_ptr<platform::BarButtonItem> cancelButton();
    void cancelButtonDidTapped();

    // Sets the preferred content size: 236 wide, 44 per row, at most nine
    // rows' worth (the list scrolls beyond).
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 44; }
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

private:
    MPStorageItems m_items;
    std::weak_ptr<IMPSharingTableViewControllerDelegate> m_delegate;
    std::weak_ptr<IMPSharingTableViewControllerDataSource> m_dataSource;
    std::optional<std::vector<Row>> m_rows;
    std::shared_ptr<platform::BarButtonItem> m_cancelButton;
};
