// The transform tables of the kit, one per transform type.
#pragma once

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipTypes.h"

extern const IP_XFORM_TBL_s passThroughTbl;
extern const IP_XFORM_TBL_s jpgDecodeTbl;
extern const IP_XFORM_TBL_s jpgEncodeTbl;
extern const IP_XFORM_TBL_s jpgFixTbl;
extern const IP_XFORM_TBL_s rleEncodeTbl;
extern const IP_XFORM_TBL_s rleDecodeTbl;
extern const IP_XFORM_TBL_s lzwEncodeTbl;
extern const IP_XFORM_TBL_s cropTbl;
extern const IP_XFORM_TBL_s padTbl;
extern const IP_XFORM_TBL_s icaRawEncodeTbl;
extern const IP_XFORM_TBL_s rotateTbl;
extern const IP_XFORM_TBL_s colorSpaceTbl;
extern const IP_XFORM_TBL_s bppTbl;
extern const IP_XFORM_TBL_s biToGrayTbl;
extern const IP_XFORM_TBL_s grayToBiTbl;
extern const IP_XFORM_TBL_s faxEncodeTbl;
extern const IP_XFORM_TBL_s faxDecodeTbl;

inline constexpr uint32_t kIPMagicPlain = 0x4BA1DACEu;  // crop, pad, pass-through and the coders
inline constexpr uint32_t kIPMagicCodec = 0x1CE5CA7Eu;  // decoders and bit-depth transforms

// Bytes in one packed row.
[[nodiscard]] inline uint32_t ipRowBytes(int32_t pixels, int32_t bitsPerPixel) {
  return static_cast<uint32_t>((static_cast<int64_t>(pixels) * bitsPerPixel + 7) / 8);
}
