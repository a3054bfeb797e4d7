/*
 * Builds the PCL escape sequences that surround the raster data and sends them through the
 * printer. The constructor turns the selected mode, paper and media source into ready-made command
 * strings, and the later calls send these or format new ones from the mode and the context. The
 * setters replace a stored string, so they take effect only if called before SendPageSetup. Most
 * senders stop at the first failure and return it.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Header.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PaperTable.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintMode.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace trux {

std::string Header::Command(const char* prefix, long n, char c)
{
    // For example "&l", 7 and 'H' give ESC &l7H.
    std::string s = "\033";
    s += prefix;
    s += std::to_string(n);
    s += c;
    return s;
}

Header::Header(PrintContext* context, Printer* printer)
    : m_printer(printer)
    , m_context(context)
    , m_mode(context->selectedMode())
{
    assert(m_mode);
    for (int i = 0; i < 6; ++i) {
        m_resX[i] = m_mode->resX[i];
        m_resY[i] = m_mode->resY[i];
    }
    m_inkCount = m_mode->inkCount;
    // Comes before the media and quality commands are built, since those read the same two mode
    // fields.
    printer->AdjustHeaderCodes(context->fullBleed(), context->requestedMedia(), m_mode->pclMediaCode, m_mode->pclQualityCode);
    SetMediaTypeCode(m_mode->pclMediaCode);
    SetQualityCode(m_mode->pclQualityCode);
    m_paperSizeCommand = Command("&l", PaperTable::PCLCode(context->paper()), 'A');
    int32_t source = context->mediaSource();
    static const int32_t accepted[] = { -1, 1, 2, 3, 4, 5, 6, 7, 14 };
    bool ok = false;
    for (int32_t a : accepted)
        ok = ok || a == source;
    // Sources outside the accepted set are sent as automatic.
    if (!ok)
        source = 7;
    // Source 5 stands only if the printer answers yes for MediaSourceAvailable(1); otherwise
    // source 1 is requested.
    if (source == 5 && !printer->MediaSourceAvailable(1))
        source = 1;
    SetMediaSourceCommand(source);
    // The ink count goes out negated, so four inks give ESC *r-4U.
    m_planesCommand = Command("*r", -m_inkCount, 'U');
}

void Header::SetMediaSourceCommand(int32_t source)
{
    m_mediaSourceCommand = Command("&l", source, 'H');
}

void Header::SetMediaTypeCode(int32_t code)
{
    m_mediaTypeCommand = Command("&l", code, 'M');
}

void Header::SetQualityCode(int32_t code)
{
    // Codes outside -3 to 3 are sent as 0.
    m_qualityCommand = Command("*o", (code < -3 || code > 3) ? 0 : code, 'M');
}

Result Header::Send(const std::string& bytes)
{
    // Passes the explicit size because ConfigureRaster puts zero bytes in its string, which a
    // null-terminated send would cut short.
    return m_printer->Send(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

Result Header::Send(const char* text)
{
    return m_printer->Send(text);
}

Result Header::Send(const uint8_t* bytes, size_t length)
{
    return m_printer->Send(bytes, length);
}

Result Header::EndJob()
{
    Result r = Send(std::string("\033E"));
    // A cancelled reset still goes on to the language exit below, so the printer is not left
    // inside the job. The reset's own result is then returned ahead of the exit's.
    if (r != kOK && r != kCancelled)
        return r;
    Result uel = Send(std::string("\033%-12345X"));
    return r != kOK ? r : uel;
}

Result Header::PositionRow(int32_t row)
{
    return Send(Command("*p", row, 'Y'));
}

Result Header::FormFeed()
{
    return Send(std::string("\f"));
}

Result Header::StartRaster()
{
    Result r = Send(std::string("\033*r1A"));
    if (r != kOK)
        return r;
    if (m_mode->compressFlag) {
        r = Send(std::string("\033*b9M"));
        return r != kOK ? r : Send(std::string("\033*b0S"));
    }
    return Send(std::string("\033*b0M"));
}

Result Header::ConfigureRaster()
{
    int32_t n = m_inkCount;
    // The count must match the bytes that follow: two leading bytes and six for each ink, so 26
    // for four inks.
    std::string s = Command("*g", 6 * n + 2, 'W');
    s += char(2);
    s += char(n);
    // Three inks have no black, so their entries start at plane 1, as in the halftoner.
    int first = n == 3 ? 1 : 0;
    for (int p = first; p < first + n && p < 6; ++p) {
        // Each value goes out high byte first: a resolution of 600 becomes 0x02 0x58, and two bits
        // a pixel become 4 levels, 0x00 0x04.
        int32_t levels = 1 << m_mode->bitsPerPixel[p];
        for (int32_t v : { m_resX[p], m_resY[p], levels }) {
            s += char(v >> 8 & 0xFF);
            s += char(v & 0xFF);
        }
    }
    return Send(s);
}

Result Header::StartJob()
{
    for (const char* piece : { "\033%-12345X", "@PJL ENTER LANGUAGE=", "PCL3", "\033E", "\n" }) {
        Result r = Send(piece);
        if (r != kOK)
            return r;
    }
    Result r = SendPageSetup();
    return r != kOK ? r : SendMargins();
}

Result Header::SendPageSetup()
{
    return Send(m_mediaSourceCommand + m_mediaTypeCommand + m_paperSizeCommand + m_qualityCommand);
}

Result Header::SendMargins()
{
    float top = m_context->TopMargin();
    if (!m_context->exactTopMargin())
        top -= 0.04f;
    // The margin is counted in lines of 1/48 inch, and a fraction above one half rounds up. A top
    // of 0.125 inch without the exact flag becomes 0.085, or 4.08 lines, and is sent as 4.
    float lines = top * 48.0f;
    float whole = std::floor(lines);
    int32_t t = static_cast<int32_t>(whole) + (lines - whole > 0.5f ? 1 : 0);
    // The line spacing must be 48 per inch before the margin is sent, as the printer measures the
    // margin in current lines; afterwards it goes back to 6.
    return Send(Command("&l", 0, 'L') + Command("&l", 48, 'D') + Command("&l", t, 'E') + Command("&l", 6, 'D') + Command("*p", 0, 'X'));
}

Result Header::SendRasterGeometry()
{
    return Send(m_planesCommand + Command("*t", m_mode->baseResX, 'R') + Command("*r", m_context->printableWidthPixels(), 'S'));
}

} // namespace trux
