// Any bytes as fax data in each coding, at a width the input picks: damaged
// rows come out as the previous row, never as a read or write out of bounds.
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/fuzz/fuzzJobRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 2) return 0;
  IP_IMAGE_TRAITS_s traits{};
  traits.iPixelsPerRow = 1 + (bytes[0] | (bytes[1] & 0x0F) << 8);
  traits.iBitsPerPixel = 1;
  traits.iComponentsPerPixel = 1;
  traits.lHorizDPI = traits.lVertDPI = 200 << 16;
  traits.lNumRows = -1;
  for (uint32_t coding = 0; coding < 3; ++coding)
    pipeline_fuzz::runOne(X_FAX_DECODE, bytes + 2, size - 2, &traits, coding);
  return 0;
}
