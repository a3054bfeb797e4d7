// "bpp", "bi-2-gray" and "gray-2-bi": bit-depth changes of rows.
// 16- and 48-bit samples are little-endian words; in 1-bit rows 1 is black.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipXforms.h"

namespace bit_depth_detail {

// Selects one of the three transforms. It is fixed by open() and steers the switches in
// setInputTraits, setSpec and convert.
enum class Kind { Bpp, BiToGray, GrayToBi };

// State behind one handle, shared by all three kinds. setInputTraits and setSpec must both run
// before parseHeader, which derives the row sizes from what they stored. After that convert
// handles one row per call.
struct Instance {
  uint32_t magic = kIPMagicCodec;
  Kind kind = Kind::Bpp;
  IP_IMAGE_TRAITS_s traits{};
  int outBpp = 0;
  uint8_t zeroBytes[3] = {};
  uint8_t oneBytes[3] = {};
  // Picks the gray-to-bilevel method as well as the level: 0 is error diffusion, 1 to 254 a fixed
  // threshold, 255 the ordered dither.
  uint32_t threshold = 127;
  uint32_t inRowBytes = 0, outRowBytes = 0;
  // Slot x + 1 belongs to pixel x, so terms that fall just left or right of the row land in margin
  // slots and are not read back.
  std::vector<int32_t> errors;  // error diffusion: terms for the next row, with margins
  // Rows converted so far; its value modulo 16 picks the row of the dither matrix.
  int64_t row = 0;
  int32_t inPos = 0, outPos = 0;
};

// The ordered-dither matrix, rows top to bottom.
const uint8_t kDither[16][16] = {
    {230, 219, 210, 19, 12, 6, 55, 168, 227, 217, 208, 17, 10, 4, 53, 166},
    {242, 255, 203, 26, 1, 2, 47, 178, 239, 252, 201, 24, 1, 2, 45, 176},
    {188, 196, 129, 119, 42, 35, 79, 97, 185, 194, 126, 118, 41, 33, 77, 93},
    {66, 59, 112, 134, 153, 143, 109, 86, 64, 57, 111, 131, 150, 141, 106, 85},
    {9, 3, 51, 163, 224, 214, 206, 15, 7, 3, 48, 161, 221, 212, 204, 14},
    {1, 1, 44, 173, 236, 249, 200, 22, 1, 1, 43, 171, 233, 246, 198, 20},
    {39, 30, 75, 91, 183, 192, 124, 121, 37, 28, 73, 88, 181, 190, 122, 120},
    {158, 148, 103, 83, 71, 62, 116, 139, 156, 145, 100, 81, 69, 60, 114, 136},
    {226, 215, 207, 16, 10, 4, 52, 165, 229, 218, 209, 18, 11, 5, 54, 167},
    {238, 251, 201, 23, 1, 2, 45, 175, 241, 254, 202, 25, 1, 2, 46, 177},
    {184, 193, 125, 117, 40, 32, 76, 92, 187, 195, 128, 118, 41, 34, 78, 95},
    {63, 56, 110, 130, 149, 140, 105, 84, 65, 58, 112, 133, 152, 142, 107, 86},
    {6, 2, 47, 160, 220, 211, 204, 13, 8, 3, 50, 162, 223, 213, 205, 15},
    {1, 1, 43, 170, 232, 244, 197, 19, 1, 1, 44, 172, 235, 247, 199, 21},
    {36, 27, 72, 87, 180, 189, 122, 119, 38, 29, 74, 89, 182, 191, 123, 120},
    {155, 144, 98, 80, 67, 59, 113, 135, 157, 146, 102, 82, 70, 61, 115, 138},
};

// Turns a handle into the instance. A null handle or one with another magic number calls the hook
// and gives null, which callers must turn into IPR_FATAL.
Instance* instanceOf(IP_XFORM_HANDLE h) {
  auto* inst = static_cast<Instance*>(h);
  if (inst == nullptr || inst->magic != kIPMagicCodec) {
    ip_fatal_hook(0);
    return nullptr;
  }
  return inst;
}

IP_RESULT fatal() {
  ip_fatal_hook(1);
  return IPR_FATAL;
}

// The kind is a template argument because the table entry has no parameter for it. Allocation does
// not throw, so failure comes back as IPR_FATAL with *out left unset.
template <Kind K>
IP_RESULT open(IP_XFORM_HANDLE* out) {
  auto* inst = new (std::nothrow) Instance();
  if (inst == nullptr) return IPR_FATAL;
  inst->kind = K;
  *out = inst;
  return IPR_DONE;
}

// Checks the input format for the kind and stores it only if it passes, so a refused call leaves
// the earlier traits in place.
IP_RESULT setInputTraits(IP_XFORM_HANDLE h, const IP_IMAGE_TRAITS_s* t) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr || t->iPixelsPerRow <= 0) return IPR_FATAL;
  const int bpp = t->iBitsPerPixel, comps = t->iComponentsPerPixel;
  switch (inst->kind) {
    case Kind::Bpp: {
      const bool depthOk = bpp == 1 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32 || bpp == 48;
      if (!depthOk || (comps != 1 && comps != 3 && comps != 4)) return fatal();
      break;
    }
    case Kind::BiToGray:
      if (bpp != 1 || comps != 1) return fatal();
      break;
    case Kind::GrayToBi:
      if (bpp != 8 || comps != 1) return fatal();
      break;
  }
  inst->traits = *t;
  return IPR_DONE;
}

// The meaning of the slots depends on the kind. Slot 0 is the output depth for the first two kinds
// and the threshold for the third.
IP_RESULT setSpec(IP_XFORM_HANDLE h, const IP_XFORM_SLOT_u* slots) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  switch (inst->kind) {
    // Not checked here, because whether a depth is allowed depends on the input depth; parseHeader
    // tests the pair.
    case Kind::Bpp: inst->outBpp = static_cast<int>(slots[0].dword); break;
    case Kind::BiToGray:
      if (slots[0].dword != 8 && slots[0].dword != 24) return fatal();
      inst->outBpp = static_cast<int>(slots[0].dword);
      // Slot 1 is the color written for a 0 bit and slot 2 the color for a 1 bit. With 8-bit
      // output only the first byte of each is used.
      std::memcpy(inst->zeroBytes, slots[1].rgb, 3);
      std::memcpy(inst->oneBytes, slots[2].rgb, 3);
      break;
    case Kind::GrayToBi:
      if (slots[0].dword > 255) return fatal();
      inst->outBpp = 1;
      inst->threshold = slots[0].dword;
      break;
  }
  return IPR_DONE;
}

IP_RESULT headerBufferSize(IP_XFORM_HANDLE h, uint32_t* out) {
  if (instanceOf(h) == nullptr) return IPR_FATAL;
  *out = 0;
  return IPR_DONE;
}

// The conversion table. The last else of each branch in convertBpp takes the one remaining depth
// for granted, so a pair added here needs its own case there.
bool supported(int from, int to) {
  if (from == to) return true;
  switch (from) {
    case 1: return to == 8 || to == 16 || to == 24 || to == 48;
    case 8: case 16: return to == 1 || to == 8 || to == 16 || to == 24 || to == 48;
    case 24: return to == 1 || to == 8 || to == 16 || to == 48;
    case 32: return to == 24;
    case 48: return to == 1 || to == 8 || to == 16 || to == 24;
    default: return false;
  }
}

// Rows have no header, so no input is used. This step fixes the output traits and row sizes that
// bufferSizes and convert rely on.
IP_RESULT parseHeader(IP_XFORM_HANDLE h, uint32_t, const uint8_t*, uint32_t* used, int32_t* nextPos,
                      IP_IMAGE_TRAITS_s* inTraits, IP_IMAGE_TRAITS_s* outTraits) {
  Instance* instp = instanceOf(h);
  if (instp == nullptr) return IPR_FATAL;
  Instance& inst = *instp;
  *used = 0;
  *nextPos = 0;
  // Pairs of depths outside the conversion table are refused here.
  if (inst.kind == Kind::Bpp && !supported(inst.traits.iBitsPerPixel, inst.outBpp)) return fatal();
  IP_IMAGE_TRAITS_s out = inst.traits;
  out.iBitsPerPixel = inst.outBpp;
  out.iComponentsPerPixel = inst.outBpp < 24 ? 1 : 3;
  inst.inRowBytes = ipRowBytes(inst.traits.iPixelsPerRow, inst.traits.iBitsPerPixel);
  inst.outRowBytes = ipRowBytes(inst.traits.iPixelsPerRow, inst.outBpp);
  // Only error diffusion needs this memory. The zeros mean that the first row starts with no
  // error, and four extra slots cover the highest index written, width + 2.
  if (inst.kind == Kind::GrayToBi && inst.threshold == 0) inst.errors.assign(static_cast<size_t>(inst.traits.iPixelsPerRow) + 4, 0);
  *inTraits = inst.traits;
  *outTraits = out;
  return IPR_DONE | IPR_WANTS_INPUT;
}

// The sizes are zero until parseHeader has run, so it must be called first.
IP_RESULT bufferSizes(IP_XFORM_HANDLE h, uint32_t* minIn, uint32_t* minOut) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  *minIn = inst->inRowBytes;
  *minOut = inst->outRowBytes;
  return IPR_DONE;
}

// Building the word from bytes gives the little-endian value on any host and needs no alignment.
uint32_t word(const uint8_t* p) { return p[0] | (p[1] << 8); }
void putWord(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1. Bits are only ever set, so the
// caller must clear the row first.
void setBit(uint8_t* row, int x) { row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7)); }

// Gray level of pixel x at the input depth, in the units the table compares.
void convertBpp(const Instance& inst, const uint8_t* in, uint8_t* out) {
  const int width = inst.traits.iPixelsPerRow, from = inst.traits.iBitsPerPixel, to = inst.outBpp;
  if (from == to) {
    std::memcpy(out, in, inst.inRowBytes);
    return;
  }
  // 1-bit output sets only the black pixels, so white pixels and the padding bits at the end
  // depend on this clearing.
  std::memset(out, 0, inst.outRowBytes);
  for (int x = 0; x < width; ++x) {
    // For 1-bit output the step is 0 and o stays at the row start; those cases address the row
    // through setBit instead.
    uint8_t* o = out + static_cast<size_t>(x) * (to / 8);
    if (from == 1) {
      const bool black = (in[x >> 3] >> (7 - (x & 7))) & 1;
      if (to == 8) o[0] = black ? 0x00 : 0xFF;
      else if (to == 16) putWord(o, black ? 0 : 0xFFFF);
      else if (to == 24) o[0] = o[1] = o[2] = black ? 0 : 255;
      else for (int c = 0; c < 3; ++c) putWord(o + 2 * c, black ? 0 : 0xFFFF);
    } else if (from == 8) {
      // Widening puts the byte in the high half and leaves the low half zero, so 0x12 becomes
      // 0x1200 and 255 becomes 0xFF00.
      const uint32_t v = in[x];
      if (to == 1) { if (v < 128) setBit(out, x); }
      else if (to == 16) putWord(o, v << 8);
      else if (to == 24) o[0] = o[1] = o[2] = static_cast<uint8_t>(v);
      else for (int c = 0; c < 3; ++c) putWord(o + 2 * c, v << 8);
    } else if (from == 16) {
      const uint32_t v = word(in + 2 * x);
      if (to == 1) { if (v < 32768) setBit(out, x); }
      else if (to == 8) o[0] = static_cast<uint8_t>(v >> 8);
      else if (to == 24) o[0] = o[1] = o[2] = static_cast<uint8_t>(v >> 8);
      else for (int c = 0; c < 3; ++c) putWord(o + 2 * c, v);
    } else if (from == 24) {
      const uint8_t* p = in + 3 * static_cast<size_t>(x);
      // The weights add up to 16, so sum is sixteen times the gray level and 2048 stands for level
      // 128. The 16-bit case uses the weights times 16, which gives gray times 256: (1, 1, 1)
      // yields 256, stored as 00 01.
      const uint32_t sum = 5u * p[0] + 9u * p[1] + 2u * p[2];
      if (to == 1) { if (sum < 2048) setBit(out, x); }
      else if (to == 8) o[0] = static_cast<uint8_t>(sum >> 4);
      else if (to == 16) putWord(o, 80u * p[0] + 144u * p[1] + 32u * p[2]);
      else for (int c = 0; c < 3; ++c) putWord(o + 2 * c, uint32_t{p[c]} << 8);
    } else if (from == 32) {
      std::memcpy(o, in + 4 * static_cast<size_t>(x) + 1, 3);
    } else if (from == 48) {
      const uint8_t* p = in + 6 * static_cast<size_t>(x);
      // Same weights on 16-bit samples. The largest sum, 16 * 65535, fits in 32 bits, and 524288
      // is 16 * 32768. Shifting by 12 removes the factor 16 and the low byte together.
      const uint32_t sum = 5u * word(p) + 9u * word(p + 2) + 2u * word(p + 4);
      if (to == 1) { if (sum < 524288) setBit(out, x); }
      else if (to == 8) o[0] = static_cast<uint8_t>(sum >> 12);
      else if (to == 16) putWord(o, sum >> 4);
      else for (int c = 0; c < 3; ++c) o[c] = p[2 * c + 1];
    }
  }
}

// Writes 1 for black by one of three methods, chosen by the threshold. Error diffusion changes
// inst.errors, so rows must arrive in order.
void grayToBi(Instance& inst, const uint8_t* in, uint8_t* out) {
  const int width = inst.traits.iPixelsPerRow;
  std::memset(out, 0, inst.outRowBytes);
  if (inst.threshold >= 1 && inst.threshold <= 254) {
    for (int x = 0; x < width; ++x)
      if (in[x] < inst.threshold) setBit(out, x);
    return;
  }
  if (inst.threshold == 255) {
    const uint8_t* m = kDither[inst.row % 16];
    for (int x = 0; x < width; ++x)
      if (in[x] < m[x % 16]) setBit(out, x);
    return;
  }
  // Error diffusion in sixteenths of a gray level; every pixel takes its own
  // position's term. Rows of fewer than 4 pixels are left white.
  if (width < 4) return;
  // Collects the terms for the row below while inst.errors still holds those for this row; the two
  // must stay apart until the row is finished.
  std::vector<int32_t> next(inst.errors.size(), 0);
  int32_t carry1 = 0, carry2 = 0;  // passed on to x + 1 and x + 2 of this row
  for (int x = 0; x < width; ++x) {
    // Work is in sixteenths: 2048 is level 128 and 4080 is full white. A black pixel leaves all of
    // v as error, a white one leaves v - 4080.
    int32_t v = in[x] * 16 + inst.errors[x + 1] + carry1;
    // Moves the row's carries along by one pixel: what was meant for x + 2 is now due at x + 1.
    carry1 = carry2;
    carry2 = 0;
    if (v < 2048) setBit(out, x);
    else v -= 4080;
    // One sixteenth of the error is dropped and the rest is shared out. The term t, the low byte
    // of f, is added twice and subtracted twice, so it varies the shares without changing their
    // total. For gray 64 with no earlier error, v = 1024, f = 960 and t = 192; the shares are 432,
    // 120, -132, 180, 48 and 312, which add up to 960.
    const int32_t f = v - (v >> 4);
    const int32_t t = f & 0xFF;
    carry1 += t + (f >> 2);
    carry2 += f >> 3;
    next[x] += (f >> 4) - t;
    next[x + 1] += (f >> 4) + (f >> 3);
    next[x + 2] += (f >> 2) - t;
    next[x + 3] += (f >> 3) + t;
  }
  inst.errors.swap(next);
}

// setSpec admits only 8 or 24 bits here, so n is 1 or 3 and fits the three-byte colors.
void biToGray(const Instance& inst, const uint8_t* in, uint8_t* out) {
  const int n = inst.outBpp / 8;
  for (int x = 0; x < inst.traits.iPixelsPerRow; ++x) {
    const bool one = (in[x >> 3] >> (7 - (x & 7))) & 1;
    std::memcpy(out + static_cast<size_t>(x) * n, one ? inst.oneBytes : inst.zeroBytes, static_cast<size_t>(n));
  }
}

// Converts exactly one row per call. Positions are reported as byte offsets that grow by one row
// size each time.
IP_RESULT convert(IP_XFORM_HANDLE h, uint32_t inAvail, const uint8_t* in, uint32_t* used, int32_t* nextPos,
                  uint32_t outAvail, uint8_t* out, uint32_t* written, int32_t* thisPos) {
  Instance* instp = instanceOf(h);
  if (instp == nullptr) return IPR_FATAL;
  Instance& inst = *instp;
  *used = 0;
  *written = 0;
  *thisPos = inst.outPos;
  *nextPos = inst.inPos;
  // A call without input consumes and produces nothing, and reports completion because no rows are
  // held back.
  if (in == nullptr) return IPR_DONE;
  // Both buffers must hold a full row, since the converters do no bounds checks of their own.
  if (inAvail < inst.inRowBytes || outAvail < inst.outRowBytes) return fatal();
  switch (inst.kind) {
    case Kind::Bpp: convertBpp(inst, in, out); break;
    case Kind::BiToGray: biToGray(inst, in, out); break;
    case Kind::GrayToBi: grayToBi(inst, in, out); break;
  }
  ++inst.row;
  *used = inst.inRowBytes;
  *written = inst.outRowBytes;
  inst.inPos += static_cast<int32_t>(inst.inRowBytes);
  inst.outPos += static_cast<int32_t>(inst.outRowBytes);
  *nextPos = inst.inPos;
  return IPR_WANTS_INPUT | IPR_ROW_CONSUMED | IPR_ROW_PRODUCED;
}

IP_RESULT startPage(IP_XFORM_HANDLE h) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }
IP_RESULT dataInserted(IP_XFORM_HANDLE, uint32_t) { return IPR_FATAL; }
// The row count is not tracked in the traits, so this leaves the caller's structure untouched.
IP_RESULT finalTraits(IP_XFORM_HANDLE h, IP_IMAGE_TRAITS_s*) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }

IP_RESULT close(IP_XFORM_HANDLE h) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  inst->magic = 0;
  delete inst;
  return IPR_DONE;
}

}  // namespace bit_depth_detail

// The entries are positional and must follow the member order of IP_XFORM_TBL_s. Only open differs
// between the three tables; the other functions look at inst->kind.
#define BIT_DEPTH_TABLE(KIND)                                                                              \
  {bit_depth_detail::open<KIND>,        bit_depth_detail::setInputTraits, bit_depth_detail::setSpec,        \
   bit_depth_detail::headerBufferSize,  bit_depth_detail::parseHeader,    bit_depth_detail::bufferSizes,    \
   bit_depth_detail::convert,           bit_depth_detail::startPage,      bit_depth_detail::dataInserted,   \
   bit_depth_detail::close,             bit_depth_detail::finalTraits}
const IP_XFORM_TBL_s bppTbl = BIT_DEPTH_TABLE(bit_depth_detail::Kind::Bpp);
const IP_XFORM_TBL_s biToGrayTbl = BIT_DEPTH_TABLE(bit_depth_detail::Kind::BiToGray);
const IP_XFORM_TBL_s grayToBiTbl = BIT_DEPTH_TABLE(bit_depth_detail::Kind::GrayToBi);
#undef BIT_DEPTH_TABLE
