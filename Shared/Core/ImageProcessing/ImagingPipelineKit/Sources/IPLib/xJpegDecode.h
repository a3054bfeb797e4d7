// "jpg-decode": baseline JPEG to raster rows (table in ipXforms.h).
#pragma once

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipTypes.h"

// For "jpg-fix": rows output so far, the rows in the traits, and the stream
// offset of the frame header's number-of-lines field.
[[nodiscard]] IP_RESULT jpgDecode_getRowCounts(IP_XFORM_HANDLE handle, int32_t* rowsOutput, int32_t* rowsInTraits,
                                               int32_t* linesFieldOffset);

inline constexpr uint32_t kJpgDecodeHeaderBufferSize = 17000;
inline constexpr uint32_t kJpgDecodeMinInput = 3648;
// The decoder goes on to another MCU only while this much input remains.
inline constexpr uint32_t kJpgDecodeMcuReserve = 1824;
