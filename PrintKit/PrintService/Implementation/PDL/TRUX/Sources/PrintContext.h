/*
 * Ties printer, mode, paper and row widths together, so that a new paper or mode is checked
 * against the widths. A printer has to be selected first, then a mode; until then the geometry and
 * resolution getters answer 0. A Result can be a warning with the change still made, so callers
 * should tell warnings from errors.
 */
#pragma once
// Everything the kit knows about one printer and one job's page setup: the
// printer family, the print mode, the paper and its geometry, full bleed,
// media source and the input/output row widths.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KitTypes.h"

#include <cstdint>

namespace trux {

class DeviceRegistry;
class ModeSet;
class Printer;
class PrintMode;
class SystemServices;

class PrintContext {
public:
    // The widest row the kit takes (a sheet of some 80 inches at 1200 dpi).
    static constexpr int32_t kMaxRowPixels = 100000;

    // A width of 0 means automatic. Check result() afterwards, as failures are kept there;
    // printer() can be null even with kOK.
    PrintContext(SystemServices* services, uint32_t inputWidth, uint32_t outputWidth, int32_t paper,
        int32_t quality = qualityNormal, int32_t media = mediaPlain, int32_t colorMode = colorColor, int32_t fontRequired = 0);
    ~PrintContext();
    // Not copyable, because the destructor deletes the printer and a made gray mode.
    PrintContext(const PrintContext&) = delete;
    PrintContext& operator=(const PrintContext&) = delete;

    Result SelectDevice(const char* modelName);
    Result SelectDeviceByID(const char* deviceID);
    Result SelectPrintMode(int32_t quality, int32_t media, int32_t colorMode, int32_t fontRequired);
    Result SetPaper(int32_t paper, int32_t fullBleed);
    Result SetCustomPaperSize(float width, float height);
    Result SetMediaSource(int32_t source);
    Result SetRowWidths(uint32_t inputWidth, uint32_t outputWidth);

    // Sizes and margins are in inches.
    float PhysicalWidth() const;
    float PhysicalHeight() const;
    float PrintableWidth() const;
    float PrintableHeight() const;
    float LeftMargin() const;
    float TopMargin() const;
    int32_t ResolutionX() const;
    int32_t ResolutionY() const;
    int32_t BottomOffsetRows() const;

    // margins holds left, right, top and bottom, in that order.
    Result PaperMargins(int32_t paper, float margins[4]) const;
    int32_t SetDuplex(int32_t duplex);
    int32_t Duplex() const;
    int32_t DuplexCapable() const;
    Result PrintModeSettings(int32_t& quality, int32_t& media, int32_t& colorMode, int32_t& fontCapable) const;
    int32_t PensSuitMode(int32_t query) const;

    Result result() const { return m_result; }
    SystemServices* services() const { return m_services; }
    Printer* printer() const { return m_printer; }
    PrintMode* selectedMode() const { return m_selectedMode; }
    uint32_t inputWidth() const { return m_inputWidth; }
    uint32_t outputWidth() const { return m_outputWidth; }
    int32_t printableWidthPixels() const { return m_printableWidthPixels; }
    int32_t paper() const { return m_paper; }
    int32_t fullBleed() const { return m_fullBleed; }
    int32_t mediaSource() const { return m_mediaSource; }
    // Stores the value as it is, without SetMediaSource's range check and replacement of source 5.
    void setMediaSourceValue(int32_t source) { m_mediaSource = source; }
    int32_t requestedMedia() const { return m_requestedMedia; }
    int32_t exactTopMargin() const { return m_exactTopMargin; }
    void setExactTopMargin(int32_t on) { m_exactTopMargin = on; }
    int32_t copies() const { return 1; }

private:
    struct PaperGeometry {
        float width, height, printableWidth, printableHeight, top;
    };
    PaperGeometry Geometry() const;
    // Full bleed is on and the printer supports it for the paper.
    bool FullBleedApplies(int32_t& kind, float values[4]) const;
    void DropCompositeGrayMode();
    Result MakeCompositeGrayMode(PrintMode*& mode);
    Result AfterPrinterCreated(const char* familyName);
    void ClampPaperToLargest();
    void DeletePrinter();

    Result m_result = kOK;
    DeviceRegistry* m_registry = nullptr;
    SystemServices* m_services = nullptr;
    Printer* m_printer = nullptr;
    // Either one of the printer's modes or the made gray mode, which this class frees when
    // m_ownsGrayMode is set.
    PrintMode* m_selectedMode = nullptr;
    // Full printable width at the mode's row resolution, the upper limit for m_outputWidth.
    int32_t m_printableWidthPixels = 0;
    uint32_t m_inputWidth = 0;
    uint32_t m_outputWidth = 0;
    int32_t m_paper = 0;
    // Set once by the constructor, since m_outputWidth no longer shows it after being filled in.
    int32_t m_outputAutomatic = 0;
    int32_t m_ownsGrayMode = 0;
    // Cleared again by SetPaper when the printer has no full bleed for the paper.
    int32_t m_fullBleed = 0;
    int32_t m_inputAutomatic = 0;
    int32_t m_requestedMedia = mediaPlain;
    int32_t m_exactTopMargin = 0;
    // Read for PaperTable::kCustom only; kept finite and not negative.
    float m_customWidth = 0;
    float m_customHeight = 0;
    int32_t m_mediaSource = 7;
};

} // namespace trux
