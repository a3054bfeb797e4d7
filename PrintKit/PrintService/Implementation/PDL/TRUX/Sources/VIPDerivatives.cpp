/*
 * Adapts the two VIP base families to particular printers by changing mode tables, bleed answers,
 * margins and header codes. The constructors run after the base has built its modes, and those
 * that replace modes stop early if m_result already holds an error. Bleed answers pair a return
 * value with filled outputs, and both the margin code of YMProHolly and the header code of
 * HeaderBasalt query them again. A changed bleed answer can therefore alter margins or the header
 * as well.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/VIPDerivatives.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

namespace trux {

namespace {

// Returns 1 so that a FullBleedInfo override can fill its outputs and report bleed in a single
// return statement.
int32_t SetBleed(int32_t& kind, float values[4], float a, float b, float c, float d, int32_t k)
{
    values[0] = a;
    values[1] = b;
    values[2] = c;
    values[3] = d;
    kind = k;
    return 1;
}

// Clears kind and the four values before returning 0, so the outputs are defined even for a caller
// that ignores the answer.
int32_t NoBleed(int32_t& kind, float values[4])
{
    SetBleed(kind, values, 0, 0, 0, 0, 0);
    return 0;
}

void SetMargins(float margins[4], float l, float r, float t, float b)
{
    margins[0] = l;
    margins[1] = r;
    margins[2] = t;
    margins[3] = b;
}

// A draft replacement mode of the Juniper and Obelisk families.
PrintMode* DraftMode(int kind, int32_t pclMedia)
{
    // Kind 1 builds black-only gray, 3 composite gray and other numbers colour. The colorMode line
    // below tests the same kinds, so the two must change together.
    PrintMode* mode = kind == 1 ? new GrayMode(nullptr) : kind == 3 ? static_cast<PrintMode*>(new CMYGrayMode(nullptr)) : new PrintMode();
    mode->colorMatchFlag = 0;
    mode->wimbleFlag = 1;
    mode->twoSidedCapable = 1;
    mode->fontCapable = 0;
    mode->quality = qualityDraft;
    mode->pclMediaCode = kind == 1 ? 0 : pclMedia;
    mode->pclQualityCode = -2;
    mode->colorMode = kind == 1 ? colorBlackOnly : kind == 3 ? colorCompositeGray : colorColor;
    return mode;
}

} // namespace

// Puts a normal-quality photo mode into slot 8. An error left by the base constructor ends this
// one before the table is touched.
KTPhotoBest::KTPhotoBest(SystemServices* services, int32_t flag)
    : KTGenericVIP(services, flag)
{
    if (m_result != kOK)
        return;
    PrintMode* mode = new PrintMode();
    mode->colorMatchFlag = 0;
    mode->wimbleFlag = 1;
    mode->mediaType = mediaPhoto;
    mode->quality = qualityNormal;
    mode->pclMediaCode = 3;
    mode->pclQualityCode = 1;
    mode->twoSidedCapable = 1;
    mode->fontCapable = 0;
    for (int p = 0; p < 12; ++p)
        mode->pens[p] = p;
    ReplaceMode(8, mode);
}

int32_t KTPhotoBest::FullBleedInfo(int32_t, int32_t& kind, float values[4])
{
    return NoBleed(kind, values);
}

int32_t KTPhotoBest::PaperMargins(int32_t, float margins[4])
{
    SetMargins(margins, 0.125f, 0.125f, 0.125f, 0.6f);
    return 1;
}

// Moves media code 3 to 5 throughout the table the base built; empty slots are skipped.
Basalt::Basalt(SystemServices* services, int32_t flag)
    : KTGenericVIP(services, flag)
{
    for (int i = 0; i < m_modeCount; ++i)
        if (m_modes[i] && m_modes[i]->pclMediaCode == 3)
            m_modes[i]->pclMediaCode = 5;
}

Header* Basalt::NewHeader(PrintContext* context)
{
    return new HeaderBasalt(context, this);
}

// Keeps the base answer and kind but clears the values, so bleed can be reported with zero
// amounts. The clearing has to follow the base call, which takes the same array.
int32_t Basalt::FullBleedInfo(int32_t paper, int32_t& kind, float values[4])
{
    int32_t answer = KTGenericVIP::FullBleedInfo(paper, kind, values);
    for (int i = 0; i < 4; ++i)
        values[i] = 0;
    return answer;
}

// The base call may leave code 3 here whatever the mode table says, so the constructor's change
// from 3 to 5 is repeated on its result.
void Basalt::AdjustHeaderCodes(int32_t fullBleed, int32_t mediaType, int32_t& mediaCode, int32_t& qualityCode)
{
    KTGenericVIP::AdjustHeaderCodes(fullBleed, mediaType, mediaCode, qualityCode);
    if (mediaCode == 3)
        mediaCode = 5;
}

// Sends nothing, and still succeeds, unless the job wants full bleed and the printer confirms it
// for this paper. The kind and values are fetched because the query needs somewhere to put them;
// they do not affect the bytes sent.
Result HeaderBasalt::SendFullBleedExtension()
{
    int32_t kind;
    float values[4];
    if (!m_context->fullBleed() || !m_printer->FullBleedInfo(m_context->paper(), kind, values))
        return kOK;
    // The 5 before W is the length of the data that follows, so it must change if bytes are added
    // or removed.
    return Send(Block({ 0x1B, '*', 'o', '5', 'W', 0x0E, 0x0D, 0x00, 0x00, 0x01 }));
}

ZTMJuniper::ZTMJuniper(SystemServices* services, int32_t flag)
    : KTGenericVIP(services, flag)
{
    if (m_result != kOK)
        return;
    ReplaceMode(3, DraftMode(3, -1));
    ReplaceMode(6, DraftMode(0, -1));
    PrintMode* gray = DraftMode(1, 0);
    // DraftMode switches fonts off, so this has to come after it.
    gray->fontCapable = m_probe == 1 ? 1 : 0;
    ReplaceMode(0, gray);
}

Obelisk::Obelisk(SystemServices* services, int32_t flag)
    : KTGenericVIP(services, flag)
{
    if (m_result != kOK)
        return;
    // Inherited modes with media code -1 become 0 here; the three replacements below are created
    // with 0 directly.
    for (int i = 0; i < m_modeCount; ++i)
        if (m_modes[i] && m_modes[i]->pclMediaCode == -1)
            m_modes[i]->pclMediaCode = 0;
    ReplaceMode(3, DraftMode(3, 0));
    ReplaceMode(6, DraftMode(0, 0));
    ReplaceMode(0, DraftMode(1, 0));
}

int32_t Obelisk::FullBleedInfo(int32_t, int32_t& kind, float values[4])
{
    return NoBleed(kind, values);
}

int32_t Obelisk::PaperMargins(int32_t, float margins[4])
{
    SetMargins(margins, 0.125f, 0.125f, 0.06f, 0.57f);
    return 1;
}

// The values are the same for all papers; the paper decides just the kind, which PaperMargins
// reads back.
int32_t YMProHolly::FullBleedInfo(int32_t paper, int32_t& kind, float values[4])
{
    bool four = paper == 3 || paper == 10 || paper == 24 || paper == 29;
    return SetBleed(kind, values, 0.12f, 0.06f, 0.05f, 0.03f, four ? 4 : 1);
}

// Paper 14 has its own margins and skips the bleed query. Otherwise the last margin follows the
// kind: paper 3 gives kind 4 and 0.125, while paper 1 gives kind 1 and 0.5.
int32_t YMProHolly::PaperMargins(int32_t paper, float margins[4])
{
    if (paper == 14) {
        SetMargins(margins, 0.125f, 0.5f, 0.125f, 0.75f);
        return 1;
    }
    int32_t kind;
    float values[4];
    FullBleedInfo(paper, kind, values);
    SetMargins(margins, 0.125f, 0.125f, 0.125f, (kind >= 4 && kind <= 6) ? 0.125f : 0.5f);
    return 1;
}

// Discards the base family's modes and fills slots 0 to 3 from a table. With flag 0 and a device
// that can report its ID, the pens are checked first, and a failure there is kept in m_result.
NVBAlder::NVBAlder(SystemServices* services, int32_t flag)
    : KTWillowVIP(services, flag)
{
    if (m_result != kOK)
        return;
    DeleteModes();
    m_penType = penColor;
    if (!flag && m_deviceIDCapable) {
        m_statusPolling = 1;
        // A virtual call inside a constructor resolves to the class being constructed, so this
        // runs NVBAlder's version even while an NVBYew is being built.
        Result r = CheckPens();
        if (r != kOK) {
            m_result = r;
            m_modeCount = 2;
            return;
        }
    }
    struct ModeRow {
        int32_t resolution, pclMedia, pclQuality, quality, media, colorMode;
    };
    // The row order is the mode index, so inserting or moving a row renumbers the modes.
    const ModeRow specs[4] = {
        { 300, 3, 1, qualityNormal, mediaPlain, colorCompositeGray }, // GrayModeNVBAlder
        { 300, 3, 1, qualityBest, mediaPhoto, colorColor },           // NVBAlderMode
        { 300, 2, 0, qualityNormal, mediaPlain, colorColor },         // NVBAlderNormalMode
        { 1200, 5, 1, qualityHiResPhoto, mediaPhoto, colorColor },    // NVBAlder2400Mode
    };
    for (int i = 0; i < 4; ++i) {
        PrintMode* mode = new PrintMode();
        mode->colorMatchFlag = 0;
        mode->wimbleFlag = 1;
        mode->fontCapable = 0;
        mode->pens[0] = penColor;
        mode->SetAllResolutions(specs[i].resolution, specs[i].resolution);
        mode->textRes = specs[i].resolution;
        mode->pclMediaCode = specs[i].pclMedia;
        mode->pclQualityCode = specs[i].pclQuality;
        mode->quality = specs[i].quality;
        mode->mediaType = specs[i].media;
        mode->colorMode = specs[i].colorMode;
        m_modes[i] = mode;
    }
    m_modeCount = 4;
    m_compositeTwoSided = 0;
}

// Polls the status field until the two characters before offset are no longer both '1', then
// records penColor. A failed read or a cancelled wait returns with m_penType still penUnknown;
// without device ID support it is left as it was.
Result NVBAlder::CheckPens()
{
    if (!m_deviceIDCapable)
        return kOK;
    m_penType = penUnknown;
    while (true) {
        std::string field, id;
        size_t offset = 0;
        Result r = LocateStatusField(field, offset, id, true);
        if (r != kOK)
            return r;
        // The offset tests come first because the subscripts reach two characters back. A missing
        // or too early offset counts as pens present.
        if (offset == std::string::npos || offset < 2 || !(id[offset - 1] == '1' && id[offset - 2] == '1')) {
            m_penType = penColor;
            return kOK;
        }
        m_services->DisplayStatus(13);
        if (m_services->BusyWait(500))
            return kCancelled;
    }
}

int32_t NVBAlder::FullBleedInfo(int32_t paper, int32_t& kind, float values[4])
{
    bool four = paper == 3 || paper == 10 || paper == 24;
    return SetBleed(kind, values, 0.12f, 0.06f, 0.05f, 0.03f, four ? 4 : 1);
}

// Appends a fifth mode at index 4, which relies on the base constructor having filled 0 to 3. If
// the base failed, nothing is added.
NVBYew::NVBYew(SystemServices* services, int32_t flag)
    : NVBAlder(services, flag)
{
    if (m_result != kOK)
        return;
    PrintMode* mode = new PrintMode();
    mode->colorMatchFlag = 0;
    mode->wimbleFlag = 1;
    mode->fontCapable = 0;
    mode->pens[0] = penColor;
    mode->SetAllResolutions(600, 600);
    mode->textRes = 600;
    mode->pclMediaCode = -1;
    mode->pclQualityCode = -1;
    mode->quality = qualityDraft;
    mode->mediaType = mediaPhoto;
    m_modes[4] = mode; // NVBFastNormalMode
    m_modeCount = 5;
}

int32_t NVBYew::FullBleedInfo(int32_t, int32_t& kind, float values[4])
{
    return SetBleed(kind, values, 0.12f, 0.06f, 0.05f, 0.03f, 4);
}

} // namespace trux
