#pragma once
// The cartridge picker of the demo printer's state screens: the cartridge
// colours a condition does not have yet. Lives on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableViewController.h"
#include "tova/resources/MPVirtualPrinterStates.h"

class MPSelectColorTableViewController;

class IMPSelectColorTableViewControllerDelegate {
public:
    virtual ~IMPSelectColorTableViewControllerDelegate() = default;
    virtual void selectColorController(MPSelectColorTableViewController& picker, std::uint32_t color) = 0;
};

class MPSelectColorTableViewController : public platform::TableViewController {
    PLATFORM_CLASS(MPSelectColorTableViewController, platform::TableViewController)
public:
    static std::shared_ptr<MPSelectColorTableViewController> initWithPrinterState(const MPVirtualPrinterState& state);
    MPSelectColorTableViewController() = default;

    std::shared_ptr<IMPSelectColorTableViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<IMPSelectColorTableViewControllerDelegate>& delegate) { m_delegate = delegate; }
    // Cyan, Magenta, Yellow, Black bits the condition lacks, in that order.
    const std::optional<std::vector<std::uint32_t>>& availableColors() const { return m_availableColors; }
    static std::optional<std::string> stringFromColor(std::uint32_t color);

    void viewDidLoad() override;
    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

private:
    std::weak_ptr<IMPSelectColorTableViewControllerDelegate> m_delegate;
    std::optional<std::vector<std::uint32_t>> m_availableColors;
};
