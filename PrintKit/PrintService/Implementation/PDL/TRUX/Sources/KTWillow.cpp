/*
 * Builds the seven print modes of a PCL 3 ink-jet family and reads the printer's state from its
 * device ID text. The constructor checks the pens first and fills the mode list only if that
 * succeeds, passing each table row through one maker function. Status queries look for short codes
 * behind "VSTATUS:", and DeviceStatus goes on to the status byte and a liveness test when the ID
 * settles nothing.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KTWillow.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ColorMaps.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/HalftoneTables.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode2.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

namespace trux {

namespace {

// One mode as plain data. map and secondTable are function pointers, so the colour map and
// halftone table are fetched only when MakeLarchMode calls them.
struct LarchRow {
    bool gray;
    int32_t inkCount;
    int32_t bitsK, bitsCMY;
    int32_t resK, resCMY, resBase;
    int32_t perPlane;
    const ColorMap* (*map)();
    const LevelEntry* (*secondTable)();
    int32_t pclMedia, pclQuality, quality, media, colorMode, font, twoSided;
    bool blackPenToo;
};

PrintMode* MakeLarchMode(const LarchRow& s)
{
    PrintMode* mode = s.gray ? new GrayMode(s.map()) : new PrintMode(s.map(), nullptr);
    mode->inkCount = s.inkCount;
    mode->bitsPerPixel[0] = s.bitsK;
    for (int p = 1; p < 4; ++p)
        mode->bitsPerPixel[p] = s.bitsCMY;
    // Black gets its own value after the general call, since it may be finer than the colours:
    // KTLarchMode1 ends with plane 0 at 600 and the colour planes at 300.
    mode->SetAllResolutions(s.resCMY, s.resCMY);
    mode->resX[0] = mode->resY[0] = s.resK;
    mode->baseResX = mode->baseResY = mode->textRes = s.resBase;
    mode->perPlaneResolutions = s.perPlane;
    mode->halftoneTables[0] = HalftoneTables::OneLevel();
    mode->halftoneTables[1] = s.secondTable();
    mode->pclMediaCode = s.pclMedia;
    mode->pclQualityCode = s.pclQuality;
    mode->quality = s.quality;
    mode->mediaType = s.media;
    mode->colorMode = s.colorMode;
    mode->fontCapable = s.font;
    mode->twoSidedCapable = s.twoSided;
    mode->pens[0] = penBoth;
    mode->pens[1] = s.blackPenToo ? penBlack : penEmptyEntry;
    return mode;
}

using namespace ColorMaps;
using namespace HalftoneTables;

// The row index is also the slot in m_modes, so reordering rows changes which mode a position
// means.
const LarchRow kLarch[7] = {
    { true, 1, 1, 1, 300, 300, 300, 0, WillowDraftGray, OneLevel, 0, -1, qualityDraft, mediaPlain, colorBlackOnly, 1, 1, true },           // KTLarchMode3
    { false, 4, 1, 2, 600, 300, 300, 1, WillowNormal, ThreeLevelLinearCapped, 0, 0, qualityNormal, mediaPlain, colorColor, 1, 1, false },  // KTLarchMode1
    { false, 4, 1, 2, 600, 600, 600, 0, WillowPhoto, ThreeLevelSteep, 3, 0, qualityBest, mediaPhoto, colorColor, 0, 0, false },           // KTLarchMode2
    { true, 1, 1, 1, 600, 600, 600, 0, WillowBlack, OneLevel, 0, 0, qualityNormal, mediaPlain, colorBlackOnly, 0, 1, true },               // KTLarchMode4
    { false, 4, 1, 1, 300, 300, 300, 0, WillowDraftColor, OneLevel, 0, -1, qualityDraft, mediaPlain, colorColor, 1, 1, false },           // KTLarchMode5
    { false, 4, 1, 2, 600, 600, 600, 0, WillowPresentation, ThreeLevelPhoto, 0, 1, qualityBest, mediaPlain, colorColor, 1, 1, false },    // KTLarchModePres
    { false, 4, 1, 1, 1200, 1200, 1200, 0, WillowPhoto, HalfOneLevel, 3, 1, qualityHiResPhoto, mediaPhoto, colorColor, 0, 0, false },     // KTLarchModePhotoPres
};

} // namespace

KTWillow::KTWillow(SystemServices* services, int32_t)
    : OlderInkjet(services, 0, penBoth, PenParse::willow)
{
    // Without a device ID the pens cannot be read, so both are assumed. A failed check leaves
    // m_result set and returns before any mode exists.
    if (m_deviceIDCapable) {
        m_statusPolling = 1;
        m_result = CheckPens();
        if (m_result != kOK)
            return;
    } else {
        m_penType = penBoth;
    }
    // Built in the order 1, 2, 0, 3, 4, 5, 6.
    const int order[7] = { 1, 2, 0, 3, 4, 5, 6 };
    for (int position : order) {
        m_modes[position] = MakeLarchMode(kLarch[position]);
        if (position == 2)
            m_compositeTwoSided = 1;
    }
    m_modeCount = 7;
    m_compositeGrayMap = WillowPresentation();
}

Header* KTWillow::NewHeader(PrintContext* context)
{
    return new HeaderWillow(context, this);
}

Compressor* KTWillow::NewCompressor(uint32_t rowSize)
{
    return new Mode2(m_services, rowSize);
}

// A null mode gives 0. Row 2 of the table has font 0 and gives 1; row 1 is font capable and gives
// 1 only while duplexMode is nonzero.
int32_t KTWillow::ModeUsesExtendedLanguage(const PrintMode* mode)
{
    return mode && (mode->fontCapable == 0 || mode->duplexMode != 0) ? 1 : 0;
}

// A failed read, a missing field or one without its closing ";" gives 0. 57 is 32 + 16 + 8 + 1, so
// tests for bits 1 and 8 both succeed on it.
int32_t KTWillow::StatusFlags(int32_t query)
{
    Result r;
    std::string id = FreshDeviceIDText(query != 0 && m_deviceIDCapable, r);
    if (r != kOK)
        return 0;
    size_t vs = id.find("VSTATUS:");
    if (vs == std::string::npos)
        return 0;
    size_t end = id.find(';', vs);
    if (end == std::string::npos)
        return 0;
    size_t ph = id.find("PH", vs + 8);
    return ph != std::string::npos && ph < end ? 57 : 0;
}

int32_t KTWillow::FamilyFlagC(int32_t query)
{
    int32_t flags = StatusFlags(query);
    return (flags & 1) && (flags & 8) ? 1 : 0;
}

Result KTWillow::SendMaintenanceCommand()
{
    Result r = Printer::SendMaintenanceCommand();
    if (r != kOK)
        return r;
    static const char push[] = "\033%Puifp.multi_button_push 3;udw.quit;\033%-12345X";
    return WriteToDevice(reinterpret_cast<const uint8_t*>(push), sizeof push - 1);
}

// The first match wins, so the order is a priority: an ID holding both CARS and CNCL reports 7. An
// ID that cannot be read or has no VSTATUS field reports 16.
int32_t KTWillow::DeviceStatus(uint8_t statusByte)
{
    if (m_deviceIDCapable) {
        Result r;
        std::string id = FreshDeviceIDText(true, r);
        if (r != kOK)
            return 16;
        size_t vs = id.find("VSTATUS:");
        if (vs == std::string::npos)
            return 16;
        std::string rest = id.substr(vs + 8);
        if (rest.find("PAJM") != std::string::npos || rest.find("PAPS") != std::string::npos)
            return 19;
        if (rest.find("CARS") != std::string::npos)
            return 7;
        if (rest.find("OOPA") != std::string::npos)
            return 5;
        if (rest.find("CNCL") != std::string::npos)
            return 2;
        if (InAttentionState())
            return 6;
        if (CheckPens() != kOK)
            return 16;
    }
    // Bits 0x08 and 0x20 choose the answer together: neither gives 7, both give 5, and 0x20 alone
    // gives 19. With 0x08 alone the PrinterAlive test decides next.
    if (m_statusByteCapable) {
        bool b8 = statusByte & 0x08, b20 = statusByte & 0x20;
        if (!b8 && !b20)
            return 7;
        if (b8 && b20)
            return 5;
        if (b20)
            return 19;
    }
    if (m_services->PrinterAlive() != 0)
        return 16;
    return BusyTimeRule();
}

// Duplex is requested ahead of the raster setup, and StartRaster runs only if ConfigureRaster
// succeeded; otherwise that error is returned.
Result HeaderWillow::SendJobHeader()
{
    StartJob();
    if (m_mode->duplexMode)
        Send("\033&l2S");
    Result r = ConfigureRaster();
    return r == kOK ? StartRaster() : r;
}

} // namespace trux
