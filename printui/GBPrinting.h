#pragma once
// How a print screen talks to the pieces around it: the print toolbar, its
// job progress and the settings screens reach the screen through
// GBPrinting; the task that opened the screen hears from it through
// GBPrintViewControllerDelegate; each screen tells the settings screen
// which settings to offer with a GBConfigurationOptions value.
// Everything here lives on the main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "PrintKit/PrintService/Printer/GBPrintersManager.h"
#include "platform/graphics/Geometry.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"

class MPJobProcessor;

// Which settings the settings screen offers (bit set).
using GBConfigurationOptions = std::uint32_t;

enum : GBConfigurationOptions {
    GBConfigurationOptionPaper = 0x0001,
    GBConfigurationOptionOrientation = 0x0002,
    // Also puts the colour mode into the toolbar's summary.
    GBConfigurationOptionColorMode = 0x0004,
    GBConfigurationOptionPageOrder = 0x0008,
    GBConfigurationOptionMedia = 0x0010,
    GBConfigurationOptionPaperSource = 0x0020,
    GBConfigurationOptionDocumentLayout = 0x0040,
    GBConfigurationOptionDuplexMode = 0x0080,
    GBConfigurationOptionQuality = 0x0100,
    GBConfigurationOptionNumberOfCopies = 0x0200,
    // Markers that select no row.
    GBConfigurationOptionLoadedPaperSizeUnknown = 0x0400,
    GBConfigurationOptionExtended = 0x0800,
    GBConfigurationOptionDocumentExtended = 0x1000,
    // Shown when the document has more than one page.
    GBConfigurationOptionPageRange = 0x2000,
};

// A print screen, as its toolbar, job progress and settings screens see it.
class GBPrinting {
public:
    virtual ~GBPrinting() = default;
    // A setting of the screen's print info changed.
    virtual void onChangzAdadeInfo() = 0;
    virtual void onStartPrinting() = 0;
    // The run ended; the screen gets the processor back.
    virtual void onFinishPrintingWithJobProcessor(const std::shared_ptr<MPJobProcessor>& processor) = 0;
    // The settings screen is about to open, and was closed.
    virtual void onConfigurzAdadeing() = 0;
    virtual void onFinishPrintingConfiguration() = 0;
    [[nodiscard]] virtual std::shared_ptr<GBPrintInfo> printInfo() const = 0;
    [[nodiscard]] virtual std::shared_ptr<MPPrintersFilter> printersFilter() const = 0;
    [[nodiscard]] virtual bool isPageSizeSelectionSupported() const = 0;
    [[nodiscard]] virtual bool isDocumentContentType() const = 0;
    virtual void setDocumentContentType(bool documentContentType) = 0;
    [[nodiscard]] virtual GBConfigurationOptions configurationOptions() const = 0;
};

class GBPrintViewController;

// What the task that opened a print screen hears; every operation optional.
// The screens send the last five.
class GBPrintViewControllerDelegate {
public:
    virtual ~GBPrintViewControllerDelegate() = default;
    virtual void printControllerDidChangePageRect(GBPrintViewController& controller, const platform::Rect& pageRect) { }
    virtual void printControllerDidSpoolPDFDocument(GBPrintViewController& controller, const std::string& path) { }
    // A delegate that takes the configuration over says so: the screen then
    // opens no settings screen of its own.
    virtual bool implementsPrintControllerRequiredConfigurationWithOptions() const { return false; }
    virtual void printControllerRequiredConfigurationWithOptions(GBPrintViewController& controller, GBConfigurationOptions options) { }
    virtual bool implementsPrintControllerDidFinishConfiguration() const { return false; }
    virtual void printControllerDidFinishConfiguration(GBPrintViewController& controller) { }
    virtual void printControllerDidCompleteJobProcessor(GBPrintViewController& controller,
        const std::shared_ptr<MPJobProcessor>& processor) { }
    virtual void printControllerDidFinishPrinting(GBPrintViewController& controller) { }
    virtual void printControllerDidFinish(GBPrintViewController& controller) { }
};
