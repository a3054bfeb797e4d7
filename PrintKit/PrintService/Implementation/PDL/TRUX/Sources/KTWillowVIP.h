#pragma once
// The ink-jet families that take colour as 24-bit RGB rows: KTWillowVIP and
// its successor KTGenericVIP, with their job headers.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Header.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"

namespace trux {

class KTWillowVIP : public Printer {
public:
    KTWillowVIP(SystemServices* services, int32_t flag);

    Header* NewHeader(PrintContext* context) override;
    Compressor* NewCompressor(uint32_t rowSize) override;
    int32_t DeviceStatus(uint8_t statusByte) override;
    Result SendMaintenanceCommand() override;
    int32_t ModeUsesExtendedLanguage(const PrintMode*) override { return 1; }
    int32_t FamilyFlagA() override { return 0; }
    int32_t FamilyFlagB(int32_t query) override { return StatusFlags(query) >> 3 & 1; }
    int32_t FamilyFlagC(int32_t query) override;
    int32_t LargestPaper() override;
    Result ReadPens(int32_t& penType, int32_t query) override;
    int32_t SourceQuery(const PrintMode* mode) override;
    Result AfterModeSelected() override;
    Result SetParameter(int32_t kind, int32_t value) override;
    int32_t GetParameter(int32_t kind) override;
    Result CheckPens() override;
    // The status character 8 places after ";S:" as a hexadecimal value.
    virtual int32_t StatusFlags(int32_t query);

    int32_t probeResult() const { return m_probe; }

protected:
    int32_t Probe();
    // The ";S:" status-field digit at offset, read afresh when asked.
    int32_t StatusDigit(size_t offset, int32_t query);
    // Shared power-on retry of the pen checks; answers the read's result.
    Result ReadPensWithPowerRetry();
    PrintMode* BuildMapleMode(int index);

    int32_t m_probe = 1;
    int32_t m_missingPens = 0;
    int32_t m_bookmarks[4] = {};
    uint8_t m_duplexDryTime = 0;
};

class KTGenericVIP : public KTWillowVIP {
public:
    KTGenericVIP(SystemServices* services, int32_t flag);

    Header* NewHeader(PrintContext* context) override;
    int32_t FamilyFlagC(int32_t) override { return -1; }
    int32_t MediaSourceAvailable(int32_t query) override;
    int32_t FamilyFlagD(int32_t query) override;
    int32_t LargestPaper() override;
    int32_t FullBleedInfo(int32_t paper, int32_t& kind, float values[4]) override;
    void AdjustHeaderCodes(int32_t fullBleed, int32_t mediaType, int32_t& mediaCode, int32_t& qualityCode) override;
    Result CheckPens() override;
    int32_t SendsEveryRow() override { return 1; }
    int32_t PaperMargins(int32_t paper, float margins[4]) override;

protected:
    // Replaces the mode list with modes made by the caller.
    void SetModes(PrintMode* const* modes, int32_t count);
};

class HeaderKTMaple : public Header {
public:
    HeaderKTMaple(PrintContext* context, Printer* printer);
    Result SendJobHeader() override;
    Result ConfigureRaster() override;
    Result StartJob() override;
    virtual Result SendFullBleedExtension();

protected:
    static std::string Block(std::initializer_list<int> bytes);
};

class HeaderKTGenericVIP : public HeaderKTMaple {
public:
    using HeaderKTMaple::HeaderKTMaple;
    Result PositionRow(int32_t row) override;
    Result FormFeed() override;

protected:
    int32_t m_rememberedRow = 0;
};

} // namespace trux
