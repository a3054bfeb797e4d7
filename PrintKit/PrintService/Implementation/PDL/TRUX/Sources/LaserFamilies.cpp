/*
 * Drives laser printers by sending PCL5 raster data inside a PJL job. A header object sends the
 * job set-up, the printer object handles rows, skips and status, and the header then ends pages
 * and the job. For colour printers a black-only flag, written while the job header goes out, picks
 * both the compressor and the compression command, so the two have to agree. The printer's address
 * serves as the job number: it goes out in the job name, and status replies are matched against
 * it.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/LaserFamilies.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ColorMaps.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode2.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode3.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PaperTable.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace trux {

namespace {

// The map matters only for gray modes; colour modes ignore it and clear colorMatchFlag. textRes
// starts equal to the raster resolution, and a caller may overwrite it afterwards, as RWMono does.
PrintMode* LaserMode(bool gray, const ColorMap* map, int32_t resolution, int32_t quality, int32_t media, int32_t pclQuality)
{
    PrintMode* mode = gray ? new GrayMode(map) : new PrintMode();
    if (!gray)
        mode->colorMatchFlag = 0;
    mode->SetAllResolutions(resolution, resolution);
    mode->textRes = resolution;
    mode->quality = quality;
    mode->mediaType = media;
    mode->pclQualityCode = pclQuality;
    mode->twoSidedCapable = 1;
    mode->fontCapable = 1;
    return mode;
}

int32_t LaserMargins(float margins[4])
{
    margins[0] = margins[1] = 0.25f;
    margins[2] = margins[3] = 0.2f;
    return 1;
}

// The number after `key`, skipping `skip` characters and then to the first
// digit; -1 when there is none.
long NumberAfter(const std::string& text, const char* key, size_t skip)
{
    size_t at = text.find(key);
    if (at == std::string::npos)
        return -1;
    // The skip counts from the start of the key, not from its end. For NAME = "123" with a skip of
    // 6 the scan begins just after the equals sign and stops at the 1.
    at += skip;
    while (at < text.size() && !(text[at] >= '0' && text[at] <= '9'))
        ++at;
    if (at >= text.size())
        return -1;
    return strtol(text.c_str() + at, nullptr, 10);
}

} // namespace

// The order of the tests decides the answer: the job check comes first, then END, then CANCEL, and
// the CODE number last. A printer without device ID support, an empty reply or a reply with no
// code keeps the previous status.
int32_t LaserStatusFromReply(Printer& printer, SystemServices* services, int32_t previous, unsigned long jobNumber)
{
    if (!printer.deviceIDCapable())
        return previous;
    unsigned char buffer[257] = {};
    size_t count = 256;
    Result r = services->FromDevice(buffer, count);
    if (r == kOK && count == 0)
        return previous;
    // The count that comes back is clamped to 256 so that the string stays inside the buffer.
    std::string text(reinterpret_cast<const char*>(buffer), std::min<size_t>(count, 256));
    // A reply that mentions JOB must also carry a NAME with this job's number. With no name or
    // another number it gives 0, so the end of someone else's job is not taken for the end of this
    // one.
    if (text.find("JOB") != std::string::npos) {
        if (text.find("NAME") == std::string::npos)
            return 0;
        long n = NumberAfter(text, "NAME", 6);
        if (n < 0 || static_cast<unsigned long>(n) != jobNumber)
            return 0;
    }
    if (text.find("END") != std::string::npos)
        return 1;
    if (text.find("CANCEL") != std::string::npos)
        return 2;
    long c = NumberAfter(text, "CODE", 4);
    if (c < 0)
        return previous;
    // Codes below 32000 give 0 and the tests below pick out single codes and bands: 41950 gives 5,
    // 42000 gives 19, and a code that matches none of them, such as 40000, gives 7.
    if (c < 32000)
        return 0;
    if (c == 40010 || c == 40020)
        return 13;
    if (c == 40021)
        return 6;
    if (c >= 41900 && c <= 41999)
        return 5;
    if (c == 40022 || (c >= 42000 && c <= 42999))
        return 19;
    return 7;
}

// ---- RWColor ---------------------------------------------------------------

RWColor::RWColor(SystemServices* services, int32_t, int32_t)
    : Printer(services)
{
    m_penType = penBoth;
    m_modes[0] = LaserMode(true, ColorMaps::SecondGray(), 600, qualityNormal, mediaPlain, 0);        // RWColorGrayMode
    m_modes[1] = LaserMode(false, nullptr, 300, qualityNormal, mediaPlain, 0);                        // RWColor300DPIMode
    m_modes[2] = LaserMode(false, nullptr, 600, qualityBest, mediaPhoto, 1);                          // RWColor600DPIMode
    m_modes[3] = LaserMode(false, nullptr, 150, qualityDraft, mediaPlain, -1);                        // RWColor150DPIMode
    m_modes[4] = LaserMode(true, ColorMaps::CommonBlackGray(), 300, qualityDraft, mediaPlain, -1);   // RWColorKDraftMode
    m_modes[5] = LaserMode(false, nullptr, 600, qualityBest, mediaPlain, 1);                          // RWColorPlainBestMode
    // Must equal the number of slots filled above, since they are assigned by hand.
    m_modeCount = 6;
}

// Copies the selected mode's vertical resolution, which SendRasterRow later tests for its periodic
// raster restart. With no mode selected the earlier value stays.
Header* RWColor::NewHeader(PrintContext* context)
{
    if (context->selectedMode())
        m_verticalResolution = context->selectedMode()->baseResY;
    return new HeaderRWColor(context, this, false);
}

// Depends on m_blackOnly, which HeaderRWColor::SendJobHeader sets, so the header must go out
// first. Mode2 pairs with the \033*b2M that StartRaster sends and Mode3 with \033*b3M; a mismatch
// would make the printer misread the rows.
Compressor* RWColor::NewCompressor(uint32_t rowSize)
{
    m_rasterStarted = 0;
    if (m_blackOnly)
        return new Mode2(m_services, rowSize);
    m_deltaCompressor = new Mode3(m_services, this, rowSize);
    return m_deltaCompressor;
}

// Clears the borrowed pointer when its compressor goes away, so that SkipRows does not flush a
// dead object. Another compressor's address leaves it alone.
void RWColor::ForgetCompressor(const Compressor* compressor)
{
    if (compressor && compressor == m_deltaCompressor)
        m_deltaCompressor = nullptr;
}

// The job number passed here has to match the one HeaderRWColor puts in the job name; both are the
// printer's address.
int32_t RWColor::DeviceStatus(uint8_t previous)
{
    return LaserStatusFromReply(*this, m_services, previous, JobNumber());
}

Result RWColor::ReadPens(int32_t& penType, int32_t)
{
    penType = m_penType = penBoth;
    return kOK;
}

Result RWColor::CheckPens()
{
    if (m_deviceIDCapable)
        m_penType = penBoth;
    return kOK;
}

int32_t RWColor::PaperMargins(int32_t, float margins[4])
{
    return LaserMargins(margins);
}

// The flush comes before the count test on purpose: SendRasterRow calls this with 0 just to flush.
// The move is absolute, so at position 100 a skip of 20 sends \033*p120Y.
Result RWColor::SkipRows(int32_t count)
{
    if (m_deltaCompressor) {
        Result r = m_deltaCompressor->FlushPending();
        if (r != kOK)
            return r;
    }
    if (count < 1)
        return kOK;
    m_rowPosition += count;
    char text[24];
    snprintf(text, sizeof text, "\033*p%dY", m_rowPosition);
    return Send(text);
}

Result RWColor::SendRasterRow(const RowRecord& row, int32_t)
{
    ++m_rowPosition;
    Result r;
    // Selects palette index 7 once, before the first row after NewCompressor or ResetPage has
    // cleared the flag.
    if (!m_rasterStarted) {
        r = Send("\033*v7S");
        if (r != kOK)
            return r;
        m_rasterStarted = 1;
    }
    char text[24];
    // The byte count goes out even when it is 0, so an empty row still advances the printer by one
    // row.
    snprintf(text, sizeof text, "\033*b%uW", row.colorSize);
    r = Send(text);
    if (r == kOK && row.colorSize && row.colorData)
        r = Send(row.colorData, row.colorSize);
    if (r != kOK)
        return r;
    // Colour rows at 600 vertical resolution restart the raster block whenever the position lands
    // on a multiple of 1200. The compressor is flushed first because \033*rC ends the block its
    // seed row belongs to, and compression mode 3 has to be chosen again after the new start.
    if (!m_blackOnly && m_verticalResolution == 600 && m_rowPosition % 1200 == 0) {
        r = SkipRows(0);
        if (r == kOK)
            r = Send("\033*rC\033*r1A\033*b3M");
    }
    return r;
}

// ---- RWMono ----------------------------------------------------------------

RWMono::RWMono(SystemServices* services, int32_t, int32_t)
    : Printer(services)
{
    m_penType = penBlack;
    const struct {
        int32_t resolution, text, quality, pclQuality;
    } specs[3] = { { 150, 300, qualityDraft, -1 }, { 300, 300, qualityNormal, 0 }, { 600, 600, qualityBest, 0 } };
    for (int i = 0; i < 3; ++i) {
        PrintMode* mode = LaserMode(true, ColorMaps::CommonBlackGray(), specs[i].resolution, specs[i].quality, mediaPlain, specs[i].pclQuality);
        // Overrides the value LaserMode set, so the 150 raster mode still places text at 300.
        mode->textRes = specs[i].text;
        m_modes[i] = mode;
    }
    m_modeCount = 3;
}

// Gives a sent job up to five rounds to report its end before the object goes. A nonzero BusyWait
// stops the wait, and a status of 1, the job's END, is shown first. The services object must
// therefore outlive the printer.
RWMono::~RWMono()
{
    if (!m_statusByteCapable || !m_jobSent)
        return;
    for (int i = 0; i < 5; ++i) {
        if (m_services->BusyWait(2000))
            break;
        if (DeviceStatus(0) == 1) {
            m_services->DisplayStatus(1);
            break;
        }
    }
}

Header* RWMono::NewHeader(PrintContext* context)
{
    // Set when the header is made, which is what lets the destructor wait for the job's end.
    m_jobSent = 1;
    return new HeaderRWMono(context, this);
}

Compressor* RWMono::NewCompressor(uint32_t rowSize)
{
    return new Mode2(m_services, rowSize);
}

int32_t RWMono::DeviceStatus(uint8_t previous)
{
    return LaserStatusFromReply(*this, m_services, previous, JobNumber());
}

Result RWMono::ReadPens(int32_t& penType, int32_t)
{
    penType = m_penType = penBlack;
    return kOK;
}

Result RWMono::CheckPens()
{
    if (m_deviceIDCapable)
        m_penType = penBlack;
    return kOK;
}

int32_t RWMono::PaperMargins(int32_t, float margins[4])
{
    return LaserMargins(margins);
}

// ---- Headers ---------------------------------------------------------------

HeaderRWColor::HeaderRWColor(PrintContext* context, Printer* printer, bool mono)
    : Header(context, printer)
    , m_mono(mono)
{
}

// Has to give the same number as the printer's own JobNumber, or status replies would never match
// the job.
unsigned long HeaderRWColor::JobNumber() const
{
    return reinterpret_cast<unsigned long>(m_printer);
}

// PJL lines must all precede ENTER LANGUAGE, after which the printer reads PCL. Job name and
// USTATUS lines go out only when the printer can report status. Mono sends density and draft
// settings before the job name, colour sends the name first.
Result HeaderRWColor::StartJob()
{
    int32_t r = m_mode->baseResY;
    char text[128];
    auto send = [&](const std::string& s) { return Send(s); };
    Result result = send("\033%-12345X");
    if (result != kOK)
        return result;
    snprintf(text, sizeof text, "@PJL SET PAGEPROTECT=AUTO\r\n@PJL SET RESOLUTION=%d\r\n", r);
    if ((result = send(text)) != kOK)
        return result;
    snprintf(text, sizeof text, "@PJL JOB NAME = \"%lu\"\r\n", JobNumber());
    std::string jobName = text;
    const char* draft = "@PJL SET RET=OFF\r\n@PJL SET ECONOMODE=ON\r\n";
    const char* status = "@PJL USTATUSOFF\r\n@PJL USTATUS DEVICE = ON\r\n@PJL USTATUS JOB = ON\r\n";
    bool statusBytes = m_printer->statusByteCapable();
    if (m_mono) {
        if ((result = send("@PJL SET DENSITY=5\r\n")) != kOK)
            return result;
        if (m_mode->quality == qualityDraft && (result = send(draft)) != kOK)
            return result;
        if (statusBytes && ((result = send(jobName)) != kOK || (result = send(status)) != kOK))
            return result;
    } else {
        if (statusBytes && (result = send(jobName)) != kOK)
            return result;
        if (m_mode->quality == qualityDraft && (result = send(draft)) != kOK)
            return result;
        if (statusBytes && (result = send(status)) != kOK)
            return result;
    }
    send(m_mode->duplexMode ? "@PJL SET DUPLEX=ON\r\n" : "@PJL SET DUPLEX=OFF\r\n");
    if ((result = send("@PJL ENTER LANGUAGE=")) != kOK || (result = send("PCL\r\n")) != kOK || (result = send("\033E")) != kOK)
        return result;
    if ((result = send(Command("&l", m_context->mediaSource(), 'H'))) != kOK)
        return result;
    // Replacing the closing A with a lowercase a chains paper size, line spacing and top margin
    // into one escape sequence: paper code 2 gives \033&l2a8c0E.
    std::string paper = Command("&l", PaperTable::PCLCode(m_context->paper()), 'A');
    paper.pop_back();
    if ((result = send(paper + "a8c0E")) != kOK)
        return result;
    snprintf(text, sizeof text, "\033*t%dR\033&u%dD", r, r);
    if ((result = send(text)) != kOK)
        return result;
    if ((result = SendMargins()) != kOK)
        return result;
    // Translates duplexMode to the PCL value: 0 stays 0, 2 becomes 1, and other values become 2.
    int32_t d = m_mode->duplexMode == 0 ? 0 : m_mode->duplexMode == 2 ? 1 : 2;
    if ((result = send(Command("&l", d, 'S'))) != kOK || (result = send("\033&l0O")) != kOK)
        return result;
    return send(Command("&l", m_context->copies(), 'X'));
}

// Works on RWColor only, because of the cast; HeaderRWMono overrides it. If the settings cannot be
// read, the job counts as colour.
Result HeaderRWColor::SendJobHeader()
{
    auto* printer = static_cast<RWColor*>(m_printer);
    int32_t quality, media, colorMode, font;
    bool blackOnly = m_context->PrintModeSettings(quality, media, colorMode, font) == kOK && colorMode == colorBlackOnly;
    // Must come before StartRaster below, which reads the flag to name the compression mode.
    printer->setBlackOnly(blackOnly);
    StartJob();
    if (!blackOnly) {
        // The explicit length of 6 keeps the leading zero byte; built from the bare literal, the
        // string would be empty.
        std::string setup = std::string("\033*v6W") + std::string("\x00\x03\x08\x08\x08\x08", 6);
        Result r = Send(setup);
        if (r == kOK)
            r = Send("\033*t18J");
        if (r == kOK)
            r = Send(std::string("\033*o3W") + std::string("\x06\x04\x06", 3));
        if (r != kOK)
            return r;
        // The index is 7 less 1 for red, 2 for green and 4 for blue, so red gets 6, yellow 4,
        // white 0 and black 7.
        const struct {
            int red, green, blue, index;
        } palette[8] = { { 255, 255, 255, 0 }, { 255, 0, 0, 6 }, { 0, 255, 0, 5 }, { 0, 0, 255, 3 }, { 255, 255, 0, 4 }, { 255, 0, 255, 2 }, { 0, 255, 255, 1 }, { 0, 0, 0, 7 } };
        for (const auto& p : palette) {
            r = Send(Command("*v", p.red, 'A') + Command("*v", p.green, 'B') + Command("*v", p.blue, 'C') + Command("*v", p.index, 'I'));
            if (r != kOK)
                return r;
        }
    }
    // The raster width has to be set before StartRaster opens the block.
    Result r = Send(Command("*r", m_context->outputWidth(), 'S'));
    return r == kOK ? StartRaster() : r;
}

// The EOJ line repeats the number from StartJob so that the printer can pair the two. In mono, a
// failure here still lets the closing escape be tried.
Result HeaderRWColor::EndJob()
{
    if (m_printer->statusByteCapable()) {
        char text[96];
        snprintf(text, sizeof text, "\033E\033%%-12345X@PJL EOJ NAME = \"%lu\"\r\n@PJL RESET\r\n", JobNumber());
        Result r = Send(text);
        if (r != kOK && !m_mono)
            return r;
    }
    return Send("\033%-12345X");
}

// Only row 0 needs a command; later moves are the absolute ones from RWColor::SkipRows.
Result HeaderRWColor::PositionRow(int32_t row)
{
    return row == 0 ? Send("\033*p0Y") : kOK;
}

// Clears the row count along with the page, since the next page's absolute positions start again
// from 0.
Result HeaderRWColor::FormFeed()
{
    static_cast<RWColor*>(m_printer)->ResetPage();
    return Send("\f");
}

Result HeaderRWColor::StartRaster()
{
    Result r = Send("\033*r1A");
    if (r != kOK)
        return r;
    // Testing m_mono first keeps the cast away from an RWMono, which is not an RWColor.
    bool blackOnly = m_mono || static_cast<RWColor*>(m_printer)->blackOnly();
    return Send(blackOnly ? "\033*b2M" : "\033*b3M");
}

// Sends no palette and no raster width, just the shared job start and the raster start.
Result HeaderRWMono::SendJobHeader()
{
    StartJob();
    return StartRaster();
}

} // namespace trux
