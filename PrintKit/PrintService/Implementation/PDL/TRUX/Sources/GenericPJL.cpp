/*
 * Sets up the print modes of two ink-jet families and writes the commands that frame their jobs
 * and pages. A printer's constructor fills its mode table, and its NewHeader creates the header
 * object that later reads the chosen mode and the page size from the context. The header opens the
 * job with PJL lines and then switches to PCL3GUI; each page sets up and starts a raster and
 * FormFeed ends it, before EndJob resets the printer. Herald inherits the page methods and changes
 * only the compression byte they send.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/GenericPJL.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/MesquiteCompression.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

namespace trux {

namespace {

// The gray flag picks the class of the mode and is independent of colorMode, so callers must keep
// the two in step: true for composite gray and black only. No resolution is set here, so the one
// from the mode's constructor stays.
PrintMode* PJLMode(int32_t quality, int32_t pclQuality, int32_t media, int32_t colorMode, int32_t inkCount, bool gray)
{
    PrintMode* mode = gray ? new GrayMode(nullptr) : new PrintMode();
    mode->colorMatchFlag = 0;
    mode->wimbleFlag = 1;
    mode->twoSidedCapable = 0;
    mode->pclMediaCode = -1;
    mode->fontCapable = 0;
    for (int p = 0; p < 12; ++p)
        mode->pens[p] = p;
    mode->quality = quality;
    mode->pclQualityCode = pclQuality;
    mode->mediaType = media;
    mode->colorMode = colorMode;
    mode->inkCount = inkCount;
    return mode;
}

// The format must hold exactly one %s. Output beyond 255 characters is cut off, which would lose
// the closing quote and newline of a PJL line, so long values need to be joined as strings
// instead.
std::string Format(const char* format, const char* value)
{
    char buffer[256];
    snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

std::string MakeUUIDText()
{
    // std::random_device throws when it has no source; the catch turns that into an empty string,
    // on which HeaderHerald leaves out the UUID line.
    try {
        std::random_device device;
        uint8_t b[16];
        for (int i = 0; i < 16; i += 4) {
            uint32_t v = device();
            for (int k = 0; k < 4; ++k)
                b[i + k] = static_cast<uint8_t>(v >> (8 * k));
        }
        // Puts the version 4 into the high four bits and keeps the random low ones: 0xB7 becomes
        // 0x47.
        b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
        // Sets the top two bits to the variant 10: 0xF3 becomes 0xB3, so the fourth group starts
        // with 8, 9, A or B.
        b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
        // 32 hex digits, 4 hyphens and the terminator.
        char text[37];
        snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
            b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
        return text;
    } catch (...) {
        return {};
    }
}

// When the base constructor has failed, its error stays in m_result and no modes are built.
GenericPJL::GenericPJL(SystemServices* services, int32_t flag)
    : KTGenericVIP(services, flag)
{
    if (m_result != kOK)
        return;
    PrintMode* modes[7] = {
        PJLMode(qualityDraft, -2, mediaPlain, colorColor, 4, false),          // genericPJLDraftPrintMode
        PJLMode(qualityNormal, 0, mediaPlain, colorColor, 4, false),          // genericPJLNormalPrintMode
        PJLMode(qualityBest, 1, mediaPhoto, colorColor, 4, false),            // genericPJLMediaGlossyBestPrintMode
        PJLMode(qualityDraft, -2, mediaPlain, colorCompositeGray, 4, true),   // genericPJLDraftGrayscalzAdadeMode
        PJLMode(qualityDraft, -2, mediaPlain, colorBlackOnly, 1, true),       // genericPJLDraftBlackonlyPrintMode
        PJLMode(qualityNormal, 0, mediaPlain, colorCompositeGray, 4, true),   // genericPJLNormalGrayscalzAdadeMode
        PJLMode(qualityNormal, 0, mediaPlain, colorBlackOnly, 1, true),       // genericPJLNormalBlackOnlyPrintMode
    };
    SetModes(modes, 7);
}

Header* GenericPJL::NewHeader(PrintContext* context)
{
    return new HeaderGenericPJL(context, this);
}

int32_t GenericPJL::PaperMargins(int32_t, float margins[4])
{
    for (int i = 0; i < 4; ++i)
        margins[i] = 0.196f;
    return 1;
}

// The GenericPJL constructor has already run and called SetModes with its own seven modes; this
// one calls it again with three. Color mode, ink count and pens are not assigned here and keep the
// values PrintMode starts with.
Herald::Herald(SystemServices* services, int32_t flag)
    : GenericPJL(services, flag)
{
    if (m_result != kOK)
        return;
    struct ModeRow {
        int32_t resolution, quality, pclQuality, pclMedia, media, font;
    };
    const ModeRow specs[3] = {
        { 300, qualityNormal, 0, -1, mediaPlain, 1 }, // heraldNormalPrintMode
        { 300, qualityDraft, -1, -1, mediaPlain, 0 }, // heraldDraftPrintMode
        { 600, qualityBest, 1, 3, mediaPhoto, 1 },    // heraldMediaGlossyBestPrintMode
    };
    PrintMode* modes[3];
    for (int i = 0; i < 3; ++i) {
        PrintMode* mode = new PrintMode();
        mode->colorMatchFlag = 0;
        mode->wimbleFlag = 1;
        mode->twoSidedCapable = 0;
        mode->SetAllResolutions(specs[i].resolution, specs[i].resolution);
        mode->textRes = specs[i].resolution;
        mode->quality = specs[i].quality;
        mode->pclQualityCode = specs[i].pclQuality;
        mode->pclMediaCode = specs[i].pclMedia;
        mode->mediaType = specs[i].media;
        mode->fontCapable = specs[i].font;
        modes[i] = mode;
    }
    SetModes(modes, 3);
}

Header* Herald::NewHeader(PrintContext* context)
{
    return new HeaderHerald(context, this);
}

// The compressor and the method byte 0x0C from HeaderHerald::CompressionMethod describe the same
// data, so they must change together.
Compressor* Herald::NewCompressor(uint32_t rowSize)
{
    return new MesquiteCompression(m_services, rowSize);
}

// ---- Headers ---------------------------------------------------------------

std::string HeaderGenericPJL::TimeStamp()
{
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char text[32];
    // Gives fourteen digits of local time, from year down to second. tm_year counts from 1900 and
    // tm_mon from 0, hence the additions.
    snprintf(text, sizeof text, "%4d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// All strings are built before the first is sent. Sending stops at the first result other than
// kOK, and the lines before it have then already gone out.
Result HeaderGenericPJL::SendLines(std::initializer_list<std::string> lines)
{
    for (const std::string& line : lines) {
        Result r = Send(line);
        if (r != kOK)
            return r;
    }
    return kOK;
}

Result HeaderGenericPJL::ConfigureRaster()
{
    // The horizontal resolution serves both axes. It goes out high byte first, so 600 becomes
    // 0x02, 0x58. The "12" in the command counts the bytes after W and must change with them.
    int32_t x = m_resX[0];
    return Send(Block({ 0x1B, '*', 'g', '1', '2', 'W', 0x06, 0x1F, 0x00, 0x01, x >> 8 & 255, x & 255, x >> 8 & 255, x & 255, CompressionMethod(), 0x01, 0x20, 0x01 }));
}

// Width and raster format have to precede the start-raster command, as they apply to the raster it
// opens.
Result HeaderGenericPJL::StartPage()
{
    Result r = Send(Command("*r", m_context->outputWidth(), 'S'));
    if (r == kOK)
        r = ConfigureRaster();
    return r == kOK ? Send("\033*r1A") : r;
}

Result HeaderGenericPJL::FormFeed()
{
    Result r = Send("\033*rC");
    return r == kOK ? Send("\f") : r;
}

Result HeaderGenericPJL::SendJobHeader()
{
    int32_t x = m_resX[0];
    int v = m_mode->colorMode == colorBlackOnly ? 2 : m_mode->colorMode == colorCompositeGray ? 1 : 0;
    // Page size in dots: a width of 8.5 at 300 gives 2550, sent below as 0x09, 0xF6. The two bytes
    // hold at most 65535.
    int32_t w = static_cast<int32_t>(std::floor(x * m_context->PhysicalWidth()));
    int32_t h = static_cast<int32_t>(std::floor(x * m_context->PhysicalHeight()));
    return SendLines({
        "\033E", "\033%-12345X",
        "@PJL", "\n", "@PJL SET STRINGCODESET = UTF8\n",
        Format("@PJL JOB NAME = \"%s\"\n", "QuillmereJob"),
        Format("@PJL SET JOBATTRIBUTE = \"%s\"\n", "JobAcct6=Quillmere"),
        Format("@PJL SET JOBATTRIBUTE = \"%s\"\n", "JobAcct11=iOS"),
        Format("@PJL SET JOBATTRIBUTE = \"%s\"\n", "JobAcct12=8.1"),
        Format("@PJL SET JOBATTRIBUTE = \"%s\"\n", "JobAcct13=PCL3"),
        Format("@PJL SET JOBATTRIBUTE = \"%s\"\n", "JobAcct14=4.3"),
        "@PJL SET TIMESTAMP = \"" + TimeStamp() + "\"\n",
        "@PJL ENTER LANGUAGE=", "PCL3GUI", "\n",
        m_mediaSourceCommand, m_mediaTypeCommand,
        Block({ 0x1B, '*', 'o', '5', 'W', 0x0D, 0x03, 0x00, 0x07, 0xCF }),
        m_qualityCommand,
        Block({ 0x1B, '*', 'o', '5', 'W', 0x0D, 0x02, 0x00, 0x00, 0x01 }),
        Block({ 0x1B, '*', 'o', '5', 'W', 0x0B, 0x01, 0x00, 0x00, v }),
        Block({ 0x1B, '*', 'o', '5', 'W', 0x0E, 0x03, 0x00, 0x00, 0x04 }),
        Block({ 0x1B, '*', 'o', '5', 'W', 0x0E, 0x15, 0x00, 0x00, 0x00 }),
        Command("&l", 101, 'A'), Command("&u", x, 'D'),
        Block({ 0x1B, '*', 'o', '5', 'W', 0x0E, 0x05, 0x00, w >> 8 & 255, w & 255 }),
        Block({ 0x1B, '*', 'o', '5', 'W', 0x0E, 0x06, 0x00, h >> 8 & 255, h & 255 }),
    });
}

Result HeaderGenericPJL::EndJob()
{
    Result r = Send("\033E");
    if (r == kCancelled) {
        // After a cancel, up to 20 KiB of zeros go directly to the printer object ahead of the
        // closing command. Results 0 and 1 let the padding continue; a greater one is returned at
        // once.
        static const uint8_t zeros[1024] = {};
        for (int i = 0; i < 20; ++i) {
            Result z = m_printer->Send(zeros, sizeof zeros);
            if (z > 1)
                return z;
        }
    } else if (r != kOK) {
        return r;
    }
    Result uel = Send("\033%-12345X");
    // The first result takes precedence, so a cancelled job still reports kCancelled even if the
    // closing command went out.
    return r != kOK ? r : uel;
}

Result HeaderHerald::SendJobHeader()
{
    // Rounds to the nearest 1/720 inch: 8.5 gives 6120 and 11 gives 7920.
    auto round720 = [](float inches) { return static_cast<unsigned long>(std::lround(static_cast<double>(inches) * 720.0)); };
    char width[64], length[64];
    snprintf(width, sizeof width, "@PJL SET PAPERWIDTH = %lu\n", round720(m_context->PhysicalWidth()));
    snprintf(length, sizeof length, "@PJL SET PAPERLENGTH = %lu\n", round720(m_context->PhysicalHeight()));
    std::string stamp = TimeStamp();
    std::string uuid = MakeUUIDText();
    Result r = SendLines({
        "\f", "\033E", "\033%-12345X", "@PJL", "\n",
        "@PJL JOB", "\n", "@PJL SET STRINGCODESET = UTF8\n",
        Format("@PJL JOB NAME = \"%s\"\n", "QuillmereJob"),
        "@PJL SET TIMESTAMP = \"" + stamp + "\"\n",
        Format("@PJL SET JOBATTR = \"%s\"\n", "JobAcct1=username"),
        Format("@PJL SET JOBATTR = \"%s\"\n", "JobAcct2=iPhone"),
        Format("@PJL SET JOBATTR = \"%s", "JobAcct4=") + stamp + "\"\n",
    });
    if (r == kOK && !uuid.empty())
        r = Send("@PJL SET JOBATTR = \"JobAcct5=" + uuid + "\"\n");
    if (r != kOK)
        return r;
    std::initializer_list<const char*> settings = { "MEDIASOURCE = AUTO" };
    r = SendLines({
        Format("@PJL SET JOBATTR = \"%s\"\n", "JobAcct6=Preview"),
        Format("@PJL SET JOBATTR = \"%s\"\n", "JobAcct11=iOS"),
        Format("@PJL SET JOBATTR = \"%s\"\n", "JobAcct12=8.1"),
        Format("@PJL SET JOBATTR = \"%s\"\n", "JobAcct13=PCL3"),
        Format("@PJL SET JOBATTR = \"%s\"\n", "JobAcct14=4.3"),
        Format("@PJL SET %s\n", *settings.begin()),
        width, length,
    });
    if (r != kOK)
        return r;
    // Only draft quality turns ECONOMODE on. All of these lines must go out before ENTER LANGUAGE
    // below, after which the printer no longer reads PJL.
    for (const char* s : { "PRINTAREA = FULLSIZE", "MARGINLAYOUT = STANDARD", "MARGINS = NORMAL", "MAXDETAIL = OFF", "RENDERMODE = COLOR",
             "COLORSPACE = ADOBERGB", "RENDERINTENT = PERCEPTUAL", "LIGHTNESS = 0", "REDBRIGHTNESS = 0", "GREENBRIGHTNESS = 0",
             "BLUEBRIGHTNESS = 0", "GRAYHIGHLIGHTLEVEL = 25", "GRAYHIGHLIGHTX = 0", "GRAYHIGHLIGHTY = 0", "GRAYMIDTONELEVEL = 50",
             "GRAYMIDTONEX = 0", "GRAYMIDTONEY = 0", "GRAYSHADOWLEVEL = 75", "GRAYSHADOWX = 0", "GRAYSHADOWY = 0", "EMULATEDPRINTER = NONE",
             m_mode->quality == qualityDraft ? "ECONOMODE = ON" : "ECONOMODE = OFF" }) {
        r = Send(Format("@PJL SET %s\n", s));
        if (r != kOK)
            return r;
    }
    return SendLines({ "@PJL ENTER LANGUAGE=", "PCL3GUI", "\n", m_qualityCommand, Command("&u", m_resX[0], 'D') });
}

// Leaves PCL3GUI first so that the EOJ line is read as PJL; it closes the JOB opened in the
// header. Unlike the base version, it sends no zeros after a cancel.
Result HeaderHerald::EndJob()
{
    return SendLines({ "\033E", "\033%-12345X", "@PJL EOJ", "\n", "\033%-12345X", "\033%-12345X" });
}

} // namespace trux
