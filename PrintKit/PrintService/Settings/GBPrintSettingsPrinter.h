#pragma once
// What print settings ask of the printer they are meant for: its papers,
// default settings, changeable settings and constraints, and two answers
// of its current print service. GBPrinter implements it; print settings
// hold their printer through it, so they build below the printer.
// Lives on the main thread, like the printer.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsConstrains.h"
#include "platform/foundation/Value.h"

class GBPrintInfo;

class GBPrintSettingsPrinter {
public:
    virtual ~GBPrintSettingsPrinter() = default;

    virtual std::optional<std::string> name() const = 0;
    // The papers the printer offers, in its order.
    virtual std::vector<std::shared_ptr<GBPaper>> papers() = 0;
    // Setting key → the printer's default value.
    virtual platform::Value defaultSettings() = 0;
    virtual std::vector<std::string> namesOfChangeableSettings() = 0;
    // Tray types as in the print settings (0 not known … 4 unknown).
    virtual void refreshPaperListWithTrayType(unsigned trayType) = 0;
    // The current service's constraints, or the shared empty ones.
    virtual std::shared_ptr<GBPrintSettingsConstrains> printSettingsConstrainsForPrintInfo(const GBPrintInfo& info) = 0;
    // Of the current print service: automatic tray selection, and its trays
    // (an array of tray names, or null).
    virtual bool isAutoTraySupported() = 0;
    virtual platform::Value supportedTrays() = 0;
};
