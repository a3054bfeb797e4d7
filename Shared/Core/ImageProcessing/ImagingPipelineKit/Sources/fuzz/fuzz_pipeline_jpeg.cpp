// Any bytes as a JPEG stream: the decoder answers rows, an input error or a
// fatal error, and never reads or writes outside its buffers.
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/fuzz/fuzzJobRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  pipeline_fuzz::runOne(X_JPG_DECODE, bytes, size, nullptr);
  return 0;
}
