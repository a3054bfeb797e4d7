/*
 * A table screen that lets someone choose either a status file or a printer condition, while both
 * the data and the outcome belong to others. Rows come from the data source, and a choice goes to
 * the delegate as an index, with a colour added for a condition. The screen is also the delegate
 * of the colour picker, so a colour chosen there returns through selectColorController before it
 * can be passed on. Both partners are held weakly, so whoever sets them must keep them alive while
 * the picker is in use.
 */
#pragma once
// The state picker of the demo printer's state screens: the ready-made
// status files found on the phone and the conditions of the master status
// list still to choose. Lives on the main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "devices/screens/virtual/MPSelectColorTableViewController.h"
#include "platform/ui/TableViewController.h"
#include "tova/resources/MPVirtualPrinterStates.h"

class MPVirtualPrinterSelectStateTableViewController;

// Supplies two separate lists, files and conditions. The indexes later passed to the delegate
// point into these same lists, so an implementation must not reorder or shorten them between
// showing the rows and handling the choice.
class IMPVirtualPrinterSelectStateTableViewControllerDataSource {
public:
    virtual ~IMPVirtualPrinterSelectStateTableViewControllerDataSource() = default;
    virtual std::size_t numberOfStateFilesForSelectStateController(MPVirtualPrinterSelectStateTableViewController& picker) = 0;
    virtual std::string selectStateControllerFileNameForRowAtIndexPath(MPVirtualPrinterSelectStateTableViewController& picker,
        const platform::IndexPath& path) = 0;
    virtual long numberOfStatesForSelectStateController(MPVirtualPrinterSelectStateTableViewController& picker) = 0;
    virtual std::shared_ptr<MPVirtualPrinterState> selectStateControllerPrinterStateForRow(MPVirtualPrinterSelectStateTableViewController& picker,
        std::size_t row) = 0;
};

// The index counts within the chosen list, not across the whole table, so row 0 can mean the first
// file or the first condition depending on which method is called.
class IMPVirtualPrinterSelectStateTableViewControllerDelegate {
public:
    virtual ~IMPVirtualPrinterSelectStateTableViewControllerDelegate() = default;
    virtual void selectStateControllerSelectedStateAtIndex(MPVirtualPrinterSelectStateTableViewController& picker, std::size_t index,
        std::uint32_t color) = 0;
    virtual void selectStateControllerWantsToLoadStateFromFileAtIndex(MPVirtualPrinterSelectStateTableViewController& picker,
        std::size_t index) = 0;
};

class MPVirtualPrinterSelectStateTableViewController : public platform::TableViewController, public IMPSelectColorTableViewControllerDelegate {
    PLATFORM_CLASS(MPVirtualPrinterSelectStateTableViewController, platform::TableViewController)
public:
    MPVirtualPrinterSelectStateTableViewController();

    // Locks the weak reference, so the result is null when no source was set or the source has
    // since been destroyed.
    std::shared_ptr<IMPVirtualPrinterSelectStateTableViewControllerDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<IMPVirtualPrinterSelectStateTableViewControllerDataSource>& source) { m_dataSource = source; }
    std::shared_ptr<IMPVirtualPrinterSelectStateTableViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<IMPVirtualPrinterSelectStateTableViewControllerDelegate>& delegate) { m_delegate = delegate; }
    long selectedIndex() const { return m_selectedIndex; }

    void viewDidLoad() override;
    int numberOfSections(platform::TableView& table) override;
    int numberOfRows(platform::TableView& table, int section) override;
    std::optional<std::string> titleForHeader(platform::TableView& table, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    void selectColorController(MPSelectColorTableViewController& picker, std::uint32_t color) override;

private:
    bool hasFiles();
    bool isFileSection(int section);

    std::weak_ptr<IMPVirtualPrinterSelectStateTableViewControllerDataSource> m_dataSource;
    std::weak_ptr<IMPVirtualPrinterSelectStateTableViewControllerDelegate> m_delegate;
    // Starts at -1, which no row index can equal, so it reads as no selection.
    long m_selectedIndex { -1 };
};

// "%lu:%@": the condition's string id and its localised title.
[[nodiscard]] std::string MPVirtualPrinterStateTitle(const MPVirtualPrinterState& state);
