#pragma once
// Turns one network adapter record of the current printer into the rows of
// a key/value table: which rows exist and in which order, where each value
// comes from, which rows open a name editor or the network reports, and the
// cells of the name rows. MPWirelessNetworkCellsInfo shows a wired or Wi-Fi
// adapter, MPWirelessDirectCellsInfo the printer's wireless direct access
// point. Values are looked up by key: first the keys the object answers
// itself, then the record's fields.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPNetworkInfo.h"
#include "tools/names/MPNetworkNameViewController.h"
#include "ui/MPKeyValueTableDataSource.h"

class MPNetworkCellsInfo : public MPKeyValueModel {
public:
    static constexpr const char* kCellID = "com.vq.wirelessnetwork.cellid";
    // The literal shown when there is no access point record (not localised).
    static constexpr const char* kNotAvailable = "N/A";

    [[nodiscard]] const std::shared_ptr<MPNetworkInfo>& networkInfo() const { return m_networkInfo; }
    // A different record replaces the stored one and re-seeds a placed editor.
    void setNetworkInfo(std::shared_ptr<MPNetworkInfo> info);
    // The editor placed in the editable name row by the last row build.
    [[nodiscard]] const std::shared_ptr<MPNetworkNameViewController>& nameViewController() const { return m_nameViewController; }

    // New rows (and a new editor and report screen) on every call.
    [[nodiscard]] virtual std::vector<MPKeyValueRowDescriptor> cellsValuesAndKeys() = 0;
    // The value the name editor edits.
    [[nodiscard]] virtual std::shared_ptr<IMPStringValue> networkName() const = 0;

    std::optional<std::string> valueForKey(const std::string& key) const override;
    platform::TableViewCellRef cellForRow(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    bool implementsCellForRow() const override { return true; }

protected:
    static std::string localized(const char* key);
    static bool isEditable(const std::shared_ptr<IMPStringValue>& value);
    static MPKeyValueRowDescriptor row(const char* titleKey, const char* valueKey);

    // Keys answered by the cells-info object itself.
    [[nodiscard]] virtual std::optional<std::string> ownValueForKey(const std::string& key) const = 0;
    // The texts of a name row's cell.
    virtual void fillCustomCell(platform::TableViewCell& cell, const platform::IndexPath& indexPath) = 0;
    // Selection, accessory and value colour of a name cell.
    static void setupNameCell(platform::TableViewCell& cell, bool editable);

    std::shared_ptr<MPNetworkNameViewController> m_nameViewController;

private:
    std::shared_ptr<MPNetworkInfo> m_networkInfo;
};

class MPWirelessNetworkCellsInfo final : public MPNetworkCellsInfo {
public:
    std::vector<MPKeyValueRowDescriptor> cellsValuesAndKeys() override;
    std::shared_ptr<IMPStringValue> networkName() const override;

    // "On" for a connected wired adapter or a powered one, else "Off".
    [[nodiscard]] std::string availability() const;
    // The Bonjour name, or "Unknown".
    [[nodiscard]] std::string bonjourName() const;

protected:
    std::optional<std::string> ownValueForKey(const std::string& key) const override;
    void fillCustomCell(platform::TableViewCell& cell, const platform::IndexPath& indexPath) override;
};

class MPWirelessDirectCellsInfo final : public MPNetworkCellsInfo {
public:
    std::vector<MPKeyValueRowDescriptor> cellsValuesAndKeys() override;
    std::shared_ptr<IMPStringValue> networkName() const override;

    // Writes a name the user gave the access point into its record: the
    // network name as the printer keeps it (hexadecimal) and as typed.
    static void writeName(MPNetworkInfo& info, const std::string& name);

    // "N/A" without a record, else whether the access point is on.
    [[nodiscard]] std::string wirelessDirect() const;
    // "N/A" without a record, else whether any encryption is used.
    [[nodiscard]] std::string security() const;

protected:
    std::optional<std::string> ownValueForKey(const std::string& key) const override;
    void fillCustomCell(platform::TableViewCell& cell, const platform::IndexPath& indexPath) override;
};
