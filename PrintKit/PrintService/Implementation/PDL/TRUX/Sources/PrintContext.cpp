/*
 * Builds a printer for a model or device ID, picks a print mode to suit its pens and the request,
 * and works out page geometry and row widths. Control runs through ClampPaperToLargest and
 * SelectPrintMode to SetRowWidths, which needs both the paper and the mode's resolution. The
 * geometry getters compute from the stored paper, full-bleed flag and duplex state at each call. A
 * custom size has to be set before SetPaper if the row widths are to follow it.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ColorMatcher.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/DeviceRegistry.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ModeSet.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PaperTable.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrinterProxy.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace trux {

// The automatic flags are fixed here, because SetRowWidths later overwrites the zero widths.
// Without device-ID support this ends with kOK but no printer, which a SelectDevice call then has
// to supply.
PrintContext::PrintContext(SystemServices* services, uint32_t inputWidth, uint32_t outputWidth, int32_t paper,
    int32_t quality, int32_t media, int32_t colorMode, int32_t fontRequired)
    : m_registry(&services->registry())
    , m_services(services)
    , m_inputWidth(inputWidth)
    , m_outputWidth(outputWidth)
    , m_paper(PaperTable::Valid(paper) ? paper : 0)
    , m_outputAutomatic(outputWidth == 0)
    , m_inputAutomatic(inputWidth == 0)
    , m_requestedMedia(media)
{
    if (!PaperTable::Valid(paper)) {
        m_result = kMissingObject;
        return;
    }
    if (!services->deviceIDCapable())
        return;
    Result r = m_registry->SelectFromModel(services->modelName(), services->statusLevel(), services->statusText(), services);
    if (r == kOK) {
        m_result = m_registry->BuildPrinter(m_printer, services);
        if (m_result != kOK)
            return;
        services->SetChannelFlags(m_printer->deviceIDCapable(), m_printer->statusByteCapable(), 0, nullptr);
        ClampPaperToLargest();
        m_printer->NumberModes();
        m_result = SelectPrintMode(quality, media, colorMode, fontRequired);
        if (m_result == kOK)
            m_result = m_printer->AfterModeSelected();
        return;
    }
    m_result = kNotSupported;
    services->DisplayStatus(15);
    while (!services->BusyWait(500)) {
    }
}

PrintContext::~PrintContext()
{
    DeletePrinter();
}

void PrintContext::DeletePrinter()
{
    // Runs first, since it reaches the made gray mode through m_selectedMode, which is cleared
    // next.
    DropCompositeGrayMode();
    m_selectedMode = nullptr;
    delete m_printer;
    m_printer = nullptr;
}

// While m_ownsGrayMode is set, m_selectedMode must point to the made mode; modes from the
// printer's table are not freed here.
void PrintContext::DropCompositeGrayMode()
{
    if (!m_ownsGrayMode)
        return;
    m_services->ReleaseMemory(const_cast<ColorMap*>(m_selectedMode->colorMaps[0]));
    delete m_selectedMode;
    m_selectedMode = nullptr;
    m_ownsGrayMode = 0;
}

void PrintContext::ClampPaperToLargest()
{
    // Compares widths only; a largest paper of -1 sets no limit. In the constructor a custom paper
    // still has width 0, so it is not replaced.
    int32_t largest = m_printer->LargestPaper();
    if (largest == -1 || !PaperTable::Valid(largest))
        return;
    float currentWidth = m_paper == PaperTable::kCustom ? m_customWidth : PaperTable::Row(m_paper).width;
    if (PaperTable::Row(largest).width < currentWidth)
        m_paper = largest;
}

Result PrintContext::AfterPrinterCreated(const char* familyName)
{
    m_services->SetChannelFlags(m_printer->deviceIDCapable(), m_printer->statusByteCapable(), 0, familyName);
    ClampPaperToLargest();
    Result r = SelectPrintMode(qualityNormal, mediaPlain, colorColor, 0);
    // On a printer with black pens the default colour request becomes black only and earns this
    // warning, which is accepted here.
    if (r == kWarnModeDiffers && m_selectedMode && m_selectedMode->colorMode == colorBlackOnly)
        r = kOK;
    if (r == kOK)
        r = SetRowWidths(m_inputAutomatic ? 0 : m_inputWidth, m_outputWidth);
    m_printer->NumberModes();
    return r;
}

Result PrintContext::SelectDevice(const char* modelName)
{
    assert(modelName);
    DeletePrinter();
    PrinterProxy* proxy = ProxyList::FindProxy(modelName);
    if (!proxy)
        return kNotSupported;
    m_printer = proxy->NewPrinter(m_services);
    if (!m_printer)
        return kOutOfMemory;
    if (m_printer->result() != kOK)
        return m_printer->result();
    return AfterPrinterCreated(proxy->familyName());
}

Result PrintContext::SelectDeviceByID(const char* deviceID)
{
    DeletePrinter();
    Result r = m_registry->SelectFromDeviceID(deviceID);
    if (r != kOK)
        return r;
    const char* name = nullptr;
    r = m_registry->BuildPrinter(m_printer, m_services, name);
    if (r != kOK)
        return r;
    if (!name)
        return kOK;
    return AfterPrinterCreated(name);
}

// On success the caller owns the mode and its gray map and must release both; on failure the map
// is already released and mode is null.
Result PrintContext::MakeCompositeGrayMode(PrintMode*& mode)
{
    mode = nullptr;
    auto* gray = static_cast<ColorMap*>(m_services->AllocateMemory(729 * sizeof(ColorMap)));
    if (!gray)
        return kOutOfMemory;
    const ColorMap* composite = m_printer->compositeGrayMap();
    if (!composite) {
        m_services->ReleaseMemory(gray);
        return kMissingObject;
    }
    int32_t pen = m_printer->penType();
    ColorMatcher_Open matcher(m_services, composite, nullptr, nullptr, pen == penColor ? 3 : 4, std::max<uint32_t>(m_outputWidth, 1));
    Result r = matcher.result;
    if (r == kOK)
        r = MakeGrayMap(matcher, composite, gray);
    if (r != kOK) {
        m_services->ReleaseMemory(gray);
        return r;
    }
    PrintMode* made;
    if (pen == penColor) {
        made = new CMYGrayMode(gray);
        made->fontCapable = 0;
    } else {
        made = new KCMYGrayMode(gray);
    }
    made->index = m_printer->PrintModeCount();
    PrintMode* second = m_printer->PrintModeAt(1);
    // The second table mode decides the quality: if its horizontal resolution is not 300, the made
    // mode counts as draft.
    if (second && second->resX[0] != 300) {
        made->pclQualityCode = -1;
        made->quality = qualityDraft;
    }
    if (second)
        made->compressFlag = second->compressFlag;
    made->twoSidedCapable = m_printer->compositeTwoSided();
    mode = made;
    return kOK;
}

// Narrows the modes by pens, colour, font, quality and medium in turn. A lack of modes for the
// pens or colour is an error, while the later steps fall back and at most warn.
Result PrintContext::SelectPrintMode(int32_t q, int32_t m, int32_t c, int32_t f)
{
    if (!m_printer)
        return kNoPrinter;
    m_requestedMedia = m;
    DropCompositeGrayMode();

    ModeSet all;
    for (int32_t i = 0; i < m_printer->PrintModeCount(); ++i)
        if (PrintMode* mode = m_printer->PrintModeAt(i))
            all.Append(mode);
    if (m_printer->penType() == penUnknown)
        m_printer->SetPens(m_printer->DefaultPens());
    int32_t pen = m_printer->penType();
    ModeSet penModes = all.PenCompatibleSubset(pen);
    if (penModes.Count() == 0)
        return kMissingObject; // the family's table offers no mode for its pens

    // The pens limit the colour: penBlack and pen value 3 force black only, and penColor turns a
    // black-only request into composite gray. Other pens keep the request.
    int32_t e = (pen == penBlack || pen == 3) ? colorBlackOnly : pen == penColor ? (c == colorBlackOnly ? colorCompositeGray : c) : c;
    ModeSet set = penModes.ColorCompatibleSubset(e);
    PrintMode* madeGray = nullptr;
    if (set.Count() == 0) {
        if (e != colorCompositeGray)
            return kMissingObject;
        // Without a gray map the request falls back to colour; e then differs from c, so even
        // success is reported as kWarnModeDiffers.
        if (m_printer->compositeGrayMap()) {
            Result r = MakeCompositeGrayMode(madeGray);
            if (r != kOK)
                return r;
            penModes.Append(madeGray);
        } else {
            e = pen != penBlack ? colorColor : colorBlackOnly;
        }
        set = penModes.ColorCompatibleSubset(e);
        if (set.Count() == 0) {
            // The context does not hold the made mode yet, so it has to be freed before leaving.
            if (madeGray) {
                m_services->ReleaseMemory(const_cast<ColorMap*>(madeGray->colorMaps[0]));
                delete madeGray;
            }
            return kMissingObject;
        }
    }

    bool fontHonoured = true;
    if (f) {
        ModeSet fonts = set.FontCapableSubset();
        if (fonts.Count() > 0)
            set = fonts;
        else
            fontHonoured = false;
    }

    // Tries the wanted quality, then normal, then the first mode of the source, and writes back
    // the quality it settled on. The source must not be empty, since First is dereferenced.
    auto byQuality = [](const ModeSet& source, int32_t& quality) {
        ModeSet qs = source.QualitySubset(quality);
        if (qs.Count() == 0) {
            quality = qualityNormal;
            qs = source.QualitySubset(quality);
        }
        if (qs.Count() == 0) {
            qs = source.Head();
            quality = qs.First()->quality;
        }
        return qs;
    };
    ModeSet before = set;
    int32_t quality = q;
    set = byQuality(set, quality);
    int32_t granted;
    ModeSet media = set.MediaSubset(m);
    if (media.Count() > 0) {
        set = media;
        granted = m;
    } else {
        // The medium outranks the quality. If draft is wanted but only a normal mode takes the
        // medium, that mode is found in the set kept from before the quality step, and quality
        // becomes normal.
        ModeSet wider = before.MediaSubset(m);
        if (wider.Count() > 0) {
            quality = wider.First()->quality;
            set = wider.Count() >= 2 ? byQuality(wider, quality) : wider;
            granted = m;
        } else {
            granted = set.First()->mediaType;
        }
    }
    // The families' tables leave one mode here; the earliest one wins
    // should a table ever leave more.
    m_selectedMode = set.First();
    // Ownership is settled before SetRowWidths can return an error, so by then the made mode is
    // either owned or freed.
    if (madeGray) {
        if (m_selectedMode == madeGray) {
            m_ownsGrayMode = 1;
        } else {
            m_services->ReleaseMemory(const_cast<ColorMap*>(madeGray->colorMaps[0]));
            delete madeGray;
        }
    }
    Result r = SetRowWidths(m_inputAutomatic ? 0 : m_inputWidth, m_outputWidth);
    if (r != kOK)
        return r;
    if (e != c)
        return kWarnModeDiffers;
    // A mode with pclMediaCode -1 is not held to the medium or quality asked for; only an unmet
    // font wish still warns.
    if ((granted == m && quality == q) || m_selectedMode->pclMediaCode == -1)
        return fontHonoured ? kOK : kWarnModeDiffers;
    return kWarnModeDiffers;
}

// An input width of 0 derives both widths from the paper, which is allowed only when the output
// width is automatic. A fixed input width goes with a fixed output width or with the full
// printable width.
Result PrintContext::SetRowWidths(uint32_t a, uint32_t b)
{
    if (!m_selectedMode)
        return kOK;
    // Reduces unequal resolutions to one for the row: 1200 by 600 gives r = 2 and R = 600, while
    // 300 by 600 gives r = 0, raised to 1 to avoid dividing by zero, and R = 300.
    int32_t r = m_selectedMode->baseResY ? m_selectedMode->baseResX / m_selectedMode->baseResY : 1;
    if (r == 0)
        r = 1;
    int32_t R = m_selectedMode->baseResX / r;
    // A custom paper can ask for more pixels than any row can hold.
    float pixels = PrintableWidth() * static_cast<float>(R) + 0.5f;
    // Tested as a float, because converting a value that does not fit int32_t is undefined.
    if (!std::isfinite(pixels) || pixels > static_cast<float>(kMaxRowPixels))
        return kOutputTooWide;
    int32_t E = pixels < 0 ? 0 : static_cast<int32_t>(pixels);
    m_printableWidthPixels = E;
    if (a != 0) {
        if (m_outputAutomatic)
            b = static_cast<uint32_t>(E);
        else if (static_cast<uint32_t>(E) < b)
            return kOutputTooWide;
        if (b < a)
            return kInputTooWide;
    } else {
        if (!m_outputAutomatic)
            return kNoInputWidth;
        a = b = static_cast<uint32_t>(E);
    }
    // A page without a single pixel across cannot be printed.
    if (a == 0 || b == 0)
        return kNoInputWidth;
    m_inputWidth = a;
    m_outputWidth = b;
    // Drops a small excess so that the output is a whole multiple of the input. With R = 300, a =
    // 1200 and b = 2410, the ratio 2.008 plus 0.02 gives k = 2 and d = 10, which is below 300 / 25
    // = 12, so the output becomes 2400. If the 0.02 lifts k past the true ratio, d is negative and
    // the width stays.
    uint32_t k = static_cast<uint32_t>(static_cast<float>(b) / static_cast<float>(a) + 0.02f);
    int64_t d = int64_t(b) - int64_t(k) * a;
    if (d >= 1 && d < R / 25)
        m_outputWidth = std::min<uint32_t>(k * a, static_cast<uint32_t>(E));
    return kOK;
}

Result PrintContext::SetPaper(int32_t paper, int32_t fullBleed)
{
    if (!m_printer)
        return kNoPrinter;
    if (!PaperTable::Valid(paper))
        return kMissingObject;
    Result result = kOK;
    int32_t largest = m_printer->LargestPaper();
    float width = paper == PaperTable::kCustom ? m_customWidth : PaperTable::Row(paper).width;
    if (largest != -1 && PaperTable::Valid(largest) && width > PaperTable::Row(largest).width) {
        paper = largest;
        result = kWarnPaperReplaced;
    }
    // Stored before the widths are checked, because PrintableWidth reads it; the new paper stays
    // even when SetRowWidths fails.
    m_paper = paper;
    Result r = SetRowWidths(m_inputAutomatic ? 0 : m_inputWidth, m_outputWidth);
    if (r != kOK)
        return r;
    m_fullBleed = fullBleed ? 1 : 0;
    if (!m_fullBleed)
        return result;
    int32_t kind = 0;
    float values[4];
    Result bleed = kOK;
    // Switching the flag off keeps the geometry methods from applying a bleed the printer lacks.
    // For the other kinds it stays on and kind only selects the result.
    if (!m_printer->FullBleedInfo(m_paper, kind, values) || kind == 0) {
        m_fullBleed = 0;
        bleed = kWarnNoFullBleed;
    } else if (kind == 1 || kind == 3) {
        bleed = -7;
    } else if (kind == 2) {
        bleed = -31;
    } else if (kind == 5) {
        bleed = -30;
    }
    return result == kWarnPaperReplaced ? result : bleed;
}

Result PrintContext::SetCustomPaperSize(float width, float height)
{
    // Infinite, NaN and negative sizes become 0. Row widths are not recomputed here but at the
    // next SetRowWidths call, for instance through SetPaper.
    m_customWidth = std::isfinite(width) ? std::max(0.0f, width) : 0.0f;
    m_customHeight = std::isfinite(height) ? std::max(0.0f, height) : 0.0f;
    return kOK;
}

Result PrintContext::SetMediaSource(int32_t source)
{
    if (source < -2 || source > 50)
        return kWarnBadMediaSource;
    m_mediaSource = source;
    // Source 5 is kept unless the printer reports source 1 as unavailable; then 7 is stored, the
    // value the field starts with.
    if (source == 5 && m_printer && m_printer->MediaSourceAvailable(1) == 0)
        m_mediaSource = 7;
    return kOK;
}

PrintContext::PaperGeometry PrintContext::Geometry() const
{
    const PaperEntry& row = PaperTable::Row(m_paper);
    // A custom 5 by 7 sheet gets a printable area of 4.5 by 6.375; a sheet smaller than the
    // margins gets 0.
    if (m_paper == PaperTable::kCustom)
        return { m_customWidth, m_customHeight, std::max(0.f, m_customWidth - 0.5f), std::max(0.f, m_customHeight - 0.625f), row.topMargin };
    // Keep the printable area inside the sheet: a few stored rows promise
    // more than the paper holds.
    float printableWidth = std::min(row.printableWidth, row.width);
    float printableHeight = std::min(row.printableHeight, std::max(0.f, row.height - row.topMargin));
    return { row.width, row.height, printableWidth, printableHeight, row.topMargin };
}

bool PrintContext::FullBleedApplies(int32_t& kind, float values[4]) const
{
    kind = 0;
    for (int i = 0; i < 4; ++i)
        values[i] = 0;
    return m_printer && m_fullBleed && m_printer->FullBleedInfo(m_paper, kind, values) != 0;
}

float PrintContext::PhysicalWidth() const
{
    if (!m_printer)
        return 0;
    int32_t kind;
    float v[4];
    return Geometry().width + (FullBleedApplies(kind, v) ? v[0] : 0);
}

float PrintContext::PhysicalHeight() const
{
    if (!m_printer)
        return 0;
    int32_t kind;
    float v[4];
    return Geometry().height + (FullBleedApplies(kind, v) ? v[1] : 0);
}

float PrintContext::PrintableWidth() const
{
    if (!m_printer)
        return 0;
    PaperGeometry g = Geometry();
    int32_t kind;
    float v[4];
    // Full bleed comes first, then the printer's margins, then the paper table. SetRowWidths turns
    // the answer into pixels, so this order also decides which row widths are accepted.
    if (FullBleedApplies(kind, v))
        return g.width + v[0];
    float margins[4];
    if (m_printer->MarginsFor(m_paper, margins))
        return std::max(0.f, g.width - (margins[0] + margins[1]));
    return g.printableWidth;
}

float PrintContext::PrintableHeight() const
{
    if (!m_printer)
        return 0;
    PaperGeometry g = Geometry();
    int32_t kind;
    float v[4];
    bool bleed = FullBleedApplies(kind, v);
    float margins[4];
    bool known = !bleed && m_printer->MarginsFor(m_paper, margins);
    float height;
    // Bleed kinds 4 to 6 cover the whole height plus v[1]; the others keep half an inch free.
    if (bleed)
        height = (kind >= 4 && kind <= 6) ? g.height + v[1] : g.height - 0.5f;
    else if (known)
        height = g.height - (margins[2] + margins[3]);
    else
        height = g.printableHeight;
    // Duplex applies the larger margin at both ends. An 11 inch sheet with 0.125 at the top and
    // 0.5 at the bottom has 10.375 printable inches, cut here to 11 - 2 * 0.5 = 10.
    if (m_selectedMode && m_selectedMode->duplexMode) {
        float top = bleed ? 0 : known ? margins[2] : g.top;
        float physical = PhysicalHeight();
        float bottom = physical - height - top;
        height = physical - 2 * std::max(top, bottom);
    }
    return std::max(0.f, height);
}

float PrintContext::LeftMargin() const
{
    if (!m_printer)
        return 0;
    int32_t kind;
    float v[4];
    if (FullBleedApplies(kind, v))
        return 0;
    float margins[4];
    if (m_printer->MarginsFor(m_paper, margins))
        return margins[0];
    return (Geometry().width - PrintableWidth()) / 2;
}

float PrintContext::TopMargin() const
{
    if (!m_printer)
        return 0;
    int32_t kind;
    float v[4];
    if (FullBleedApplies(kind, v))
        return 0;
    float margins[4];
    if (m_printer->MarginsFor(m_paper, margins))
        return margins[2];
    return Geometry().top;
}

int32_t PrintContext::ResolutionX() const
{
    return m_selectedMode ? m_selectedMode->baseResX : 0;
}

int32_t PrintContext::ResolutionY() const
{
    return m_selectedMode ? m_selectedMode->baseResY : 0;
}

int32_t PrintContext::BottomOffsetRows() const
{
    if (!m_selectedMode)
        return 0;
    // The integer division comes first: 600 rows an inch give 2 * 26 = 52. Duplex instead takes
    // half of the unprintable height, so 1 inch at 600 gives 300 rows.
    if (!m_selectedMode->duplexMode)
        return m_selectedMode->baseResY / 300 * 26;
    return static_cast<int32_t>(std::floor(m_selectedMode->baseResY * (PhysicalHeight() - PrintableHeight()) * 0.5f));
}

Result PrintContext::PaperMargins(int32_t paper, float margins[4]) const
{
    if (!m_printer || !PaperTable::Valid(paper))
        return kWarnPaperReplaced;
    return m_printer->MarginsFor(paper, margins) ? kOK : kWarnPaperReplaced;
}

int32_t PrintContext::SetDuplex(int32_t duplex)
{
    if (!m_printer || !m_selectedMode || !m_selectedMode->twoSidedCapable)
        return 0;
    // Written to the selected mode itself, not to the context, so choosing another mode does not
    // carry it over. PrintableHeight and BottomOffsetRows change with it.
    m_selectedMode->duplexMode = duplex;
    if (duplex)
        m_selectedMode->fontCapable = 0;
    return 1;
}

int32_t PrintContext::Duplex() const
{
    return m_selectedMode ? m_selectedMode->duplexMode : 0;
}

int32_t PrintContext::DuplexCapable() const
{
    return m_selectedMode ? m_selectedMode->twoSidedCapable : 0;
}

Result PrintContext::PrintModeSettings(int32_t& quality, int32_t& media, int32_t& colorMode, int32_t& fontCapable) const
{
    if (!m_selectedMode)
        return kMissingObject;
    quality = m_selectedMode->quality;
    media = m_selectedMode->mediaType;
    colorMode = m_selectedMode->colorMode;
    fontCapable = m_selectedMode->fontCapable;
    return kOK;
}

int32_t PrintContext::PensSuitMode(int32_t query) const
{
    // Pens that cannot be asked about count as suitable; 0 is left for a failed read or a real
    // mismatch.
    if (!m_services->deviceIDCapable() || !m_printer || !m_selectedMode)
        return 1;
    int32_t pen = penUnknown;
    if (m_printer->ReadPens(pen, query) != kOK)
        return 0;
    return m_selectedMode->PenCompatible(pen) ? 1 : 0;
}

} // namespace trux
