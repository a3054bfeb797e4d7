#pragma once
// Test equipment: print settings on a test printer that offers a few
// papers without margins (Letter, A4, and the flexible Auto and
// FitToPaper), so tests can choose papers by name and count in whole
// page points.
// Used on the test's thread.

#include <memory>
#include <string>

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsTestPrinter.h"

namespace document_test_settings {

inline std::shared_ptr<print_settings_testing::TestPrinter> marginlessPrinter()
{
    auto printer = std::make_shared<print_settings_testing::TestPrinter>();
    for (const auto& [name, size] : { std::pair<std::string, platform::Size> { "Letter", { 612, 792 } }, { "A4", { 595, 842 } },
             { "Auto", { 612, 792 } }, { "FitToPaper", { 612, 792 } } })
        printer->paperList.push_back(GBPaper::paperNamed(name, size, {}));
    return printer;
}

// Settings for the paper of that name on a marginless printer (kept alive
// by the settings).
inline std::shared_ptr<GBPrintInfo> settingsWithPaper(const std::string& name)
{
    auto printer = marginlessPrinter();
    auto info = std::make_shared<GBPrintInfo>();
    info->setPrinter(printer);
    for (const auto& paper : printer->paperList)
        if (paper->name() == name)
            info->setPaper(paper);
    return info;
}

} // namespace document_test_settings
