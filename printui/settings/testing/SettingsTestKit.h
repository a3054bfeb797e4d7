#pragma once
// Test equipment of the print settings screens: a print service whose
// changeable settings, papers and availability a test sets, a printer and
// print info over it, a small print screen that hands out its print info
// and records what the settings screens tell it, and a delegate that
// records reported setting changes. Test (main) thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsTestHelpers.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "printui/GBPrinting.h"
#include "printui/settings/MPSettingsChangeNotifier.h"

namespace printui_settings_testing {

class SettingsPrintService : public printservice_testing::ManualPrintService {
public:
    std::optional<std::vector<std::string>> namesOfChangeableSettings() const override { return changeable; }
    bool isAvailable() const override { return available; }
    platform::Value defaultSettings() const override { return platform::Value::dictionary(); }
    std::shared_ptr<GBPrintSettingsConstrains> printSettingsConstrainsForPrintInfo(const GBPrintInfo&) override { return constrains; }

    std::vector<std::string> changeable;
    bool available { true };
    std::shared_ptr<GBPrintSettingsConstrains> constrains;
    std::vector<std::string> paperNames { "photo-4x6-10x15", "photo-5x7-13x18", "na-letter", "iso-a4" };

protected:
    std::optional<PaperList> buildAvailablePapers() override
    {
        PaperList papers;
        for (const auto& name : paperNames)
            if (auto paper = print_settings_testing::genericPaper(name.c_str()))
                papers.push_back(paper);
        return papers;
    }
};

struct PrinterKit {
    std::shared_ptr<SettingsPrintService> service;
    std::shared_ptr<GBPrinter> printer;
};

// A printer whose one service lets the user change `changeable`.
inline PrinterKit makePrinter(std::vector<std::string> changeable, bool available = true)
{
    PrinterKit kit;
    kit.service = MPServiceBase::initWithRawService<SettingsPrintService>(
        std::make_shared<printservice_testing::NamedRawService>("Example Printer", "SN-SETTINGS"));
    kit.service->changeable = std::move(changeable);
    kit.service->available = available;
    kit.printer = GBPrinter::initWithPrintService(kit.service);
    return kit;
}

// The photo defaults on `printer` (none for a print info without printer).
inline std::shared_ptr<GBPrintInfo> makePrintInfo(const std::shared_ptr<GBPrinter>& printer, unsigned long pageCount = 1)
{
    auto info = GBPrintInfo::defaultPhotoProfilzAdadeInfo();
    if (printer)
        info->setPrinter(printer);
    info->setDocumentPageCount(pageCount);
    return info;
}

// A print screen as the settings screens see it; records their calls.
class FakePrintScreen : public GBPrinting {
public:
    void onChangzAdadeInfo() override { calls.push_back("onChangzAdadeInfo"); }
    void onStartPrinting() override { calls.push_back("onStartPrinting"); }
    void onFinishPrintingWithJobProcessor(const std::shared_ptr<MPJobProcessor>&) override { calls.push_back("onFinishPrintingWithJobProcessor"); }
    void onConfigurzAdadeing() override { calls.push_back("onConfigurzAdadeing"); }
    void onFinishPrintingConfiguration() override { calls.push_back("onFinishPrintingConfiguration"); }
    [[nodiscard]] std::shared_ptr<GBPrintInfo> printInfo() const override { return info; }
    [[nodiscard]] std::shared_ptr<MPPrintersFilter> printersFilter() const override { return nullptr; }
    [[nodiscard]] bool isPageSizeSelectionSupported() const override { return pageSizeSelection; }
    [[nodiscard]] bool isDocumentContentType() const override { return documentContent; }
    void setDocumentContentType(bool value) override { documentContent = value; }
    [[nodiscard]] GBConfigurationOptions configurationOptions() const override { return options; }

    std::shared_ptr<GBPrintInfo> info;
    GBConfigurationOptions options { 0 };
    bool pageSizeSelection { true };
    bool documentContent { false };
    std::vector<std::string> calls;
};

struct SettingChange {
    MPSettingsChangeNotifier* notifier { nullptr };
    std::string name;
    platform::Value from;
    platform::Value to;
};

class ChangeRecorder : public MPSettingsChangeNotifierDelegate {
public:
    void settingsChangeNotifierDidChangeSetting(MPSettingsChangeNotifier& notifier, const std::string& name,
        const platform::Value& from, const platform::Value& to) override
    {
        changes.push_back({ &notifier, name, from, to });
    }
    std::vector<SettingChange> changes;
};

} // namespace printui_settings_testing
