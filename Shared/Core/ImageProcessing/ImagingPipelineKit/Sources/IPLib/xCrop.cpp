// "crop": keeps a rectangle of each row and a range of rows.
#include <algorithm>
#include <cstring>
#include <new>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipXforms.h"

namespace crop_detail {

// State of one crop. The slots hold the left edge, the width or right margin, the top row, the
// number of rows to keep (0 for all) and a flag that is nonzero when the second slot is a width.
// parseHeader turns them into byte counts, which convert then applies to each row.
struct Instance {
  uint32_t magic = kIPMagicPlain;
  IP_IMAGE_TRAITS_s traits{};
  uint32_t slots[5] = {};
  uint32_t inRowBytes = 0;
  uint32_t outRowBytes = 0;
  uint32_t firstByte = 0;
  int64_t keptRows = -1;  // -1: all from the top edge on
  int64_t rowsSeen = 0;
  int64_t rowsKept = 0;
  int32_t inPos = 0;
  int32_t outPos = 0;
};

// A null handle or a wrong tag is reported with hook code 0 and gives null, which the callers turn
// into IPR_FATAL.
Instance* instanceOf(IP_XFORM_HANDLE h) {
  auto* inst = static_cast<Instance*>(h);
  if (inst == nullptr || inst->magic != kIPMagicPlain) {
    ip_fatal_hook(0);
    return nullptr;
  }
  return inst;
}

// Hook code 1 marks unusable geometry or short buffers, as opposed to the 0 of a bad handle.
IP_RESULT fatal() {
  ip_fatal_hook(1);
  return IPR_FATAL;
}

IP_RESULT open(IP_XFORM_HANDLE* out) {
  auto* inst = new (std::nothrow) Instance();
  if (inst == nullptr) return IPR_FATAL;
  *out = inst;
  return IPR_DONE;
}

IP_RESULT setInputTraits(IP_XFORM_HANDLE h, const IP_IMAGE_TRAITS_s* traits) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  if (traits->iPixelsPerRow <= 0 || traits->iBitsPerPixel <= 0) return fatal();
  inst->traits = *traits;
  return IPR_DONE;
}

// The slots are stored unchecked, since they can only be judged against the image width. That
// happens in parseHeader, so traits and slots must both be set before it.
IP_RESULT setSpec(IP_XFORM_HANDLE h, const IP_XFORM_SLOT_u* slots) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  for (int i = 0; i < 5; ++i) inst->slots[i] = slots[i].dword;
  return IPR_DONE;
}

IP_RESULT headerBufferSize(IP_XFORM_HANDLE h, uint32_t* out) {
  if (instanceOf(h) == nullptr) return IPR_FATAL;
  *out = 0;
  return IPR_DONE;
}

IP_RESULT parseHeader(IP_XFORM_HANDLE h, uint32_t, const uint8_t*, uint32_t* used, int32_t* nextPos,
                      IP_IMAGE_TRAITS_s* inTraits, IP_IMAGE_TRAITS_s* outTraits) {
  Instance* instp = instanceOf(h);
  if (instp == nullptr) return IPR_FATAL;
  Instance& inst = *instp;
  *used = 0;
  *nextPos = 0;
  const int64_t width = inst.traits.iPixelsPerRow;
  const int bpp = inst.traits.iBitsPerPixel;
  int64_t left = inst.slots[0];
  // Rounds to the nearest multiple of 8, with 4 going up: 11 becomes 8, 12 and 13 become 16. Rows
  // can then be copied bytewise without shifting bits.
  if (bpp == 1) left = (left + 4) / 8 * 8;  // whole bytes of 1-bit rows
  int64_t kept = 0;
  if (inst.slots[4] != 0) {
    // Only a left edge of 0 lets the width be clamped. In a 40-pixel row a width of 100 keeps 40
    // pixels from left 0, but from left 10 it is refused because 110 exceeds 40.
    if (left == 0) {
      kept = std::min<int64_t>(inst.slots[1], width);
    } else {
      kept = inst.slots[1];
      if (left + kept > width) return fatal();
    }
  } else {
    // Here the second slot is a right margin: 16 pixels less 3 and 5 keep 8, while 10 and 10 would
    // leave -4 and are refused.
    kept = width - left - inst.slots[1];
    if (kept < 0) return fatal();
  }
  if (kept <= 0) return fatal();
  inst.firstByte = static_cast<uint32_t>((left * bpp + 7) / 8);
  inst.inRowBytes = ipRowBytes(inst.traits.iPixelsPerRow, bpp);
  inst.outRowBytes = ipRowBytes(static_cast<int32_t>(kept), bpp);
  // Rounding the first byte up can push the kept span past the end of the row, where the copy in
  // convert must not read.
  if (inst.firstByte + inst.outRowBytes > inst.inRowBytes) return fatal();
  IP_IMAGE_TRAITS_s out = inst.traits;
  out.iPixelsPerRow = static_cast<int32_t>(kept);
  inst.keptRows = inst.slots[3] == 0 ? -1 : static_cast<int64_t>(inst.slots[3]);
  // A row count that is not positive is passed on unchanged. Otherwise 20 rows with top 5 leave
  // 15, and a limit of 3 rows reduces that to 3.
  if (inst.traits.lNumRows > 0) {
    int64_t rows = int64_t{inst.traits.lNumRows} - inst.slots[2];
    if (rows < 0) return fatal();
    if (inst.slots[3] != 0) rows = std::min<int64_t>(rows, inst.slots[3]);
    out.lNumRows = static_cast<int32_t>(rows);
  }
  *inTraits = inst.traits;
  *outTraits = out;
  return IPR_DONE | IPR_WANTS_INPUT;
}

IP_RESULT bufferSizes(IP_XFORM_HANDLE h, uint32_t* minIn, uint32_t* minOut) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  *minIn = inst->inRowBytes;
  *minOut = inst->outRowBytes;
  return IPR_DONE;
}

IP_RESULT convert(IP_XFORM_HANDLE h, uint32_t inAvail, const uint8_t* in, uint32_t* used, int32_t* nextPos,
                  uint32_t outAvail, uint8_t* out, uint32_t* written, int32_t* thisPos) {
  Instance* instp = instanceOf(h);
  if (instp == nullptr) return IPR_FATAL;
  Instance& inst = *instp;
  *used = 0;
  *written = 0;
  *thisPos = inst.outPos;
  *nextPos = inst.inPos;
  // Nothing is held back between rows, so the end of input needs no flushing.
  if (in == nullptr) return IPR_DONE;
  if (inAvail < inst.inRowBytes || outAvail < inst.outRowBytes) return fatal();
  *used = inst.inRowBytes;
  // The input position also advances for dropped rows; the output position moves only for kept
  // ones.
  inst.inPos += static_cast<int32_t>(inst.inRowBytes);
  *nextPos = inst.inPos;
  const int64_t row = inst.rowsSeen++;
  // With top 5 and 3 rows to keep, rows 5, 6 and 7 pass. Later rows are still consumed, so the
  // caller can run its input to the end.
  const bool keep = row >= inst.slots[2] && (inst.keptRows < 0 || inst.rowsKept < inst.keptRows);
  if (!keep) return IPR_WANTS_INPUT | IPR_ROW_CONSUMED;
  std::memcpy(out, in + inst.firstByte, inst.outRowBytes);
  ++inst.rowsKept;
  *written = inst.outRowBytes;
  inst.outPos += static_cast<int32_t>(inst.outRowBytes);
  return IPR_WANTS_INPUT | IPR_ROW_CONSUMED | IPR_ROW_PRODUCED;
}

IP_RESULT startPage(IP_XFORM_HANDLE h) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }
IP_RESULT dataInserted(IP_XFORM_HANDLE, uint32_t) { return IPR_FATAL; }
IP_RESULT finalTraits(IP_XFORM_HANDLE h, IP_IMAGE_TRAITS_s*) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }

IP_RESULT close(IP_XFORM_HANDLE h) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  inst->magic = 0;
  delete inst;
  return IPR_DONE;
}

}  // namespace crop_detail

// The entries are positional and must keep the order of the IP_XFORM_TBL_s members; close comes
// before finalTraits.
const IP_XFORM_TBL_s cropTbl = {
    crop_detail::open,        crop_detail::setInputTraits, crop_detail::setSpec,
    crop_detail::headerBufferSize, crop_detail::parseHeader, crop_detail::bufferSizes,
    crop_detail::convert,     crop_detail::startPage,      crop_detail::dataInserted,
    crop_detail::close,       crop_detail::finalTraits,
};
