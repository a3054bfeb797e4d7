#pragma once
// The common interface of every raster pipeline stage and the row exchange
// between neighbouring stages: after Process answers 1, or after
// FlushPending, the pipeline fetches the black (plane 1) and colour (plane 0)
// rows of the stage until both answers are null. Stages keep ownership of the
// rows they hand out.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KitTypes.h"

#include <cstddef>
#include <cstdint>

namespace trux {

struct RowRecord {
    uint32_t colorSize = 0;
    uint32_t blackSize = 0;
    const uint8_t* colorData = nullptr;
    const uint8_t* blackData = nullptr;

    bool empty() const { return !colorData && !blackData; }
};

class Processor {
public:
    enum Plane : int32_t { planeColor = 0, planeBlack = 1, planeBoth = 2 };

    virtual ~Processor() = default;
    Processor() = default;
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    // 1 when the stage produced output, 0 when it buffered or dropped the row.
    virtual int Process(RowRecord* input) = 0;
    virtual Result FlushPending() = 0;
    virtual const uint8_t* NextOutputRow(int32_t plane) = 0;
    virtual uint32_t OutputRowWidth(int32_t plane) = 0;
    virtual uint32_t MaxOutputRowWidth(int32_t plane) { return OutputRowWidth(plane); }

    RowRecord input;
    int32_t rowsReady = 0;
    int32_t rowsDelivered = 0;
    int32_t plane = planeBoth;
    Result result = kOK;
    // The stage before this one in the pipeline, when linked.
    Processor* previous = nullptr;
};

} // namespace trux
