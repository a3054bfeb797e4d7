// "pass-throught": copies rows unchanged.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipXforms.h"

namespace pass_through_detail {

// Lives from open to close. rowBytes stays 0 until parseHeader, so the sizes and the copying
// depend on that call having run.
struct Instance {
  uint32_t magic;
  IP_IMAGE_TRAITS_s traits;
  uint32_t rowBytes;
  int32_t inPos;
  int32_t outPos;
};

// Every entry point that uses its handle goes through here. A null handle or a wrong magic is
// reported to the hook, and the caller gets nullptr, which it turns into IPR_FATAL.
Instance* instanceOf(IP_XFORM_HANDLE h) {
  auto* inst = static_cast<Instance*>(h);
  if (inst == nullptr || inst->magic != kIPMagicPlain) {
    ip_fatal_hook(0);
    return nullptr;
  }
  return inst;
}

IP_RESULT open(IP_XFORM_HANDLE* out) {
  // calloc leaves both positions and rowBytes at zero; only the magic has to be set for instanceOf
  // to accept the handle.
  auto* inst = static_cast<Instance*>(std::calloc(1, sizeof(Instance)));
  if (inst == nullptr) return IPR_FATAL;
  inst->magic = kIPMagicPlain;
  *out = inst;
  return IPR_DONE;
}

IP_RESULT setInputTraits(IP_XFORM_HANDLE h, const IP_IMAGE_TRAITS_s* traits) {
  Instance* inst = instanceOf(h);
  // The row count is not checked, since nothing here depends on the height.
  if (inst == nullptr || traits->iPixelsPerRow <= 0 || traits->iBitsPerPixel <= 0) return IPR_FATAL;
  inst->traits = *traits;
  return IPR_DONE;
}

IP_RESULT setSpec(IP_XFORM_HANDLE h, const IP_XFORM_SLOT_u*) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }

IP_RESULT headerBufferSize(IP_XFORM_HANDLE h, uint32_t* out) {
  if (instanceOf(h) == nullptr) return IPR_FATAL;
  *out = 0;
  return IPR_DONE;
}

IP_RESULT parseHeader(IP_XFORM_HANDLE h, uint32_t, const uint8_t*, uint32_t* used, int32_t* nextPos,
                      IP_IMAGE_TRAITS_s* inTraits, IP_IMAGE_TRAITS_s* outTraits) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  inst->rowBytes = ipRowBytes(inst->traits.iPixelsPerRow, inst->traits.iBitsPerPixel);
  *inTraits = inst->traits;
  *outTraits = inst->traits;
  *used = 0;
  *nextPos = inst->inPos;
  return IPR_DONE | IPR_WANTS_INPUT;
}

IP_RESULT bufferSizes(IP_XFORM_HANDLE h, uint32_t* minIn, uint32_t* minOut) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  *minIn = inst->rowBytes;
  *minOut = inst->rowBytes;
  return IPR_DONE;
}

IP_RESULT convert(IP_XFORM_HANDLE h, uint32_t inAvail, const uint8_t* inBuf, uint32_t* used, int32_t* nextPos,
                  uint32_t outAvail, uint8_t* outBuf, uint32_t* written, int32_t* thisPos) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  *used = 0;
  *written = 0;
  *thisPos = inst->outPos;
  *nextPos = inst->inPos;
  // No input means the end of the data. No row is ever held back, so there is nothing to flush and
  // the transform is done at once.
  if (inBuf == nullptr) return IPR_DONE;
  // The smallest of the three limits wins, so a short last row is copied as it is: 60 bytes
  // available of a 100-byte row give 60 bytes out.
  const uint32_t n = std::min({inAvail, inst->rowBytes, outAvail});
  std::memcpy(outBuf, inBuf, n);
  *used = n;
  *written = n;
  inst->inPos += static_cast<int32_t>(n);
  inst->outPos += static_cast<int32_t>(n);
  *nextPos = inst->inPos;
  // thisPos was set before the positions moved and tells where these bytes start; nextPos was set
  // after and tells where the next input is expected.
  return IPR_WANTS_INPUT | IPR_ROW_CONSUMED | IPR_ROW_PRODUCED;
}

IP_RESULT startPage(IP_XFORM_HANDLE h) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }
// Data inserted into the stream is refused; the handle is not even looked at.
IP_RESULT dataInserted(IP_XFORM_HANDLE, uint32_t) { return IPR_FATAL; }

IP_RESULT close(IP_XFORM_HANDLE h) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  inst->magic = 0;
  std::free(inst);
  return IPR_DONE;
}

IP_RESULT finalTraits(IP_XFORM_HANDLE h, IP_IMAGE_TRAITS_s*) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }

}  // namespace pass_through_detail

// The entries are positional, so their order must match the members of IP_XFORM_TBL_s.
const IP_XFORM_TBL_s passThroughTbl = {
    pass_through_detail::open,        pass_through_detail::setInputTraits, pass_through_detail::setSpec,
    pass_through_detail::headerBufferSize, pass_through_detail::parseHeader, pass_through_detail::bufferSizes,
    pass_through_detail::convert,     pass_through_detail::startPage,      pass_through_detail::dataInserted,
    pass_through_detail::close,       pass_through_detail::finalTraits,
};
