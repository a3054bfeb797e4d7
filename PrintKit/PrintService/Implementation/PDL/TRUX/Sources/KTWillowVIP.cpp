/*
 * Drives ink-jet printers that take their rows through Mode10 and report their state as
 * hexadecimal digits in the device ID. Construction checks the pens, probes the firmware and then
 * builds nine modes; KTGenericVIP adds five more and replaces the pen, paper and margin rules.
 * statusLevel() tells how the status digits are laid out, so the pen reader, the warnings and
 * DeviceStatus branch on it. The header classes write the job opening in a fixed order and
 * position the first row of a page.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KTWillowVIP.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/DeviceID.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode10.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PaperTable.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

#include <cmath>
#include <cstring>

namespace trux {

namespace {

// The RGB print modes of the VIP families.
struct VIPModeRow {
    int32_t quality, media, colorMode, resolution, pclMedia, pclQuality, twoSided, font;
};

// kind picks the class: 1 and 3 give the gray types, other values a plain PrintMode. Colour
// matching is off, and a resolution of 300 is not written, so those rows keep what the constructor
// set.
PrintMode* MakeVIPMode(const VIPModeRow& s, int kind)
{
    PrintMode* mode;
    if (kind == 1)
        mode = new GrayMode(nullptr);
    else if (kind == 3)
        mode = new CMYGrayMode(nullptr);
    else
        mode = new PrintMode();
    mode->colorMatchFlag = 0;
    mode->wimbleFlag = 1;
    mode->quality = s.quality;
    mode->mediaType = s.media;
    mode->colorMode = s.colorMode;
    if (s.resolution != 300) {
        mode->resX[0] = mode->resY[0] = s.resolution;
        mode->baseResX = mode->baseResY = s.resolution;
    }
    mode->pclMediaCode = s.pclMedia;
    mode->pclQualityCode = s.pclQuality;
    mode->twoSidedCapable = s.twoSided;
    mode->fontCapable = s.font;
    return mode;
}

// Positions 0 to 8 of the VIP list; kind 1 gray (one ink), 3 CMY gray.
const struct {
    VIPModeRow row;
    int kind;
} kMapleModes[9] = {
    { { qualityDraft, mediaPlain, colorBlackOnly, 300, 0, -1, 1, 1 }, 1 },   // GrayModeKTMaple
    { { qualityNormal, mediaPlain, colorColor, 300, -1, 0, 1, 1 }, 0 },      // KTMapleMode
    { { qualityNormal, mediaPlain, colorCompositeGray, 300, -1, 0, 1, 0 }, 3 }, // KTMapleCMYGrayMode
    { { qualityDraft, mediaPlain, colorCompositeGray, 300, -1, -1, 1, 0 }, 3 }, // KTMapleCMYDraftGrayMode
    { { qualityNormal, mediaPlain, colorBlackOnly, 300, 0, 0, 1, 0 }, 1 },   // KTMapleKGrayMode
    { { qualityHiResPhoto, mediaPhoto, colorColor, 1200, 5, 1, 0, 0 }, 0 },  // KTMaple2400Mode
    { { qualityDraft, mediaPlain, colorColor, 300, -1, -1, 1, 0 }, 0 },      // KTMapleDraftMode
    { { qualityBest, mediaPhoto, colorColor, 300, 3, 1, 1, 0 }, 0 },         // KTMapleBestMode
    { { qualityNormal, mediaPhoto, colorColor, 300, 3, 0, 1, 0 }, 0 },       // KTMaplePhotoNormalMode
};

// Rows 0 to 4 become m_modes[9] to m_modes[13] in KTGenericVIP, which picks row 1 as the gray one
// by its index and not by its colorMode.
const VIPModeRow kGenericModes[5] = {
    { qualityFastDraft, mediaPlain, colorColor, 300, 0, -2, 1, 1 },     // VIPFastDraftMode
    { qualityFastDraft, mediaPlain, colorBlackOnly, 300, 0, -2, 1, 1 }, // VIPGrayFastDraftMode
    { qualityAuto, mediaPlain, colorColor, 600, -1, -3, 0, 1 },         // VIPAutoPQMode
    { qualityFastDraft, mediaPhoto, colorColor, 300, 5, -2, 0, 1 },     // VIPFastPhotoMode
    { qualityBest, mediaCDDVD, colorColor, 600, 7, 1, 0, 1 },           // VIPCDDVDMode
};

// Models whose firmware answers the job-name probe.
const char* const kProbeModels[3] = { "VQ Workline 6500", "VQ Workline 7000", "VQ Photoline C5300" };

} // namespace

PrintMode* KTWillowVIP::BuildMapleMode(int index)
{
    PrintMode* mode = MakeVIPMode(kMapleModes[index].row, kMapleModes[index].kind);
    // The probe result decides whether the first mode is font capable, so m_probe must be set
    // before this runs.
    if (index == 0)
        mode->fontCapable = m_probe == 0 ? 0 : 1;
    return mode;
}

KTWillowVIP::KTWillowVIP(SystemServices* services, int32_t flag)
    : Printer(services)
{
    m_separateBlackPlane = true;
    // A nonzero flag skips the pen check, just as a missing device ID does. A failed check returns
    // with m_result set and no modes built.
    if (flag || !m_deviceIDCapable) {
        m_penType = penBoth;
    } else {
        m_statusPolling = 1;
        Result r = CheckPens();
        if (r != kOK) {
            m_result = r;
            return;
        }
    }
    m_probe = Probe();
    for (int i = 0; i < 9; ++i)
        m_modes[i] = BuildMapleMode(i);
    // These are indexes into kMapleModes: bookmark 1, for example, is the 1200 row at position 5.
    // They must follow any change of row order, and KTGenericVIP relies on bookmark 1 as well.
    m_bookmarks[0] = 3;
    m_bookmarks[1] = 5;
    m_bookmarks[2] = 6;
    m_bookmarks[3] = 8;
    m_modeCount = 9;
    m_compositeTwoSided = 1;
    m_duplexDryTime = 0;
}

// Returns 0 only for a listed model that echoed the planted job name and then kept a readable name
// other than NEWDRIVERWARE through four polls. Printers without a device ID, unlisted models and
// steps that fail before that give 1.
int32_t KTWillowVIP::Probe()
{
    if (!m_deviceIDCapable)
        return 1;
    std::string model = m_services->modelName();
    bool listed = false;
    for (const char* m : kProbeModels)
        listed = listed || model == m;
    if (!listed)
        return 1;
    // Cuts out the text between ";J:" and the next ";", or the end of the ID, and strips trailing
    // blanks: ";J:TEST  ;" gives "TEST". False means that there is no such field or no readable
    // ID.
    auto jobName = [&](std::string& name) -> bool {
        Result r;
        std::string id = FreshDeviceIDText(true, r);
        size_t j = id.find(";J:");
        if (r != kOK || j == std::string::npos)
            return false;
        size_t end = id.find(';', j + 3);
        name = id.substr(j + 3, (end == std::string::npos ? id.size() : end) - j - 3);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        return true;
    };
    // Plants a known job name first. Seeing it come back shows that the printer has worked through
    // the data sent so far, so a later change of name can be put down to the block that follows.
    if (Flush(10000) != kOK || Send("\033%-12345X") != kOK || Send("@PJL JOB NAME = \"_PJL_pjl_PJL_pjl_\"\n") != kOK || Flush(10000) != kOK)
        return 1;
    std::string name;
    bool seen = false;
    for (int i = 0; i < 120 && !seen; ++i) {
        if (!jobName(name))
            return 1;
        seen = name == "_PJL_pjl_PJL_pjl_";
        if (!seen && m_services->BusyWait(100))
            return 1;
    }
    if (!seen)
        return 1;
    static const uint8_t block[10] = { 0x1B, '*', 'o', '5', 'W', 0x0D, 0x06, 0x00, 0x00, 0x01 };
    if (Send("@PJL ENTER LANGUAGE=") != kOK || Send("PCL3") != kOK || Send("\n") != kOK || Send(block, sizeof block) != kOK || Flush(10000) != kOK)
        return 1;
    int32_t answer = 0;
    for (int i = 0; i < 4; ++i) {
        if (!jobName(name) || name == "NEWDRIVERWARE") {
            answer = 1;
            break;
        }
        m_services->BusyWait(100);
    }
    Send("\033%-12345X");
    return answer;
}

Header* KTWillowVIP::NewHeader(PrintContext* context)
{
    return new HeaderKTMaple(context, this);
}

Compressor* KTWillowVIP::NewCompressor(uint32_t rowSize)
{
    return new Mode10(m_services, this, rowSize);
}

int32_t KTWillowVIP::StatusDigit(size_t offset, int32_t query)
{
    if (!m_deviceIDCapable)
        return -1;
    Result r;
    std::string id = FreshDeviceIDText(query != 0, r);
    return r == kOK ? StatusFieldDigit(id, offset) : -1;
}

int32_t KTWillowVIP::StatusFlags(int32_t query)
{
    int32_t digit = StatusDigit(8, query);
    return digit < 0 ? 0 : digit;
}

// Bits 1 and 8 must both be set: 9 gives 1, while 8 gives 0. A failed read arrives from
// StatusFlags as 0 and so gives 0.
int32_t KTWillowVIP::FamilyFlagC(int32_t query)
{
    int32_t flags = StatusFlags(query);
    return (flags & 1) && (flags & 8) ? 1 : 0;
}

int32_t KTWillowVIP::LargestPaper()
{
    return FamilyFlagC(1) ? 3 : -1;
}

int32_t KTWillowVIP::SourceQuery(const PrintMode* mode)
{
    return mode && (mode->pclMediaCode == -1 || mode->pclMediaCode == 0) ? 1 : 0;
}

// Kind 2 keeps just the low byte, so 300 is stored as 44. Kinds not handled here are ignored and
// still return kOK.
Result KTWillowVIP::SetParameter(int32_t kind, int32_t value)
{
    if (kind == 2)
        m_duplexDryTime = static_cast<uint8_t>(value);
    else if (kind == 1)
        SetParameterPair(value, value);
    else if (kind == 0)
        m_parameter = value;
    return kOK;
}

int32_t KTWillowVIP::GetParameter(int32_t kind)
{
    return kind == 2 ? m_duplexDryTime : 0;
}

Result KTWillowVIP::SendMaintenanceCommand()
{
    Result r = Printer::SendMaintenanceCommand();
    if (r != kOK)
        return r;
    static const char push[] = "\033%Puifp.multi_button_push 3;udw.quit;\033%-12345X";
    return WriteToDevice(reinterpret_cast<const uint8_t*>(push), sizeof push - 1);
}

int32_t KTWillowVIP::DeviceStatus(uint8_t statusByte)
{
    int32_t level = m_services->statusLevel();
    if (level <= 5 && m_deviceIDCapable) {
        Result r;
        std::string id = FreshDeviceIDText(true, r);
        if (r != kOK)
            return 16;
        size_t s = id.find(";S:");
        if (s == std::string::npos)
            return 16;
        if (s + 5 < id.size() && id[s + 5] == '9')
            return 6;
        // The two-character state code sits further along at higher levels: s + 17 below level 3,
        // s + 19 at levels 3 and 4, s + 23 at level 5. With ";S:" at 40 and level 3, the code is
        // read at 59 and 60.
        size_t at = s + (level < 3 ? 17 : level <= 4 ? 19 : 23);
        if (at + 1 < id.size()) {
            char a = id[at], b = id[at + 1];
            if (a == '0' && b == '9')
                return 5;
            if (a == '0' && (b == 'c' || b == 'C'))
                return 20;
            if (a == '0' && (b == 'e' || b == 'E'))
                return 19;
            if (a == '0' && (b == 'f' || b == 'F'))
                return 7;
            if (a == '0' && b == '5')
                return 2;
            if (a == '1' && b == '0')
                return 19;
        }
        if (CheckPens() != kOK)
            return 16;
    }
    if (m_statusByteCapable) {
        if ((statusByte & 0x08) && (statusByte & 0x20))
            return 5;
        if (statusByte & 0x20)
            return 19;
    }
    if (m_services->PrinterAlive() != 0)
        return 16;
    // Each call that gets this far adds one step, so the answer turns from 0 to 4 once the total
    // passes 119 with a device ID, or reaches 60 without one.
    m_busyTime += m_busyStep;
    if (m_deviceIDCapable)
        return m_busyTime > 119 ? 4 : 0;
    return m_busyTime >= 60 ? 4 : 0;
}

// Reads the pens into both penType and m_penType. When the level is 6 or more, or the status field
// cannot be found, both pens are assumed and kOK is returned. Error returns can leave penType
// unset.
Result KTWillowVIP::ReadPens(int32_t& penType, int32_t query)
{
    std::string field, id;
    size_t offset = 0;
    int32_t level = m_services->statusLevel();
    if (level >= 6 || LocateStatusField(field, offset, id, query != 0) != kOK || offset == std::string::npos) {
        penType = m_penType = penBoth;
        return kOK;
    }
    m_missingPens = 0;
    // The first character is the number of pens as a hex digit. A field shorter than 8 characters
    // per pen is rejected: a count of 2 needs at least 16.
    int n = field.empty() ? -1 : HexDigitValue(field[0]);
    if (n < 0 || field.size() < size_t(8 * n))
        return kBadDeviceID;
    auto byteAt = [&](size_t at) {
        int hi = at < field.size() ? HexDigitValue(field[at]) : -1;
        int lo = at + 1 < field.size() ? HexDigitValue(field[at + 1]) : -1;
        return (hi < 0 || lo < 0) ? -1 : hi * 16 + lo;
    };
    if (level == 1) {
        if (n < 2)
            return kPensUnsuitable;
        // Eight characters per pen follow the count, so the first pen's bytes start at 1 and 3 and
        // the second's at 9 and 11. The mask drops the low three bits of b1, so 0x10 to 0x17 pass;
        // AfterModeSelected reads those bits separately.
        int b0 = byteAt(1), b1 = byteAt(3);
        bool black;
        if (b0 == 0xC1 && (b1 & 0xF8) >= 16 && (b1 & 0xF8) <= 23)
            black = true;
        else if (b0 == 0xC0) {
            black = false;
            m_missingPens = 1;
        } else
            return kPensUnsuitable;
        int c0 = byteAt(9), c1 = byteAt(11);
        if (c0 == 0xC2 && c1 == 8)
            penType = black ? penBoth : penColor;
        else if (c0 == 0xC0) {
            penType = black ? penBlack : penUnknown;
            m_missingPens = 1;
        } else
            return kPensUnsuitable;
        m_penType = penType;
        return kOK;
    }
    if (offset >= 2 && id[offset - 1] == '1' && id[offset - 2] == '1')
        return kPensUnsuitable;
    // Pen entries are stepped through four characters at a time here, and the first character
    // tells the pen: 5 is black, while 6, 7 or 8 counts as colour. One colour entry beside the
    // black one is enough for penBoth.
    if (level == 3) {
        bool black = false, color = false;
        for (int e = 0; e < n; ++e) {
            size_t at = 1 + 4 * size_t(e);
            char c = at < field.size() ? field[at] : 0;
            if (c == '5')
                black = true;
            else if (c == '6' || c == '7' || c == '8')
                color = true;
            else if (c == 0)
                ++m_missingPens;
        }
        penType = black && color ? penBoth : black ? penBlack : color ? penColor : penUnknown;
        m_penType = penType;
        return m_missingPens ? 8 : kOK;
    }
    penType = m_penType = penBoth;
    return kOK;
}

// Only kPensUnsuitable leads to a retry: the power-on command is written, the channel is reset and
// the pens are read once more, with that second result returned as it is. A nonzero BusyWait is
// taken as a cancel.
Result KTWillowVIP::ReadPensWithPowerRetry()
{
    int32_t pen = penUnknown;
    Result r = ReadPens(pen, 1);
    if (r != kPensUnsuitable)
        return r;
    if (m_services->BusyWait(2000))
        return kCancelled;
    static const char powerOn[] = "\033%Puifp.power 1;udw.quit;\033%-12345X";
    WriteToDevice(reinterpret_cast<const uint8_t*>(powerOn), sizeof powerOn - 1);
    r = m_services->ResetChannel();
    if (r != kOK)
        return r;
    if (m_services->BusyWait(2500))
        return kCancelled;
    return ReadPens(pen, 1);
}

Result KTWillowVIP::CheckPens()
{
    if (!m_deviceIDCapable)
        return kOK;
    Result r = ReadPensWithPowerRetry();
    if (r != kOK)
        return r;
    if (m_penType == penBoth || m_penType == 6)
        return kOK;
    // Waiting happens only at level 1. ReadPens updates m_penType on each pass, which is what ends
    // the loop once both pens are found.
    while (m_services->statusLevel() == 1 && m_penType != penBoth) {
        m_services->DisplayStatus(m_penType == penColor ? 12 : m_penType == penBlack ? 11 : 13);
        if (m_services->BusyWait(500))
            return kCancelled;
        int32_t pen;
        r = ReadPens(pen, 1);
        if (r != kOK)
            return r;
    }
    m_services->DisplayStatus(0);
    return kOK;
}

// Turns the pens' status digits into a warning, given as a negative number. A field that cannot be
// found, or digits that do not fit the expected layout, give kOK, so they raise no warning.
Result KTWillowVIP::AfterModeSelected()
{
    if (!m_deviceIDCapable)
        return kOK;
    std::string field, id;
    size_t offset = 0;
    if (LocateStatusField(field, offset, id, false) != kOK || field.empty())
        return kOK;
    int32_t level = m_services->statusLevel();
    if (level == 1) {
        if (field.size() < 13 || field.compare(0, 3, "2C1") != 0)
            return kOK;
        // Status characters are hexadecimal digits.
        int a = HexDigitValue(field[4]), b = HexDigitValue(field[12]);
        if (a < 0 || b < 0)
            return kOK;
        // The remainder keeps the low three bits: with digits 6 and 8, a stays 6 and b becomes 0,
        // so the result is -4.
        a %= 8;
        b %= 8;
        if (a >= 5 && b >= 5)
            return -3;
        return a >= 5 ? -4 : b >= 5 ? -5 : 0;
    }
    int n = HexDigitValue(field[0]);
    if (n < 0)
        return kOK;
    if (level == 3) {
        Result warning = 0;
        int seen = 0;
        for (int e = 0; e < n; ++e) {
            size_t at = 1 + 4 * size_t(e);
            if (at + 1 >= field.size())
                break;
            char c = field[at];
            int v = HexDigitValue(field[at + 1]);
            // On a single digit the mask leaves the bit of value 2, so 2, 3, 6 and 7 count but 4
            // does not. One marked pen gives its own code; a second turns it into -21.
            if ((c >= '5' && c <= '8') && v >= 0 && (v & 0xF2)) {
                if (++seen == 1)
                    warning = c == '5' ? -4 : c == '6' ? -18 : c == '7' ? -19 : -20;
                else
                    warning = -21;
            }
        }
        return warning;
    }
    int K = 0, C = 0, E = 0, D = 0;
    for (int e = 0; e < n; ++e) {
        // Eight characters per pen, of which the first four are used. In "C112" the byte 0xC1 has
        // its top bit set and kind 1 in its low six bits, and 0x12 leaves 2 after the remainder,
        // so K becomes 2 and, alone, gives -4.
        size_t at = 1 + 8 * size_t(e);
        if (at + 3 >= field.size())
            break;
        int b0 = HexDigitValue(field[at]) * 16 + HexDigitValue(field[at + 1]);
        int b1 = HexDigitValue(field[at + 2]) * 16 + HexDigitValue(field[at + 3]);
        if (b0 < 0 || b1 < 0 || !(b0 & 0x80))
            continue;
        int kind = b0 % 64;
        if (kind < 1 || kind > 10)
            continue;
        int lvl = b1 % 8;
        (kind == 1 ? K : kind == 3 ? E : kind == 10 ? D : C) = lvl;
    }
    bool k = K >= 2, c = C >= 2, ee = E >= 2, d = D >= 2;
    if (!k && !c && !ee && !d)
        return 0;
    // The larger sets contain the smaller ones, so they are tested first: with k, c and ee all
    // set, the test for k and c would otherwise return -3 instead of -17.
    if (k && c && ee)
        return -17;
    if (c && d && ee)
        return -16;
    if (k && c)
        return -3;
    if (ee && k)
        return -12;
    if (d && c)
        return -15;
    if (ee && d)
        return -14;
    if (k || c)
        return (ee && c) ? -13 : k ? -4 : -5;
    if (d || ee)
        return ee ? -10 : -11;
    return c ? -5 : 0;
}

// ---- KTGenericVIP ----------------------------------------------------------

KTGenericVIP::KTGenericVIP(SystemServices* services, int32_t flag)
    : KTWillowVIP(services, flag)
{
    // The base constructor has already run with its own CheckPens, because a virtual call inside a
    // constructor does not reach a derived class. If it failed, there are no modes to extend.
    if (m_result != kOK)
        return;
    if (flag || !m_deviceIDCapable) {
        m_penType = penBoth;
    } else {
        m_statusPolling = 1;
        // Now the override of this class runs. Its failure is not passed on: both pens are assumed
        // and construction continues.
        if (CheckPens() != kOK)
            m_penType = penBoth;
        m_result = kOK;
    }
    for (int i = 0; i < 5; ++i)
        m_modes[9 + i] = MakeVIPMode(kGenericModes[i], i == 1 ? 1 : 0);
    m_modes[12]->wimbleFlag = 0;
    m_modeCount = 14;
    for (int i = 0; i < 14; ++i) {
        m_modes[i]->fontCapable = 0;
        // Entry p holds p itself, so each mode lists the pen values 0 to 11.
        for (int p = 0; p < 12; ++p)
            m_modes[i]->pens[p] = p;
    }
    m_modes[m_bookmarks[1]]->pclQualityCode = 2;
}

// The pointers themselves are stored, so the mode objects passed in are used directly and not
// copied.
void KTGenericVIP::SetModes(PrintMode* const* modes, int32_t count)
{
    DeleteModes();
    for (int32_t i = 0; i < count && i < kMaxModes; ++i)
        m_modes[i] = modes[i];
    m_modeCount = count;
}

Header* KTGenericVIP::NewHeader(PrintContext* context)
{
    return new HeaderKTGenericVIP(context, this);
}

int32_t KTGenericVIP::MediaSourceAvailable(int32_t query)
{
    int32_t digit = StatusDigit(8, query);
    return digit < 0 ? 0 : (digit >> 2 & 1);
}

int32_t KTGenericVIP::FamilyFlagD(int32_t query)
{
    int32_t digit = StatusDigit(6, query);
    return digit < 0 ? 0 : (digit >> 2 & 1);
}

// The low three bits of the digit select the entry, so 9 acts like 1 and gives 4. Levels up to 2
// and failed reads give -1.
int32_t KTGenericVIP::LargestPaper()
{
    if (m_services->statusLevel() <= 2)
        return -1;
    int32_t digit = StatusDigit(17, 0);
    if (digit < 0)
        return -1;
    static const int32_t largest[8] = { -1, 4, 0, 6, 14, -1, -1, -1 };
    return largest[digit % 8];
}

// kind and values are cleared before anything else, so they are defined even when 0 is returned.
// PaperMargins ignores the return value and depends on that.
int32_t KTGenericVIP::FullBleedInfo(int32_t paper, int32_t& kind, float values[4])
{
    kind = 0;
    for (int i = 0; i < 4; ++i)
        values[i] = 0;
    auto set = [&](float a, float b, float c, float d, int32_t k) {
        values[0] = a;
        values[1] = b;
        values[2] = c;
        values[3] = d;
        kind = k;
        return 1;
    };
    int32_t f = m_services->statusLevel() >= 3 ? StatusDigit(18, 0) : -1;
    if (f >= 0) {
        bool small = paper == 3 || paper == 4 || paper == 5 || paper == 8 || paper == 9 || paper == 10 || paper == 24 || paper == 29;
        if (small) {
            // Papers 3 and 10 get kind 4 whatever the digit says. For the others its low two bits
            // decide: 3 gives 4, 1 gives 5, 2 gives 6 and 0 gives 1.
            int32_t k = (paper == 3 || paper == 10) ? 4 : (f & 3) == 3 ? 4 : (f & 1) ? 5 : (f & 2) ? 6 : 1;
            return set(0.12f, 0.06f, 0.05f, 0.03f, k);
        }
        if (f & 3)
            return set(0.216f, 0.149f, 0.098f, 0.051f, (f & 3) == 3 ? 4 : (f & 1) ? 5 : 6);
        return 0;
    }
    // Without a usable digit the paper number alone decides: paper 2 gets kind 4, paper 4 gets
    // kind 1.
    bool listed = (paper >= 0 && paper <= 5) || paper == 8 || paper == 9 || paper == 10 || paper == 24 || paper == 29;
    if (!listed)
        return 0;
    bool four = (paper >= 0 && paper <= 3) || paper == 10 || paper == 24 || paper == 29;
    return set(0.12f, 0.06f, 0.05f, 0.03f, four ? 4 : 1);
}

// Only a media code of -1 is replaced, and only for full-bleed pages; a code already chosen, such
// as 3, is left alone together with its quality.
void KTGenericVIP::AdjustHeaderCodes(int32_t fullBleed, int32_t mediaType, int32_t& mediaCode, int32_t& qualityCode)
{
    if (!fullBleed || mediaCode != -1)
        return;
    if (mediaType == mediaPhoto) {
        mediaCode = 3;
        qualityCode = 1;
    } else {
        mediaCode = 0;
        qualityCode = 0;
    }
}

Result KTGenericVIP::CheckPens()
{
    if (!m_deviceIDCapable)
        return kOK;
    m_penType = penUnknown;
    Result r = ReadPensWithPowerRetry();
    if (r != kOK && r != 8)
        return r;
    // A missing pen keeps the loop waiting only while the bit of value 4 in status digit 12 is
    // clear. If the digit cannot be read, the missing pen is no reason to wait.
    auto waiting = [&] {
        if (!m_missingPens)
            return false;
        int32_t digit = StatusDigit(12, 0);
        return digit >= 0 && !(digit & 4);
    };
    while (m_penType == penUnknown || waiting()) {
        m_services->DisplayStatus(13);
        if (m_services->BusyWait(500))
            return kCancelled;
        int32_t pen;
        r = ReadPens(pen, 1);
        if (r != kOK && r != 8)
            return r;
    }
    m_services->DisplayStatus(0);
    return kOK;
}

int32_t KTGenericVIP::PaperMargins(int32_t paper, float margins[4])
{
    if (paper == 25 || paper == 26) {
        margins[0] = margins[1] = margins[2] = margins[3] = 0.06f;
        return 1;
    }
    if (paper == 14) {
        margins[0] = 0.125f;
        margins[1] = 0.5f;
        margins[2] = 0.125f;
        margins[3] = 0.75f;
        return 1;
    }
    int32_t kind;
    float values[4];
    FullBleedInfo(paper, kind, values);
    margins[0] = margins[1] = margins[2] = 0.125f;
    // Kinds 4 to 6 allow the small fourth margin; kind 1, and the 0 of papers without full bleed,
    // get 0.5.
    margins[3] = (kind >= 4 && kind <= 6) ? 0.125f : 0.5f;
    return 1;
}

// ---- Headers ---------------------------------------------------------------

std::string HeaderKTMaple::Block(std::initializer_list<int> bytes)
{
    // A std::string keeps zero bytes, which many of these commands contain and at which a C string
    // would end.
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

HeaderKTMaple::HeaderKTMaple(PrintContext* context, Printer* printer)
    : Header(context, printer)
{
    int32_t source = context->mediaSource();
    SetMediaSourceCommand(source);
    if (source == 14) {
        SetMediaTypeCode(7);
        SetQualityCode(1);
    } else if (source == 4 || source > 7) {
        SetMediaTypeCode(0);
    }
}

// Opens the job in PJL, selects the language and sends the page setup. Margins go out only for
// plain PCL3, and a failed send ends the sequence with its error.
Result HeaderKTMaple::StartJob()
{
    bool extended = m_printer->ModeUsesExtendedLanguage(m_mode) != 0;
    for (const char* piece : { "\033E", "\033%-12345X", "@PJL ENTER LANGUAGE=", extended ? "PCL3GUI" : "PCL3", "\n" }) {
        Result r = Send(piece);
        if (r != kOK)
            return r;
    }
    Result r = SendPageSetup();
    if (r == kOK && !extended)
        r = SendMargins();
    if (r == kOK && m_context->mediaSource() == 14)
        r = Send(Block({ 0x1B, '*', 'o', '5', 'W', 0x0D, 0x03, 0x00, 0x04, 0x0C }));
    return r;
}

Result HeaderKTMaple::ConfigureRaster()
{
    // Each resolution goes out as two bytes, high byte first: 1200 becomes 0x04 0xB0. The payload
    // must stay at the 20 bytes announced before the W.
    int32_t x = m_resX[0], y = m_resY[0];
    return Send(Block({ 0x1B, '*', 'g', '2', '0', 'W', 0x06, 0x1F, 0x00, 0x02,
        x >> 8 & 255, x & 255, y >> 8 & 255, y & 255, 0x09, 0x00, 0x01, 0x01,
        x >> 8 & 255, x & 255, y >> 8 & 255, y & 255, 0x0A, 0x01, 0x20, 0x01 }));
}

Result HeaderKTMaple::SendFullBleedExtension()
{
    int32_t kind;
    float v[4];
    if (!m_context->fullBleed() || !m_printer->FullBleedInfo(m_context->paper(), kind, v))
        return kOK;
    // Converts to pixels, rounding to the nearest: at 600, 0.03 gives 18 for y and 0.05 gives 30
    // for x.
    int32_t y = static_cast<int32_t>(std::floor(v[3] * m_mode->baseResY + 0.5f));
    int32_t x = static_cast<int32_t>(std::floor(v[2] * m_mode->baseResX + 0.5f));
    Result r = Send(Block({ 0x1B, '*', 'o', '5', 'W', 0x0E, 0x02, 0x00, y >> 8 & 255, y & 255 }));
    if (r != kOK)
        return r;
    return Send(Block({ 0x1B, '*', 'o', '5', 'W', 0x0E, 0x01, 0x00, x >> 8 & 255, x & 255 }));
}

Result HeaderKTMaple::SendJobHeader()
{
    int32_t quality, media, colorMode, font;
    m_context->PrintModeSettings(quality, media, colorMode, font);
    // The source has to be changed before StartJob, which reads it from the context to decide
    // whether to send the extra block for source 14.
    if (media == mediaCDDVD) {
        m_context->setMediaSourceValue(14);
        SetMediaSourceCommand(14);
        SetMediaTypeCode(7);
        SetQualityCode(1);
    }
    Result r = StartJob();
    if (r != kOK)
        return r;
    if (m_mode->duplexMode) {
        r = Send("\033&l2S");
        if (r != kOK)
            return r;
        if (int32_t dry = m_printer->GetParameter(2)) {
            // These are 15 of the 16 payload bytes; the drying time sent next is the last one, so
            // nothing may come between the two sends.
            Send(Block({ 0x1B, '&', 'b', '1', '6', 'W', 0x50, 0x4D, 0x4C, 0x20, 0x04, 0x00, 0x06, 0x01, 0x04, 0x01, 0x04, 0x01, 0x06, 0x08, 0x01 }));
            r = Send(Block({ dry & 255 }));
            if (r != kOK)
                return r;
        }
    }
    r = Send(Block({ 0x1B, '*', 'v', '6', 'W', 0x02, 0x03, 0x03, 0x08, 0x08, 0x08 }));
    if (r == kOK)
        r = ConfigureRaster();
    if (r != kOK)
        return r;
    if (m_inkCount == 1) {
        r = Send(Block({ 0x1B, '*', 'o', '5', 'W', 0x0B, 0x01, 0x00, 0x00, 0x02 }));
        if (r != kOK)
            return r;
    } else if (m_mode->colorMode == colorCompositeGray) {
        Send(Block({ 0x1B, '*', 'o', '5', 'W', 0x0B, 0x01, 0x00, 0x00, 0x01 }));
    }
    r = Send(Command("&u", m_resX[0], 'D'));
    if (r == kOK)
        r = Send(Command("*r", m_context->outputWidth(), 'S'));
    if (r != kOK)
        return r;
    if (m_context->paper() == PaperTable::kCustom) {
        // Sizes are in base-resolution pixels, cut to whole numbers: a width of 8.5 at 600 is
        // 5100, sent as 0x13 0xEC.
        int32_t w = static_cast<int32_t>(m_context->PhysicalWidth() * m_mode->baseResX);
        int32_t h = static_cast<int32_t>(m_context->PhysicalHeight() * m_mode->baseResY);
        Send(Block({ 0x1B, '*', 'o', '5', 'W', 0x0E, 0x05, 0x00, w >> 8 & 255, w & 255, 0x1B, '*', 'o', '5', 'W', 0x0E, 0x06, 0x00, h >> 8 & 255, h & 255 }));
    }
    r = SendFullBleedExtension();
    if (r == kOK)
        r = Send("\033&l-2H");
    if (r == kOK)
        r = Send("\033*r1A");
    if (r != kOK)
        return r;
    // Pages narrower than 8 in the plain language get one extra row at position 0. Its 23
    // announced bytes are 0x12, 18 of 0xFF and the last four, so a change to any part must change
    // the count.
    if (!m_printer->ModeUsesExtendedLanguage(m_mode) && m_context->PhysicalWidth() < 8.0f) {
        std::string pad = Block({ 0x1B, '*', 'p', '0', 'Y', 0x1B, '*', 'b', '2', '3', 'W', 0x12 });
        pad += std::string(18, '\xFF');
        pad += Block({ 0xCE, 0x7F, 0xFF, 0xFF });
        r = Send(pad);
    }
    return r;
}

Result HeaderKTGenericVIP::PositionRow(int32_t row)
{
    // Positions only the first row of a page: row 40 sends "*p40Y", and later calls return at once
    // until FormFeed clears the field. A row of 0 leaves the field at 0, so the next call sends
    // again.
    if (m_rememberedRow != 0)
        return kOK;
    m_rememberedRow = row;
    return Send(Command("*p", row, 'Y'));
}

Result HeaderKTGenericVIP::FormFeed()
{
    m_rememberedRow = 0;
    return Send("\f");
}

} // namespace trux
