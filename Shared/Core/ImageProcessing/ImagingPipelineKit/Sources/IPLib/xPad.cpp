// "pad": filler pixels left and right of each row, filler rows above and
// below, and filler rows up to a minimum number of image rows.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipXforms.h"

namespace pad_detail {

// Each convert call writes one output row, in a fixed order: filler rows on top, image rows set
// into a copy of a prepared filler row, then on a flush the rows missing from the minimum and the
// bottom rows. The traits and the spec must be set before the header step, which turns negative
// padding into real counts, works out the row sizes and builds the filler row. The three row
// counters carry the progress between calls, and the two positions count bytes taken and written.
struct Instance {
  uint32_t magic = kIPMagicPlain;
  IP_IMAGE_TRAITS_s traits{};
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  uint8_t filler[3] = {};
  bool perComponent = false;
  uint32_t minRows = 0;
  uint32_t inRowBytes = 0, outRowBytes = 0;
  uint32_t leftBytes = 0;
  std::vector<uint8_t> fillerRow;
  int64_t topDone = 0, imageRows = 0, bottomDone = 0;
  int32_t inPos = 0, outPos = 0;
};

Instance* instanceOf(IP_XFORM_HANDLE h) {
  auto* inst = static_cast<Instance*>(h);
  if (inst == nullptr || inst->magic != kIPMagicPlain) {
    ip_fatal_hook(0);
    return nullptr;
  }
  return inst;
}

IP_RESULT open(IP_XFORM_HANDLE* out) {
  auto* inst = new (std::nothrow) Instance();
  if (inst == nullptr) return IPR_FATAL;
  *out = inst;
  return IPR_DONE;
}

// The width and depth must be positive because row sizes are worked out from them. The row count
// may be unknown and is not checked here.
IP_RESULT setInputTraits(IP_XFORM_HANDLE h, const IP_IMAGE_TRAITS_s* t) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr || t->iPixelsPerRow <= 0 || t->iBitsPerPixel <= 0) return IPR_FATAL;
  inst->traits = *t;
  return IPR_DONE;
}

IP_RESULT setSpec(IP_XFORM_HANDLE h, const IP_XFORM_SLOT_u* slots) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  // The slot is read as signed: a negative left or top asks for padding up to a multiple of its
  // absolute value, which is resolved in parseHeader.
  inst->left = static_cast<int32_t>(slots[0].dword);
  inst->right = static_cast<int32_t>(slots[1].dword);
  inst->top = static_cast<int32_t>(slots[2].dword);
  inst->bottom = static_cast<int32_t>(slots[3].dword);
  std::memcpy(inst->filler, slots[4].rgb, 3);
  inst->minRows = slots[5].dword;
  inst->perComponent = slots[6].dword == 1;
  return IPR_DONE;
}

IP_RESULT headerBufferSize(IP_XFORM_HANDLE h, uint32_t* out) {
  if (instanceOf(h) == nullptr) return IPR_FATAL;
  *out = 0;
  return IPR_DONE;
}

// Padding up to the next multiple of n: e = (n - size mod n) mod n.
int32_t paddingTo(int64_t size, int32_t n) { return static_cast<int32_t>((n - size % n) % n); }

IP_RESULT parseHeader(IP_XFORM_HANDLE h, uint32_t, const uint8_t*, uint32_t* used, int32_t* nextPos,
                      IP_IMAGE_TRAITS_s* inTraits, IP_IMAGE_TRAITS_s* outTraits) {
  Instance* instp = instanceOf(h);
  if (instp == nullptr) return IPR_FATAL;
  Instance& inst = *instp;
  *used = 0;
  *nextPos = 0;
  const int64_t width = inst.traits.iPixelsPerRow;
  const int bpp = inst.traits.iBitsPerPixel;
  if (inst.left < 0) {
    // A width of 100 with left = -32 needs 28 more pixels, 14 on each side. When the padding is
    // odd, the extra pixel goes to the right.
    const int32_t e = paddingTo(width, -inst.left);
    inst.left = e / 2;
    inst.right = e - e / 2;
  }
  // Without a known row count a negative top cannot be resolved. It stays negative and fails the
  // range check below.
  if (inst.top < 0 && inst.traits.lNumRows > 0) {
    const int32_t e = paddingTo(inst.traits.lNumRows, -inst.top);
    inst.top = e / 2;
    inst.bottom = e - e / 2;
  }
  if (inst.top < 0 || inst.right < 0 || inst.bottom < 0 || inst.left > 0xFFFF || inst.right > 0xFFFF) {
    ip_fatal_hook(1);
    return IPR_FATAL;
  }
  if (bpp == 1) {
    // Rounds to the nearest multiple of 8 pixels, so 3 becomes 0 and 4 becomes 8. Image bytes can
    // then be copied without shifting bits.
    inst.left = (inst.left + 4) / 8 * 8;  // whole bytes
    // One bit decides the colour of a bilevel filler, and it is spread over the whole byte so that
    // any run of bits in it is right.
    const uint8_t f = (inst.filler[0] & 1) ? 0xFF : 0x00;
    inst.filler[0] = inst.filler[1] = inst.filler[2] = f;
    inst.perComponent = false;
  }
  const int64_t outWidth = width + inst.left + inst.right;
  inst.inRowBytes = ipRowBytes(inst.traits.iPixelsPerRow, bpp);
  inst.outRowBytes = ipRowBytes(static_cast<int32_t>(outWidth), bpp);
  inst.leftBytes = ipRowBytes(inst.left, bpp);
  inst.fillerRow.assign(inst.outRowBytes, inst.filler[0]);
  // A pattern of three bytes fits just 24-bit pixels with three components. In other cases the row
  // keeps the first filler byte throughout.
  if (inst.perComponent && inst.traits.iComponentsPerPixel == 3 && bpp == 24)
    for (size_t i = 0; i < inst.fillerRow.size(); ++i) inst.fillerRow[i] = inst.filler[i % 3];
  IP_IMAGE_TRAITS_s out = inst.traits;
  out.iPixelsPerRow = static_cast<int32_t>(outWidth);
  if (inst.traits.lNumRows > 0) out.lNumRows = inst.traits.lNumRows + inst.top + inst.bottom;
  *inTraits = inst.traits;
  *outTraits = out;
  // Top rows are made without input, so input is requested at once only when there are none.
  return inst.top > 0 ? IPR_DONE : IPR_DONE | IPR_WANTS_INPUT;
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
  if (outAvail < inst.outRowBytes) return IPR_FATAL;
  // Books one finished row. thisPos was set before outPos moves on, so it still names the start of
  // this row.
  auto emit = [&](IP_RESULT answer) {
    *written = inst.outRowBytes;
    inst.outPos += static_cast<int32_t>(inst.outRowBytes);
    return answer;
  };
  if (inst.topDone < inst.top) {
    std::memcpy(out, inst.fillerRow.data(), inst.outRowBytes);
    ++inst.topDone;
    // Input is requested together with the last top row, ready for the first image row.
    return emit(inst.topDone == inst.top ? IPR_ROW_PRODUCED | IPR_WANTS_INPUT : IPR_ROW_PRODUCED);
  }
  if (in == nullptr) {
    // A null input means the image has ended. imageRows counts real and filler rows alike: 3 image
    // rows with a minimum of 5 bring 2 filler rows here, before the bottom padding.
    if (inst.imageRows < inst.minRows) {
      std::memcpy(out, inst.fillerRow.data(), inst.outRowBytes);
      ++inst.imageRows;
      return emit(IPR_WANTS_INPUT | IPR_ROW_PRODUCED);
    }
    if (inst.bottomDone < inst.bottom) {
      std::memcpy(out, inst.fillerRow.data(), inst.outRowBytes);
      ++inst.bottomDone;
      return emit(IPR_WANTS_INPUT | IPR_ROW_PRODUCED);
    }
    return IPR_DONE;
  }
  if (inAvail < inst.inRowBytes) return IPR_FATAL;
  // The whole row is laid down as filler first, so what the image copy does not cover is already
  // the padding.
  std::memcpy(out, inst.fillerRow.data(), inst.outRowBytes);
  if (inst.traits.iBitsPerPixel % 8 == 0 || inst.leftBytes * 8 == static_cast<uint32_t>(inst.left) * inst.traits.iBitsPerPixel) {
    std::memcpy(out + inst.leftBytes, in, inst.inRowBytes);
    // Bits past the width in the last input byte take the filler.
    const uint32_t usedBits = static_cast<uint32_t>(inst.traits.iPixelsPerRow) * inst.traits.iBitsPerPixel % 8;
    if (usedBits != 0) {
      // For a 1-bit row of 13 pixels, 5 bits of the last byte are used and the mask is 0xF8. The
      // low three bits then come from the filler instead of the input.
      const uint8_t keep = static_cast<uint8_t>(0xFF << (8 - usedBits));
      uint8_t& last = out[inst.leftBytes + inst.inRowBytes - 1];
      last = static_cast<uint8_t>((last & keep) | (inst.filler[0] & ~keep));
    }
  }
  ++inst.imageRows;
  *used = inst.inRowBytes;
  inst.inPos += static_cast<int32_t>(inst.inRowBytes);
  *nextPos = inst.inPos;
  return emit(IPR_WANTS_INPUT | IPR_ROW_CONSUMED | IPR_ROW_PRODUCED);
}

IP_RESULT startPage(IP_XFORM_HANDLE h) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }
IP_RESULT dataInserted(IP_XFORM_HANDLE, uint32_t) { return IPR_FATAL; }
IP_RESULT finalTraits(IP_XFORM_HANDLE h, IP_IMAGE_TRAITS_s*) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }

// The magic number is cleared before the memory is released, as instanceOf relies on it to tell an
// open instance.
IP_RESULT close(IP_XFORM_HANDLE h) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  inst->magic = 0;
  delete inst;
  return IPR_DONE;
}

}  // namespace pad_detail

// This table is how the transform is reached from outside, and its entries are matched by
// position.
const IP_XFORM_TBL_s padTbl = {
    pad_detail::open,        pad_detail::setInputTraits, pad_detail::setSpec,
    pad_detail::headerBufferSize, pad_detail::parseHeader, pad_detail::bufferSizes,
    pad_detail::convert,     pad_detail::startPage,      pad_detail::dataInserted,
    pad_detail::close,       pad_detail::finalTraits,
};
