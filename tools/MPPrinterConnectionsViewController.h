#pragma once
// The current printer's connection screens. The tablet's
// (MPConnectionDetailedViewController) is still in its least form: it
// retrieves the printer's network adapters by itself and lists each one
// (wired, wireless, wireless direct) with whether it is connected, its
// network name and its address. The phone's is
// MPiPhonzAdadeerConnectionsViewController. Both are made with `new`
// (std::make_shared). Main thread only.

#include <memory>
#include <vector>

#include "devices/MPDeviceNetworkInfo.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "tools/connections/MPiPhonzAdadeerConnectionsViewController.h"

class MPPrinterConnectionsViewController : public platform::ViewController, public MPInfoDelegate {
public:
    ~MPPrinterConnectionsViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name) override;

    // The texts shown, top to bottom: "Retrieving…" until the adapters are known.
    [[nodiscard]] const std::vector<std::shared_ptr<platform::Label>>& rows() const { return m_rows; }
    [[nodiscard]] const std::shared_ptr<MPDeviceNetworkInfo>& networkInfo() const { return m_networkInfo; }

protected:
    explicit MPPrinterConnectionsViewController(double fontSize) : m_fontSize(fontSize) { }

private:
    void showRows(const std::vector<std::string>& texts);
    void showNetworkInfoList();

    double m_fontSize;
    std::shared_ptr<MPDeviceNetworkInfo> m_networkInfo;
    std::vector<std::shared_ptr<platform::Label>> m_rows;
};

class MPConnectionDetailedViewController final : public MPPrinterConnectionsViewController {
public:
    MPConnectionDetailedViewController() : MPPrinterConnectionsViewController(17) { }
};
