#pragma once
// The list from which the user picks the printer's display language
// (type 0) or its country or region (type 1). The choices and the current
// value come from the printer's basic information holder; the current one
// carries a tick. Choosing another row asks for confirmation and writes the
// choice back with the holder's putProductSettings; the holder reads the
// value again once the printer took it, and the tick follows.
//
// While the choices are read a progress view covers the list; without an
// answer in 10 s, or without Wi-Fi or the printer, an error panel does. A
// confirmed change shows a change dialog until the printer's new value
// arrives (5 s at most); with the printer unavailable nothing is written
// and the error panel follows after 5 s. The confirmation alert is the
// screen's modal activity.
//
// Made by class name by the language and region rows of the printer
// information screen, which hand it over through MPSupportedElementsPicking.
// Lives on the main thread.

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPBasicDeviceInfo.h"
#include "devices/MPDeviceLocaleInfo.h"
#include "devices/screens/MPSupportedElementsPicking.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableViewController.h"
#include "ui/shell/MPModalActivityTask.h"

class MPDecoratedProgressViewController;
class MPErrorStatusViewController;
class MPProgressViewController;

class MPSupportedElementsViewController : public platform::TableViewController,
                                          public MPSupportedElementsPicking,
                                          public MPInfoDelegate,
                                          public platform::AlertViewDelegate,
                                          public MPModalActivityTask {
    PLATFORM_CLASS(MPSupportedElementsViewController, platform::TableViewController)
public:
    // The row of a value that is not in the list.
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(std::numeric_limits<long>::max());

    MPSupportedElementsViewController();
    ~MPSupportedElementsViewController() override;

    // MPSupportedElementsPicking. Any type but 0 and 1 only sets elementsType.
    void setupWithSupportedElementsType(long type) override;
    void updateWithDeviceInfo(const std::shared_ptr<MPBasicDeviceInfo>& info) override;

    const std::shared_ptr<MPBasicDeviceInfo>& deviceInfo() const { return m_deviceInfo; }
    // The printer's choices without the first whose code is "un".
    const std::vector<std::shared_ptr<MPDeviceLocaleInfo>>& elements() const { return m_elements; }
    long elementsType() const { return m_elementsType; }
    const std::string& elementListKey() const { return m_elementListKey; }
    const std::string& selectedElementKey() const { return m_selectedElementKey; }
    std::size_t selectedRowIndex() const { return m_selectedRowIndex; }
    const std::shared_ptr<MPDeviceLocaleInfo>& currentLocale() const { return m_currentLocale; }
    const std::string& alertTitle() const { return m_alertTitle; }
    const std::string& progressMessage() const { return m_progressMessage; }
    // The confirmation alert while it is up.
    const std::shared_ptr<platform::AlertView>& alertView() const { return m_alertView; }
    bool hasModalActivity() const override { return m_alertView != nullptr; }
    // The waiting, change and error views while shown.
    bool showsProgress() const;
    bool showsChangeDialog() const;
    bool showsError() const;
    static constexpr double kRetrievalTimeout = 10;
    static constexpr double kChangeTimeout = 5;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Table.
    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView& table, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    // MPInfoDelegate.
    void infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name) override;
    void infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override;

    // AlertViewDelegate: 0 is "Cancel", 1 "Change".
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

private:
    void applicationDidEnterBackground();
    void prepareDeviceInfo();
    void installProgressController();
    void uninstallProgressController();
    void installDecoratedProgressController();
    void uninstallDecoratedProgressController();
    void installErrorController();
    void uninstallErrorController();
    void dismissAlert();
    void reloadTable();

    std::shared_ptr<MPBasicDeviceInfo> m_deviceInfo;
    std::vector<std::shared_ptr<MPDeviceLocaleInfo>> m_elements;
    long m_elementsType { 0 };
    std::string m_elementListKey;
    std::string m_selectedElementKey;
    std::size_t m_selectedRowIndex { 0 };
    std::shared_ptr<MPDeviceLocaleInfo> m_currentLocale;
    std::shared_ptr<platform::AlertView> m_alertView;
    std::string m_alertTitle;
    std::string m_progressMessage;
    std::optional<platform::IndexPath> m_pendingChoice;
    std::shared_ptr<MPProgressViewController> m_progressController;
    std::shared_ptr<MPDecoratedProgressViewController> m_decoratedProgressController;
    std::shared_ptr<MPErrorStatusViewController> m_errorController;
    bool m_registered { false };
    char m_progressToken { 0 };
    char m_errorToken { 0 };
    char m_changeToken { 0 };
};
