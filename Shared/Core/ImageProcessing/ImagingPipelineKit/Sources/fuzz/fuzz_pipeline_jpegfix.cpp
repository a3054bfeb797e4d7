// Any bytes through the JPEG fixer: short headers, segments and scan data
// of any shape are rebuilt or refused without touching memory out of bounds.
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/fuzz/fuzzJobRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  pipeline_fuzz::runOne(X_JPG_FIX, bytes, size, nullptr);
  return 0;
}
