/*
 * Declares printer classes built on KTGenericVIP and KTWillowVIP that override the answers their
 * bases give. In the bleed and margin queries the return value is the yes or no, while the numbers
 * come back through the reference and array parameters. Basalt also replaces the header object,
 * through NewHeader, so that its bleed command can differ.
 */
#pragma once
// The further ink-jet families derived from the VIP families; each changes
// only a few modes, answers or header commands.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KTWillowVIP.h"

namespace trux {

class KTOak : public KTGenericVIP {
public:
    KTOak(SystemServices* services, int32_t flag)
        : KTGenericVIP(services, flag)
    {
    }
    // Returns 0 and leaves the array unwritten, so a caller must test the result before reading
    // any margin.
    int32_t PaperMargins(int32_t, float[4]) override { return 0; }
};

class KTPhotoBest : public KTGenericVIP {
public:
    KTPhotoBest(SystemServices* services, int32_t flag);
    int32_t FullBleedInfo(int32_t paper, int32_t& kind, float values[4]) override;
    int32_t PaperMargins(int32_t paper, float margins[4]) override;
};

class Basalt : public KTGenericVIP {
public:
    Basalt(SystemServices* services, int32_t flag);
    Header* NewHeader(PrintContext* context) override;
    int32_t FullBleedInfo(int32_t paper, int32_t& kind, float values[4]) override;
    void AdjustHeaderCodes(int32_t fullBleed, int32_t mediaType, int32_t& mediaCode, int32_t& qualityCode) override;
};

class ZTMJuniper : public KTGenericVIP {
public:
    ZTMJuniper(SystemServices* services, int32_t flag);
};

class Obelisk : public KTGenericVIP {
public:
    Obelisk(SystemServices* services, int32_t flag);
    int32_t FullBleedInfo(int32_t paper, int32_t& kind, float values[4]) override;
    int32_t PaperMargins(int32_t paper, float margins[4]) override;
};

// Keeps the modes its base builds and changes the bleed and margin answers alone.
class YMProHolly : public KTWillowVIP {
public:
    YMProHolly(SystemServices* services, int32_t flag)
        : KTWillowVIP(services, flag)
    {
    }
    int32_t FullBleedInfo(int32_t paper, int32_t& kind, float values[4]) override;
    int32_t PaperMargins(int32_t paper, float margins[4]) override;
};

// Rebuilds the mode table instead of patching it, and serves as the base of NVBYew, which inherits
// its pen check.
class NVBAlder : public KTWillowVIP {
public:
    NVBAlder(SystemServices* services, int32_t flag);
    int32_t DefaultPens() override { return penColor; }
    int32_t LargestPaper() override { return 4; }
    int32_t SourceQuery(const PrintMode*) override { return 0; }
    Result CheckPens() override;
    int32_t FullBleedInfo(int32_t paper, int32_t& kind, float values[4]) override;
};

// Takes over the four NVBAlder modes and adds one. Its bleed kind is 4 for every paper, where
// NVBAlder gives 4 for a few papers.
class NVBYew : public NVBAlder {
public:
    NVBYew(SystemServices* services, int32_t flag);
    int32_t LargestPaper() override { return 24; }
    int32_t FullBleedInfo(int32_t paper, int32_t& kind, float values[4]) override;
};

// Created by Basalt::NewHeader; the inherited constructors suffice because it adds no state.
class HeaderBasalt : public HeaderKTGenericVIP {
public:
    using HeaderKTGenericVIP::HeaderKTGenericVIP;
    Result SendFullBleedExtension() override;
};

} // namespace trux
