/*
 * Supports a group of inkjet families: reading which pens are installed, building the mode list
 * and writing the job header. A family constructor runs InitialPenCheck, which may query the
 * device through CheckPens, ReadPens and ParsePenField, and builds modes only if that succeeds.
 * Modes are described by OldModeRow values that MakeOldMode turns into objects, and their slot in
 * m_modes is their index. The header classes share the raster steps and differ in which of them
 * they send. m_penType carries the last pen reading between these calls.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/OlderInkjets.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ColorMaps.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/DeviceID.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/HalftoneTables.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode2.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

namespace trux {

namespace {

const char kPowerOn[] = "\033%Puifp.power 1;udw.quit;\033%-12345X";

int32_t ShortEdgeMargins(int32_t paper, float margins[4])
{
    margins[0] = margins[1] = paper == 1 ? 0.135f : 0.25f;
    margins[2] = 0.125f;
    margins[3] = 0.67f;
    return 1;
}

// Answers -1 if either digit is missing or not hex, so callers can tell a short field from the
// value 0; the digits C1 give 193.
int HexByte(const std::string& s, size_t at)
{
    int hi = at < s.size() ? HexDigitValue(s[at]) : -1;
    int lo = at + 1 < s.size() ? HexDigitValue(s[at + 1]) : -1;
    return (hi < 0 || lo < 0) ? -1 : hi * 16 + lo;
}

// Reads a field made of one hex digit n and n entries of eight hex digits. Status level 1 looks at
// fixed positions in the first two entries, while other levels walk through all n entries.
Result WillowEntryForm(const std::string& field, const std::string& id, size_t offset, int32_t level, int32_t& pen)
{
    int n = HexDigitValue(field[0]);
    // The range test also turns away lower-case digits in the count.
    if (n < 0 || !((field[0] >= '0' && field[0] <= '9') || (field[0] >= 'A' && field[0] <= 'F')))
        return kBadDeviceID;
    // Two entries need 17 characters, the count digit included.
    if (field.size() < size_t(8 * n + 1))
        return kBadDeviceID;
    if (level == 1) {
        if (n < 2)
            return kPensUnsuitable;
        // The first entry must be black (C1, then 10 to 17 hex) or empty (C0); anything else is
        // refused. An unreadable digit pair is -1 and fails both tests.
        int b0 = HexByte(field, 1), b1 = HexByte(field, 3);
        bool black;
        if (b0 == 0xC1 && (b1 & 0xF8) == 0x10)
            black = true;
        else if (b0 == 0xC0)
            black = false;
        else
            return kPensUnsuitable;
        // The second entry starts at character 9 and must be colour (C2, then 08 to 0F hex) or
        // empty (C0).
        int c0 = HexByte(field, 9), c1 = HexByte(field, 11);
        bool color;
        if (c0 == 0xC2 && (c1 & 0xF8) == 0x08)
            color = true;
        else if (c0 == 0xC0)
            color = false;
        else
            return kPensUnsuitable;
        pen = black && color ? penBoth : black ? penBlack : color ? penColor : penUnknown;
        return kOK;
    }
    if (offset >= 2 && id[offset - 1] == '1' && id[offset - 2] == '1')
        return kPensUnsuitable;
    pen = penUnknown;
    for (int e = 0; e < n; ++e) {
        size_t at = 1 + 8 * size_t(e);
        int b0 = HexByte(field, at), b1 = HexByte(field, at + 2);
        if (b0 < 0 || b1 < 0)
            return kBadDeviceID;
        if (b1 > 247)
            return kPensUnsuitable;
        // An entry without the high bit is passed over, but only after its digits and the limit of
        // 247 have been checked.
        if (!(b0 & 0x80))
            continue;
        // Entries are folded in order into one pen value: first bytes 81 and then 82 hex give
        // penBlack and then penBoth.
        int kind = b0 & 0x3F;
        if (kind == 0)
            continue;
        if (kind == 1)
            pen = penBlack;
        else if (kind == 2)
            pen = pen == penBlack ? penBoth : penColor;
        else if (kind >= 4 && kind <= 9)
            pen = (pen == penBlack || pen == penBoth) ? penBoth : penColor;
        else
            pen = penUnsuitable;
    }
    return kOK;
}

} // namespace

// Finds the pen field in the device status and translates it by the family's scheme. Fields that
// start with a dollar sign carry letter codes; for the willow scheme any other start means the hex
// entry form. A field that does not fit the scheme gives kBadDeviceID.
Result ParsePenField(Printer& printer, PenParse parse, int32_t& penType, bool fresh)
{
    std::string field, id;
    size_t offset = 0;
    Result r = printer.LocateStatusField(field, offset, id, fresh);
    if (r != kOK)
        return r;
    if (offset == std::string::npos || field.empty())
        return kBadDeviceID;
    if (parse == PenParse::willow && field[0] != '$')
        return WillowEntryForm(field, id, offset, printer.services()->statusLevel(), penType);
    if (field[0] != '$' || field.size() < 2)
        return kBadDeviceID;
    char c1 = field[1];
    // Answers the character after the next dollar sign, 0 if that sign ends the field, or -1 if
    // there is none up to last. Callers treat just -1 as a bad field.
    auto secondDollar = [&](size_t from, size_t last) -> int {
        for (size_t i = from; i <= last && i < field.size(); ++i)
            if (field[i] == '$')
                return i + 1 < field.size() ? field[i + 1] : 0;
        return -1;
    };
    switch (parse) {
    case PenParse::onePen:
        penType = c1 == 'C' ? penBlack : c1 == 'R' ? penColor : penUnknown;
        return kOK;
    case PenParse::twoPen: {
        // The search starts behind the first code: $C0$R has C as first letter and R as second,
        // which gives penBoth, while $M0$R gives 4.
        int c2 = secondDollar(3, 512);
        if (c2 < 0)
            return kBadDeviceID;
        if (c2 == 'R')
            penType = c1 == 'M' ? 4 : c1 == 'C' ? penBoth : penColor;
        else
            penType = c1 == 'M' ? 3 : c1 == 'C' ? penBlack : penUnknown;
        return kOK;
    }
    case PenParse::letterPen:
    case PenParse::willow: {
        // H, Z or L in first place means a black pen. The second letter counts as colour unless it
        // is A, M or X, so $H0$N gives penBoth.
        bool black = c1 == 'H' || c1 == 'Z' || c1 == 'L';
        if (c1 == 'X')
            return kPensUnsuitable;
        int c2 = secondDollar(2, 511);
        if (c2 < 0)
            return kBadDeviceID;
        bool color = !(c2 == 'A' || c2 == 'M' || c2 == 'X');
        if (parse == PenParse::letterPen)
            penType = color ? (black ? penBoth : penColor) : (black ? penBlack : penUnknown);
        else
            penType = black && color ? penBoth : black ? penBlack : color ? penColor : penUnknown;
        return kOK;
    }
    case PenParse::none:
        break;
    }
    return kBadDeviceID;
}

// Builds a mode from a table row. Negative values for colorMode, the pens and font mean not given:
// the pens then stay as the constructor set them, and the other two follow from the ink count.
// With three inks, for example, the mode becomes colorColor with fontCapable 0.
PrintMode* MakeOldMode(const OldModeRow& s)
{
    PrintMode* mode = s.base == OldModeRow::gray ? new GrayMode(s.map) : new PrintMode(s.map, s.map2);
    mode->inkCount = s.base == OldModeRow::gray ? 1 : s.inkCount;
    mode->quality = s.quality;
    mode->pclQualityCode = s.pclQuality;
    mode->pclMediaCode = s.pclMedia;
    mode->mediaType = s.media;
    mode->colorMode = s.colorMode >= 0 ? s.colorMode : (mode->inkCount == 1 ? colorBlackOnly : colorColor);
    if (s.firstPen >= 0)
        mode->pens[0] = s.firstPen;
    if (s.secondPen >= 0)
        mode->pens[1] = s.secondPen;
    mode->SetAllResolutions(s.resX, s.resY);
    mode->textRes = s.resX;
    // These overrides must follow SetAllResolutions, which would otherwise replace them. textRes
    // keeps the row's own resolution.
    if (s.bestGray) {
        mode->resX[0] = mode->baseResX = 600;
        mode->resY[0] = mode->baseResY = 300;
    }
    if (s.sixInkPhoto) {
        for (int p = 0; p < 6; ++p) {
            mode->resX[p] = 600;
            mode->resY[p] = 300;
        }
        mode->baseResX = 600;
        mode->baseResY = 300;
    }
    mode->fontCapable = s.font >= 0 ? s.font : (mode->inkCount == 3 ? 0 : 1);
    return mode;
}

// ---- Common pen handling -------------------------------------------------------

OlderInkjet::OlderInkjet(SystemServices* services, int32_t, int32_t initialPen, PenParse parse)
    : Printer(services)
    , m_parse(parse)
{
    m_penType = initialPen;
}

// Takes the given pen without asking the device if flag is set or no device ID can be read.
// Otherwise the outcome of CheckPens stays in m_result, and on false the family constructors
// return before they build their modes.
bool OlderInkjet::InitialPenCheck(int32_t flag, int32_t initialPen)
{
    if (flag || !m_deviceIDCapable) {
        m_penType = initialPen;
        return true;
    }
    m_result = CheckPens();
    return m_result == kOK;
}

// Replaces the present list and fills the slots from 0. The offered count is separate from the
// list length: with five modes and an offered count of 3, the last two are stored but lie beyond
// m_modeCount.
void OlderInkjet::SetModeList(std::initializer_list<PrintMode*> modes, int32_t offered)
{
    DeleteModes();
    int i = 0;
    for (PrintMode* m : modes)
        m_modes[i++] = m;
    m_modeCount = offered;
}

Result OlderInkjet::ReadPens(int32_t& penType, int32_t query)
{
    if (m_parse == PenParse::none)
        return Printer::ReadPens(penType, query);
    // Parsing works on a local value because it may write to it before failing; penType and
    // m_penType change only after success.
    int32_t pen = penUnknown;
    Result r = ParsePenField(*this, m_parse, pen, query != 0);
    if (r != kOK)
        return r;
    penType = m_penType = pen;
    return kOK;
}

// Reads the pens and, while the family does not accept them, shows a status and polls until they
// are changed. A nonzero BusyWait means the user cancelled.
Result OlderInkjet::CheckPens()
{
    if (!m_deviceIDCapable)
        return kOK;
    int32_t pen = penUnknown;
    Result r = ReadPens(pen, 1);
    // Unsuitable pens may get one second chance: the power-on command is sent, the channel is
    // reset, and the pens are read again after a pause on either side.
    if (r == kPensUnsuitable && PowerOnRetry()) {
        if (m_services->BusyWait(2000))
            return kCancelled;
        // The closing zero of the literal must not go to the device.
        size_t count = sizeof kPowerOn - 1;
        r = m_services->ToDevice(reinterpret_cast<const unsigned char*>(kPowerOn), count);
        if (r != kOK)
            return r;
        r = m_services->ResetChannel();
        if (r != kOK)
            return r;
        if (m_services->BusyWait(2500))
            return kCancelled;
        r = ReadPens(pen, 1);
    }
    if (r != kOK)
        return r;
    if (Accepts(m_penType))
        return kOK;
    // The loop tests m_penType, not pen, since ReadPens refreshes that member on each pass.
    while (!Accepts(m_penType)) {
        m_services->DisplayStatus(WaitingDisplayCode(m_penType));
        if (m_services->BusyWait(500))
            return kCancelled;
        r = ReadPens(pen, 1);
        if (r != kOK)
            return r;
    }
    m_services->DisplayStatus(0);
    // The settling time applies only after a wait for a pen change; pens accepted at the first
    // reading return earlier.
    if (SettleMilliseconds() && m_services->BusyWait(SettleMilliseconds()))
        return kCancelled;
    return kOK;
}

int32_t KTRowan::PaperMargins(int32_t paper, float margins[4])
{
    return ShortEdgeMargins(paper, margins);
}

// ---- Families --------------------------------------------------------------

namespace {

using M = OldModeRow;

PrintMode* GrayCommon(int32_t quality = qualityNormal, int32_t pclQuality = 0, bool bestGray = false)
{
    M s;
    s.base = M::gray;
    s.map = ColorMaps::CommonBlackGray();
    s.quality = quality;
    s.pclQuality = pclQuality;
    s.bestGray = bestGray;
    return MakeOldMode(s);
}

PrintMode* Colour(const ColorMap* map, int32_t inkCount, int32_t quality = qualityNormal, int32_t pclQuality = 0)
{
    M s;
    s.map = map;
    s.inkCount = inkCount;
    s.quality = quality;
    s.pclQuality = pclQuality;
    // Three-ink modes have no black, so their first pen is set to the colour pen; with four inks
    // the constructor's pens stay.
    if (inkCount == 3)
        s.firstPen = penColor;
    return MakeOldMode(s);
}

// Six inks are split over two colour maps. The sixInkPhoto flag makes MakeOldMode set all six
// planes and the base to 600 by 300.
PrintMode* SixInkPhoto(int32_t pclQuality)
{
    M s;
    s.map = ColorMaps::SixInkPhotoFirst();
    s.map2 = ColorMaps::SixInkPhotoSecond();
    s.inkCount = 6;
    s.sixInkPhoto = true;
    s.pclMedia = 2;
    s.pclQuality = pclQuality;
    s.quality = qualityBest;
    s.media = mediaPremium;
    s.firstPen = 4;
    return MakeOldMode(s);
}

// A one-ink mode built on the plain print mode (not a gray mode).
PrintMode* PlainGrayWithPhotoPen(int32_t quality = qualityNormal, int32_t pclQuality = 0)
{
    M s;
    s.map = ColorMaps::CommonBlackGray();
    s.inkCount = 1;
    s.colorMode = colorBlackOnly;
    s.secondPen = 4;
    s.quality = quality;
    s.pclQuality = pclQuality;
    return MakeOldMode(s);
}

} // namespace

// Passes the caller's offered count on to SetModeList, so derived families can share this list and
// expose fewer modes.
KTBirch::KTBirch(SystemServices* services, int32_t flag, int32_t offered)
    : KTRowan(services, flag, penColor, PenParse::onePen)
{
    if (!InitialPenCheck(flag, penColor))
        return;
    m_compositeGrayMap = ColorMaps::ThreeInk();
    SetModeList({ GrayCommon(),                                                  // GrayMode
                    Colour(ColorMaps::ThreeInk(), 3),                            // ModeBirch
                    GrayCommon(qualityDraft, -1),                                // ModeBirchDraftGrayK
                    Colour(ColorMaps::ThreeInk(), 3, qualityDraft, -1),          // ModeBirchDraftColor
                    GrayCommon(qualityBest, 1, true) },                          // ModeBirchBestGrayK
        offered);
}

Header* KTBirch::NewHeader(PrintContext* context)
{
    return new HeaderBirch(context, this);
}

Header* KTAsh::NewHeader(PrintContext* context)
{
    return new HeaderAsh(context, this);
}

KTElm::KTElm(SystemServices* services, int32_t flag)
    : KTRowan(services, flag, penBoth, PenParse::twoPen)
{
    if (!InitialPenCheck(flag, penBoth))
        return;
    m_compositeGrayMap = ColorMaps::FourInk();
    SetModeList({ GrayCommon(),                                           // GrayMode
                    Colour(ColorMaps::FourInk(), 4),                      // PrintMode
                    Colour(ColorMaps::FourInk(), 4, qualityDraft, -1),    // ModeElmDraft
                    GrayCommon(qualityDraft, -1),                         // ModeElmDraftGrayK
                    GrayCommon(qualityBest, 1, true) },                   // ModeElmBestGrayK
        5);
}

Header* KTElm::NewHeader(PrintContext* context)
{
    return new HeaderRowan(context, this);
}

// Pens 0 and 1 have codes of their own and pens 3 and 4 share one; other values fall to 13.
int32_t KTElm::WaitingDisplayCode(int32_t pen) const
{
    if (pen == 0)
        return 11;
    if (pen == 1)
        return 12;
    if (pen == 3 || pen == 4)
        return 14;
    return 13;
}

KTCedar::KTCedar(SystemServices* services, int32_t flag)
    : OlderInkjet(services, flag, penColor, PenParse::twoPen)
{
    if (!InitialPenCheck(flag, penColor))
        return;
    m_compositeGrayMap = ColorMaps::ThreeInk();
    PrintMode* grayCedar = GrayCommon();
    // Set by hand because OldModeRow can describe only the first two pens.
    grayCedar->pens[2] = 4;
    SetModeList({ grayCedar,                                              // GrayModeCedar
                    Colour(ColorMaps::ThreeInk(), 3),                     // ModeCedarColor
                    Colour(ColorMaps::FourInk(), 4),                      // PrintMode
                    SixInkPhoto(0),                                       // ModeCedarPhoto
                    GrayCommon(qualityDraft, -1),                         // ModeCedarDraftGrayK
                    Colour(ColorMaps::FourInk(), 4, qualityDraft, -1),    // ModeCedarDraftColorKCMY
                    Colour(ColorMaps::ThreeInk(), 3, qualityDraft, -1),   // ModeCedarDraftColorCMY
                    GrayCommon(qualityBest, 1, true) },                   // ModeCedarBestGrayK
        8);
}

Header* KTCedar::NewHeader(PrintContext* context)
{
    return new HeaderCedar(context, this);
}

int32_t KTCedar::PaperMargins(int32_t paper, float margins[4])
{
    return ShortEdgeMargins(paper, margins);
}

int32_t KTCedar::WaitingDisplayCode(int32_t pen) const
{
    return (pen == 0 || pen == 3) ? 11 : 13;
}

KTRowanPhoto::KTRowanPhoto(SystemServices* services, int32_t flag)
    : OlderInkjet(services, flag, penBoth, PenParse::twoPen)
{
    if (!InitialPenCheck(flag, penBoth))
        return;
    m_compositeGrayMap = ColorMaps::FourInk();
    SetModeList({ PlainGrayWithPhotoPen(),                                // GrayModeFir
                    Colour(ColorMaps::FourInk(), 4),                      // PrintMode
                    SixInkPhoto(1),                                       // ModeFir
                    GrayCommon(qualityDraft, -1),                         // ModeFirDraftGrayK
                    Colour(ColorMaps::FourInk(), 4, qualityDraft, -1),    // ModeFirDraftColor
                    GrayCommon(qualityBest, 1, true) },                   // ModeFirBestGrayK
        6);
}

Header* KTRowanPhoto::NewHeader(PrintContext* context)
{
    return new HeaderFir(context, this);
}

int32_t KTRowanPhoto::PaperMargins(int32_t paper, float margins[4])
{
    return ShortEdgeMargins(paper, margins);
}

int32_t KTRowanPhoto::WaitingDisplayCode(int32_t pen) const
{
    if (pen == 1)
        return 10;
    if (pen == 0 || pen == 3)
        return 11;
    return 13;
}

// The slot order differs from the mode numbers: the 600 dpi gray mode 5 comes first, then modes 1
// to 4. Row fields not named in an initializer keep their OldModeRow defaults.
void KTPoplar::BuildHazelModes()
{
    M gray;
    gray.base = M::gray;
    gray.map = ColorMaps::SecondGray();
    gray.resX = gray.resY = 600;
    gray.font = 0;
    PrintMode* mode5 = MakeOldMode(gray); // KTHazelMode5

    PrintMode* mode1 = MakeOldMode({ .map = ColorMaps::HazelMode1(), .font = 0 }); // KTHazelMode1
    // Only plane 0 goes up to 600; planes 1 to 3 keep the row's resolution but get two bits per
    // pixel. Since the planes now differ, perPlaneResolutions must be set too.
    mode1->resX[0] = mode1->resY[0] = 600;
    for (int p = 1; p < 4; ++p)
        mode1->bitsPerPixel[p] = 2;
    mode1->perPlaneResolutions = 1;
    mode1->halftoneTables[1] = HalftoneTables::ThreeLevelLinear();

    PrintMode* mode2 = MakeOldMode({ .map = ColorMaps::HazelMode2(), .quality = qualityBest, .pclQuality = 1, .pclMedia = 3, .media = mediaPhoto,
        .resX = 600, .resY = 600, .font = 0 }); // KTHazelMode2
    for (int p = 1; p < 4; ++p)
        mode2->bitsPerPixel[p] = 2;
    mode2->halftoneTables[1] = HalftoneTables::ThreeLevelCurved();

    PrintMode* mode3 = MakeOldMode({ .map = ColorMaps::HazelDraft(), .quality = qualityDraft, .pclQuality = -1 }); // KTHazelMode3
    PrintMode* mode4 = GrayCommon(qualityDraft, -1);                                                              // KTHazelMode4
    SetModeList({ mode5, mode1, mode2, mode3, mode4 }, 5);
}

KTPoplar::KTPoplar(SystemServices* services, int32_t flag, int32_t)
    : OlderInkjet(services, flag, penBoth, PenParse::letterPen)
{
    if (!InitialPenCheck(flag, penBoth))
        return;
    m_compositeGrayMap = ColorMaps::HazelDraft();
    BuildHazelModes();
}

Header* KTPoplar::NewHeader(PrintContext* context)
{
    return new HeaderHazel(context, this);
}

// Must agree with the compression method that HeaderHazel::StartRaster announces to the printer.
Compressor* KTPoplar::NewCompressor(uint32_t rowSize)
{
    return new Mode2(m_services, rowSize);
}

// Asks the most detailed source first: the device ID, then the status byte, then whether the
// printer is alive, and last the busy time rule. A step that finds nothing conclusive passes on to
// the next.
int32_t KTPoplar::DeviceStatus(uint8_t statusByte)
{
    if (m_deviceIDCapable) {
        Result r;
        std::string id = FreshDeviceIDText(true, r);
        if (r != kOK)
            return 16;
        if (InAttentionState())
            return 6;
        size_t vs = id.find("VSTATUS:");
        if (vs == std::string::npos)
            return 16;
        // The state words are looked for from VSTATUS onwards, so the same letters earlier in the
        // ID do not count.
        std::string rest = id.substr(vs);
        if (rest.find("PAJM") != std::string::npos || rest.find("PAPS") != std::string::npos)
            return 19;
        if (rest.find("PWDN") != std::string::npos || rest.find("OFFF") != std::string::npos)
            return 3;
        // This can block while CheckPens waits for the user to change pens.
        if (CheckPens() != kOK)
            return 16;
    }
    if (m_statusByteCapable) {
        // Both bits clear gives 7, 0x28 gives 5 and 0x20 alone gives 19; 0x08 alone decides
        // nothing and goes on to the checks below.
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

Result KTPoplar::SendMaintenanceCommand()
{
    WriteToDevice(reinterpret_cast<const uint8_t*>(kPowerOn), sizeof kPowerOn - 1);
    // The printer gets a second to power up before the maintenance commands follow.
    m_services->BusyWait(1000);
    Printer::SendMaintenanceCommand();
    static const char push[] = "\033%Puifp.multi_button_push 4;udw.quit;\033%-12345X";
    WriteToDevice(reinterpret_cast<const uint8_t*>(push), sizeof push - 1);
    return kOK;
}

// Hands flag 1 to KTPoplar so that its five modes are built without a device query; the real flag
// is applied here with the colour pen as the initial one. If that check fails, the KTPoplar modes
// and gray map remain.
KTPine::KTPine(SystemServices* services, int32_t flag, int32_t unused)
    : KTPoplar(services, 1, unused)
{
    if (!InitialPenCheck(flag, penColor))
        return;
    m_compositeGrayMap = ColorMaps::PineThreeInk();
    PrintMode* extra[3];
    extra[0] = MakeOldMode({ .map = ColorMaps::PineMode1(), .inkCount = 3, .firstPen = penColor, .font = 0 }); // KTPineMode1
    extra[0]->resX[0] = extra[0]->resY[0] = 600;
    for (int p = 1; p < 4; ++p)
        extra[0]->bitsPerPixel[p] = 2;
    extra[0]->perPlaneResolutions = 1;
    extra[0]->halftoneTables[1] = HalftoneTables::ThreeLevelLinear();
    extra[1] = MakeOldMode({ .map = ColorMaps::HazelMode2(), .inkCount = 3, .quality = qualityBest, .pclQuality = 1, .pclMedia = 3,
        .media = mediaPhoto, .firstPen = penColor, .resX = 600, .resY = 600, .font = 0 }); // KTPineMode2
    for (int p = 1; p < 4; ++p)
        extra[1]->bitsPerPixel[p] = 2;
    extra[1]->halftoneTables[1] = HalftoneTables::ThreeLevelCurved();
    extra[2] = MakeOldMode({ .map = ColorMaps::PineThreeInk(), .inkCount = 3, .quality = qualityDraft, .pclQuality = -1, .firstPen = penColor }); // KTPineMode3
    // The slots are filled directly, behind the five modes of KTPoplar, because SetModeList would
    // first discard those. m_modes must have room for at least eight.
    for (int i = 0; i < 3; ++i)
        m_modes[5 + i] = extra[i];
    m_modeCount = 8;
}

// ---- Headers ---------------------------------------------------------------

const std::string& HeaderRowan::ConfigurationBlock()
{
    // The length is given because the block contains zero bytes; built from a plain C string it
    // would end after seven.
    static const std::string block("\x1B\x2A\x6F\x35\x57\x04\x0C\x00\x00\x00", 10);
    return block;
}

Result HeaderRowan::SendResolutionUnitWhen600()
{
    return m_resY[0] == 600 ? Send("\033&u600D") : kOK;
}

// The raster settings must be sent before StartRaster. From the configuration block on, the first
// failure skips the remaining steps and is returned.
Result HeaderRowan::SendJobHeader()
{
    StartJob();
    Result r = Send(ConfigurationBlock());
    if (r == kOK)
        r = ConfigureRaster();
    if (r == kOK)
        r = SendResolutionUnitWhen600();
    return r == kOK ? StartRaster() : r;
}

Result HeaderBirch::SendJobHeader()
{
    StartJob();
    // Three-ink modes need the full raster configuration; for the others the geometry is enough.
    Result r = m_inkCount == 3 ? ConfigureRaster() : SendRasterGeometry();
    return r == kOK ? StartRaster() : r;
}

Result HeaderAsh::SendJobHeader()
{
    StartJob();
    // Any mode with 600 rows per inch in plane 0 also needs the full configuration, even with a
    // single ink.
    Result r = (m_inkCount == 3 || m_resY[0] == 600) ? ConfigureRaster() : SendRasterGeometry();
    if (r == kOK)
        r = SendResolutionUnitWhen600();
    return r == kOK ? StartRaster() : r;
}

Result HeaderCedar::SendJobHeader()
{
    StartJob();
    // The configuration block is left out for three-ink modes and goes ahead of the raster
    // configuration for the others.
    Result r = m_inkCount != 3 ? Send(ConfigurationBlock()) : kOK;
    if (r == kOK)
        r = ConfigureRaster();
    if (r == kOK)
        r = SendResolutionUnitWhen600();
    return r == kOK ? StartRaster() : r;
}

// Resets the printer, enters the language that suits the mode, then sends the page setup and the
// unit. The language line goes out in pieces and is complete only with the final newline, so
// nothing may be sent in between.
Result HeaderHazel::StartJob()
{
    bool extended = m_printer->ModeUsesExtendedLanguage(m_mode) == 1;
    for (const char* piece : { "\033E", "\033%-12345X", "@PJL ENTER LANGUAGE=", extended ? "PCL3GUI" : "PCL3", "\n" }) {
        Result r = Send(piece);
        if (r != kOK)
            return r;
    }
    Result r = SendPageSetup();
    if (r == kOK)
        r = Send("\033&l-2H");
    if (r == kOK)
        r = Send(Command("&u", m_mode->baseResY, 'D'));
    if (r != kOK)
        return r;
    // Plain PCL3 gets its margins as commands; in the extended language the bottom offset is kept
    // in m_firstWord instead.
    if (!extended)
        return SendMargins();
    m_firstWord = m_context->BottomOffsetRows();
    return kOK;
}

Result HeaderHazel::StartRaster()
{
    Result r = Send("\033*r1A");
    // Method 2 is the run-length coding that Mode2 produces, method 0 is uncompressed data. A
    // mismatch with the rows that follow would garble the page.
    return r == kOK ? Send(m_mode->compressFlag ? "\033*b2M" : "\033*b0M") : r;
}

Result HeaderHazel::SendJobHeader()
{
    StartJob();
    Result r = ConfigureRaster();
    return r == kOK ? StartRaster() : r;
}

} // namespace trux
