#pragma once
// Changes the raster from the input width to the output width by replicating
// (or, below 1, dropping) whole pixels and rows; a running remainder in
// thousandths decides which pixels and rows get one copy more.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Processor.h"

namespace trux {

class SystemServices;

class Scaler : public Processor {
public:
    Scaler(SystemServices* services, uint32_t inputWidth, uint32_t numerator, uint32_t denominator);
    ~Scaler() override;

    Result FlushPending() override;
    uint32_t OutputRowWidth(int32_t plane) override;
    uint32_t MaxOutputRowWidth(int32_t plane) override;
    uint32_t outputWidth() const { return m_outputWidth; }

protected:
    float m_scale;
    int32_t m_fraction;
    SystemServices* m_services;
    bool m_scaling;
    uint32_t m_outputWidth;
    uint32_t m_inputWidth;
    uint8_t* m_colorOut = nullptr;
    uint8_t* m_blackOut = nullptr;
    size_t m_colorOutSize = 0;
    size_t m_blackOutSize = 0;
};

class Scaler_Open : public Scaler {
public:
    Scaler_Open(SystemServices* services, uint32_t inputWidth, uint32_t numerator, uint32_t denominator, int32_t rgb, uint32_t planes);
    int Process(RowRecord* input) override;
    const uint8_t* NextOutputRow(int32_t plane) override;

private:
    // Replicates count items of itemSize bytes into at most limit items.
    void Replicate(const uint8_t* in, uint32_t count, uint32_t itemSize, uint8_t* out, uint32_t limit);

    int32_t m_vertical;
    uint32_t m_planes;
    bool m_rgb;
    bool m_hadColor = false;
    bool m_hadBlack = false;
};

} // namespace trux
