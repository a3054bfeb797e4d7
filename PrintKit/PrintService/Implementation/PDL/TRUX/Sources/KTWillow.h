#pragma once
// The ink-jet family that takes four ink planes in PCL 3: the kit
// colour-matches, halftones (up to three drops) and run-length codes every
// plane itself.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/OlderInkjets.h"

namespace trux {

class KTWillow : public OlderInkjet {
public:
    KTWillow(SystemServices* services, int32_t unused);

    Header* NewHeader(PrintContext* context) override;
    Compressor* NewCompressor(uint32_t rowSize) override;
    int32_t DeviceStatus(uint8_t statusByte) override;
    Result SendMaintenanceCommand() override;
    int32_t ModeUsesExtendedLanguage(const PrintMode* mode) override;
    int32_t FamilyFlagB(int32_t query) override { return StatusFlags(query) >> 3 & 1; }
    int32_t FamilyFlagC(int32_t query) override;
    int32_t LargestPaper() override { return FamilyFlagC(1) ? 3 : -1; }
    int32_t SourceQuery(const PrintMode* mode) override { return mode && mode->pclMediaCode == 0 ? 1 : 0; }
    // 57 when the "VSTATUS:" field holds "PH" before its first ";", else 0.
    virtual int32_t StatusFlags(int32_t query);

protected:
    bool Accepts(int32_t pen) const override { return pen == penBoth; }
    int32_t WaitingDisplayCode(int32_t pen) const override { return pen == penColor ? 12 : pen == penBlack ? 11 : 13; }
    bool PowerOnRetry() const override { return true; }
};

class HeaderWillow : public HeaderHazel {
public:
    using HeaderHazel::HeaderHazel;
    Result SendJobHeader() override;
};

} // namespace trux
