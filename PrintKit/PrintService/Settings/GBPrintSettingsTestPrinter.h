#pragma once
// Test equipment: a printer whose papers, defaults, changeable settings,
// trays and constraints a test sets, and constraints answered from a table.
// Lives on the test's thread.

#include <map>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"

namespace print_settings_testing {

// Setting key → allowed values, whatever the related values; remembers the
// related values it was last given.
class TableConstrains : public GBPrintSettingsConstrains {
    PLATFORM_CLASS(TableConstrains, GBPrintSettingsConstrains)
public:
    bool isEmpty() const override { return false; }
    platform::Value currentValueSet() const override { return m_current; }
    void setCurrentValueSet(const platform::Value& values) override { m_current = values; }
    platform::Value availableValuesForSetting(std::string_view key) const override { return allowed[key]; }

    platform::Value allowed { platform::Value::Dictionary {} };

private:
    platform::Value m_current;
};

class TestPrinter : public GBPrintSettingsPrinter {
public:
    std::optional<std::string> name() const override { return printerName; }
    std::vector<std::shared_ptr<GBPaper>> papers() override { return paperList; }
    platform::Value defaultSettings() override { return defaults; }
    std::vector<std::string> namesOfChangeableSettings() override { return changeable; }
    void refreshPaperListWithTrayType(unsigned trayType) override { refreshedTrayTypes.push_back(trayType); }
    std::shared_ptr<GBPrintSettingsConstrains> printSettingsConstrainsForPrintInfo(const GBPrintInfo&) override
    {
        return constrains ? constrains : GBPrintSettingsConstrains::emptyConstrains();
    }
    bool isAutoTraySupported() override { return autoTray; }
    platform::Value supportedTrays() override { return trays; }

    std::optional<std::string> printerName { "Example Printer" };
    std::vector<std::shared_ptr<GBPaper>> paperList;
    platform::Value defaults { platform::Value::Dictionary {} };
    std::vector<std::string> changeable;
    std::vector<unsigned> refreshedTrayTypes;
    std::shared_ptr<GBPrintSettingsConstrains> constrains;
    bool autoTray { false };
    platform::Value trays;
};

} // namespace print_settings_testing
