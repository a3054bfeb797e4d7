#pragma once
// The public face of the Brenta photo enhancement engine: its interface
// class and the six plain entry functions the print path calls.
//
// Calling order: BNCreate; BNInit once with the complete image; for each
// rectangle BNGetEnhancedRectInfo and, when it answered 0, BNGetEnhancedRect
// into a buffer of the result description's imageSize bytes; BNReset;
// BNDelete. One engine is used by one thread at a time.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNTypes.h"

#include <cstdint>

namespace trux {

class CBNApi {
public:
    virtual ~CBNApi() = default;
    virtual int32_t Init(const uint8_t* data, const TBNBitMapInfo* info, const TBNInitData* options) = 0;
    virtual int32_t Reset() = 0;
    virtual int32_t GetEnhancedRectInfo(const BNRect* rect, const TBNBitMapInfo* source, int32_t* extraBytes,
                                        TBNBitMapInfo* result) = 0;
    virtual int32_t GetEnhancedRect(const BNRect* rect, const TBNBitMapInfo* result, uint8_t* output,
                                    TBNBitMapInfo* written) = 0;
};

CBNApi* BNCreate();
void BNDelete(CBNApi* engine);
int32_t BNInit(CBNApi* engine, const uint8_t* data, const TBNBitMapInfo* info, const TBNInitData* options);
int32_t BNReset(CBNApi* engine);
int32_t BNGetEnhancedRectInfo(CBNApi* engine, const BNRect* rect, const TBNBitMapInfo* source, int32_t* extraBytes,
                              TBNBitMapInfo* result);
int32_t BNGetEnhancedRect(CBNApi* engine, const BNRect* rect, const TBNBitMapInfo* result, uint8_t* output,
                          TBNBitMapInfo* written);

}  // namespace trux
