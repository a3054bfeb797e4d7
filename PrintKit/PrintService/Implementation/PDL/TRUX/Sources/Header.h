#pragma once
// Writes the printer-language framing around a job's raster data: job start,
// page setup, raster start and configuration, row positions, form feeds and
// the end of the job. Families derive their own job header.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KitTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace trux {

class Printer;
class PrintContext;
class PrintMode;

class Header {
public:
    Header(PrintContext* context, Printer* printer);
    virtual ~Header() = default;
    Header(const Header&) = delete;
    Header& operator=(const Header&) = delete;

    virtual Result SendJobHeader() = 0;
    virtual Result EndJob();
    virtual Result PositionRow(int32_t row);
    virtual Result FormFeed();
    virtual Result StartPage() { return kOK; }
    virtual Result StartRaster();
    virtual Result ConfigureRaster();
    virtual Result StartJob();

    Result SendPageSetup();
    Result SendMargins();
    Result SendRasterGeometry();
    void SetMediaTypeCode(int32_t code);
    void SetQualityCode(int32_t code);

    // The job takes this as its starting output row after the job header.
    int32_t firstWord() const { return m_firstWord; }
    void setLastRow(int32_t on) { m_lastRow = on; }

protected:
    Result Send(const std::string& bytes);
    Result Send(const char* text);
    Result Send(const uint8_t* bytes, size_t length);
    // ESC prefix n c.
    static std::string Command(const char* prefix, long n, char c);
    void SetMediaSourceCommand(int32_t source);

    int32_t m_firstWord = 0;
    Printer* m_printer;
    PrintContext* m_context;
    PrintMode* m_mode;
    int32_t m_resX[6] = {};
    int32_t m_resY[6] = {};
    int32_t m_inkCount = 0;
    std::string m_planesCommand;
    std::string m_mediaTypeCommand;
    std::string m_paperSizeCommand;
    std::string m_mediaSourceCommand;
    std::string m_qualityCommand;
    int32_t m_lastRow = 0;
};

} // namespace trux
