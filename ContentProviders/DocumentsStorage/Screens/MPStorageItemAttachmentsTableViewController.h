#pragma once
// The table inside the attachments list: one 54-point document row per
// visible attachment of a container item (thumbnail, name, size and date),
// styled as the document lists' rows; a tapped row goes to the selection
// block. Lives on the main thread.

#include <functional>
#include <memory>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "platform/ui/TableViewController.h"

class MPStorageItemAttachmentsTableViewController : public platform::TableViewController {
    PLATFORM_CLASS(MPStorageItemAttachmentsTableViewController, platform::TableViewController)
public:
    using SelectionBlock = std::function<void(const MPStorageItemRef&)>;
    static constexpr const char* kCellIdentifier = "AttachmentCellID";
    static constexpr double kRowHeight = 54;

    // None without a container.
    [[nodiscard]] static std::shared_ptr<MPStorageItemAttachmentsTableViewController> initWithAttachmentsContainer(MPStorageItemRef container,
        SelectionBlock selection);
    MPStorageItemAttachmentsTableViewController(MPStorageItemRef container, SelectionBlock selection);

    [[nodiscard]] const MPStorageItemRef& attachmentsContainer() const { return m_container; }
    // Row height times the number of rows.
    [[nodiscard]] double contentHeight();
    [[nodiscard]] bool isBounces();
    void setBounces(bool bounces);

    void viewDidLoad() override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return kRowHeight; }
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

private:
    [[nodiscard]] MPStorageItems attachments() const;

    MPStorageItemRef m_container;
    SelectionBlock m_selection;
};
