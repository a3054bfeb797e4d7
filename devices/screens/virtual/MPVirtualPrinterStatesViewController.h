#pragma once
// The developer screen that puts the demo printer into chosen status
// conditions: the conditions in force (or the ready-made status file being
// served), an add button that opens the state picker and a reset button.
// Each change is installed at once as the demo printer's status answer.
// The texts are fixed English texts. Lives on the main thread.

#include <memory>
#include <string>
#include <vector>

#include "devices/screens/virtual/MPVirtualPrinterSelectStateTableViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "tova/resources/MPVirtualPrinterStates.h"

class MPVirtualPrinterStatesViewController : public platform::ViewController,
                                             public IMPVirtualPrinterSelectStateTableViewControllerDataSource,
                                             public IMPVirtualPrinterSelectStateTableViewControllerDelegate,
                                             public platform::TableViewDataSource,
                                             public platform::TableViewDelegate {
    PLATFORM_CLASS(MPVirtualPrinterStatesViewController, platform::ViewController)
public:
    // Over the model of the application's master status list, or `model`.
    static std::shared_ptr<MPVirtualPrinterStatesViewController> create(std::shared_ptr<MPVirtualPrinterStatesModel> model = nullptr);
    MPVirtualPrinterStatesViewController() = default;

    const std::shared_ptr<MPVirtualPrinterStatesModel>& model() const { return m_model; }
    const std::shared_ptr<platform::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<platform::Button>& buttonAdd() const { return m_buttonAdd; }
    const std::shared_ptr<platform::Button>& buttonReset() const { return m_buttonReset; }
    const std::vector<std::string>& xmlStates() const { return m_xmlStates; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void onAddButton();
    void onResetButton();

    // The table.
    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView& table, const platform::IndexPath& path) override;
    void commitEditingStyle(platform::TableView& table, platform::TableViewCellEditingStyle style, const platform::IndexPath& path) override;

    // The state picker.
    std::size_t numberOfStateFilesForSelectStateController(MPVirtualPrinterSelectStateTableViewController& picker) override;
    std::string selectStateControllerFileNameForRowAtIndexPath(MPVirtualPrinterSelectStateTableViewController& picker,
        const platform::IndexPath& path) override;
    long numberOfStatesForSelectStateController(MPVirtualPrinterSelectStateTableViewController& picker) override;
    std::shared_ptr<MPVirtualPrinterState> selectStateControllerPrinterStateForRow(MPVirtualPrinterSelectStateTableViewController& picker,
        std::size_t row) override;
    void selectStateControllerSelectedStateAtIndex(MPVirtualPrinterSelectStateTableViewController& picker, std::size_t index,
        std::uint32_t color) override;
    void selectStateControllerWantsToLoadStateFromFileAtIndex(MPVirtualPrinterSelectStateTableViewController& picker, std::size_t index) override;

private:
    void popBack();
    // Title and detail of a row.
    std::pair<std::string, std::string> rowTexts(int row) const;

    std::shared_ptr<MPVirtualPrinterStatesModel> m_model;
    std::shared_ptr<platform::TableView> m_tableView;
    std::shared_ptr<platform::Button> m_buttonAdd;
    std::shared_ptr<platform::Button> m_buttonReset;
    std::vector<std::string> m_xmlStates;
};
