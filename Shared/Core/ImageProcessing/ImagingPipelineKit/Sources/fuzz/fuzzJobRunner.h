// Runs one transform over fuzz input the way the pipeline does: input in
// chunks whose size the input picks, seeks followed, output discarded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"

namespace pipeline_fuzz {

inline void runOne(int32_t type, const uint8_t* data, size_t size, const IP_IMAGE_TRAITS_s* traits,
                   uint32_t slot0 = 0) {
  IP_XFORM_SPEC_s spec{};
  spec.eXform = type;
  spec.aXformInfo[0].dword = slot0;
  IP_JOB_HANDLE job = nullptr;
  if (ip_open(1, &spec, 0, &job) != IPR_DONE) std::abort();
  if (traits != nullptr) (void)ip_set_default_input_traits(job, traits);
  const uint32_t chunk = size > 0 ? 1u + data[0] * 37u : 1u;
  size_t pos = 0;
  for (int calls = 0; calls < 100000; ++calls) {
    const size_t left = pos < size ? size - pos : 0;
    const uint32_t avail = static_cast<uint32_t>(left < chunk ? left : chunk);
    uint32_t used = 0;
    int32_t next = 0;
    const IP_RESULT r =
        ip_convert(job, avail, avail > 0 ? data + pos : nullptr, &used, &next, 0, nullptr, nullptr, nullptr);
    if (used > avail) std::abort();
    if (r & (IPR_FATAL | IPR_DONE)) break;
    pos = static_cast<size_t>(next);
  }
  (void)ip_close(job);
}

}  // namespace pipeline_fuzz
