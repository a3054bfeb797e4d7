#pragma once
// The ink-jet families driven by a PJL job around a PCL3GUI raster of RGB
// rows only: GenericPJL (method 10) and Herald (Mesquite).

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KTWillowVIP.h"

namespace trux {

class GenericPJL : public KTGenericVIP {
public:
    GenericPJL(SystemServices* services, int32_t flag);
    Header* NewHeader(PrintContext* context) override;
    bool BlackPlaneSeparate() const override { return false; }
    int32_t PaperMargins(int32_t paper, float margins[4]) override;
};

class Herald : public GenericPJL {
public:
    Herald(SystemServices* services, int32_t flag);
    Header* NewHeader(PrintContext* context) override;
    Compressor* NewCompressor(uint32_t rowSize) override;
};

class HeaderGenericPJL : public HeaderKTGenericVIP {
public:
    using HeaderKTGenericVIP::HeaderKTGenericVIP;
    Result SendJobHeader() override;
    Result EndJob() override;
    Result PositionRow(int32_t) override { return kOK; }
    Result FormFeed() override;
    Result StartPage() override;
    Result ConfigureRaster() override;

protected:
    virtual uint8_t CompressionMethod() const { return 0x0A; }
    static std::string TimeStamp();
    Result SendLines(std::initializer_list<std::string> lines);
};

class HeaderHerald : public HeaderGenericPJL {
public:
    using HeaderGenericPJL::HeaderGenericPJL;
    Result SendJobHeader() override;
    Result EndJob() override;

protected:
    uint8_t CompressionMethod() const override { return 0x0C; }
};

// A random RFC 4122 version 4 UUID in its 36-character text form; empty when
// no random source is available.
std::string MakeUUIDText();

} // namespace trux
