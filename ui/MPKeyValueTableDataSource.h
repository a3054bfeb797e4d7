#pragma once
// A ready-made table data source of name and value rows: each row is
// described by a dictionary of the keys below, and the values come by key
// from a model object. Cells come from an optional cell queue manager.
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

inline constexpr const char* kMPCellNameKey = "MPCellNameKey";
inline constexpr const char* kMPCellValueContainerKey = "MPCellValueContainerKey";
inline constexpr const char* kMPCellDetailsControllerKey = "MPCellDetailsControllerKey";
inline constexpr const char* kMPCellActionKey = "MPCellActionKey";
inline constexpr const char* kMPCellStyleCustomKey = "MPCellStyleCustomKey";
inline constexpr const char* kMPCellHeightKey = "MPCellHeightKey";

// One row: every entry optional, as the row dictionary's keys are.
struct MPKeyValueRowDescriptor {
    std::optional<std::string> name;                            // "MPCellNameKey"
    std::optional<std::string> valueKey;                        // "MPCellValueContainerKey"
    std::shared_ptr<platform::ViewController> detailsController; // "MPCellDetailsControllerKey"
    bool hasAction { false };                                   // "MPCellActionKey"
    bool customStyle { false };                                 // "MPCellStyleCustomKey"
    std::optional<double> height;                               // "MPCellHeightKey", points
};

// The model whose values the rows show, read by key.
class MPKeyValueModel {
public:
    virtual ~MPKeyValueModel() = default;
    // The value for a key, or nothing (shown as an empty text).
    virtual std::optional<std::string> valueForKey(const std::string& key) const = 0;
    // Rows marked with a custom style take the model's own cell when it makes cells.
    virtual platform::TableViewCellRef cellForRow(platform::TableView&, const platform::IndexPath&) { return nullptr; }
    virtual bool implementsCellForRow() const { return false; }
};

class MPTableCellQueueManager {
public:
    virtual ~MPTableCellQueueManager() = default;
    virtual platform::TableViewCellRef reusedCellForRow(platform::TableView&, const platform::IndexPath&) { return nullptr; }
    virtual bool implementsReusedCellForRow() const { return false; }
};

class MPKeyValueTableDataSource : public platform::TableViewDataSource {
public:
    static constexpr const char* kDefaultCellID = "MPKeyValueTableDataSourceDefaultCellID";

    std::vector<MPKeyValueRowDescriptor> cellsValuesAndKeys;
    // A minimum number of rows; rows past the descriptors are blank.
    std::size_t numberOfCells { 0 };
    std::weak_ptr<MPKeyValueModel> keyValueDataSource;
    std::weak_ptr<MPTableCellQueueManager> tableCellQueueManager;

    int numberOfRows(platform::TableView& tableView, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    [[nodiscard]] platform::TableViewCellRef reusedCellForRow(platform::TableView& tableView, const platform::IndexPath& indexPath);
    [[nodiscard]] bool doesDetailsExistForRowAtIndexPath(const platform::IndexPath& indexPath) const;
    // The theme's disclosure image, a new view each time.
    [[nodiscard]] std::shared_ptr<platform::View> disclosureImageView() const;
};
