// "rotate": cuts a rotated rectangle (three corners in input pixels) out of
// the image and writes it upright, optionally scaled, bilinear or nearest.
// Input rows are kept in a window from the lowest row a remaining output row
// needs; a sample at y reads input rows floor(y) and floor(y) + 1.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipXforms.h"

namespace rotate_detail {

// Corners and sizes come from setSpec; parseHeader derives the output size, steps and row sizes
// from them and the traits. From then on windowFirst + window.size() equals received: storeRow
// adds at the back and drops at the front, and inputRow relies on this to turn a row number into
// an index.
struct Instance {
  uint32_t magic = kIPMagicPlain;
  IP_IMAGE_TRAITS_s traits{};
  int32_t ulx = 0, uly = 0, urx = 0, ury = 0, llx = 0, lly = 0;
  int32_t sizeW = 0, sizeH = 0;
  bool nearest = false;
  uint8_t filler[3] = {255, 255, 255};
  bool fillerPerComponent = false;
  int outW = 0, outH = 0;
  int bytesPerSample = 1;  // bytes per pixel of the working rows (1-bit rows are expanded)
  // Movement in the input per output pixel (dx, dy) and per output row (rowDx, rowDy); 65536 is
  // one input pixel.
  int64_t dx = 0, dy = 0, rowDx = 0, rowDy = 0;  // 16.16
  uint32_t inRowBytes = 0, outRowBytes = 0;
  std::deque<std::vector<uint8_t>> window;
  int64_t windowFirst = 0;  // input row index of window.front()
  int64_t received = 0;
  int64_t produced = 0;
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

IP_RESULT fatal() {
  ip_fatal_hook(1);
  return IPR_FATAL;
}

// The cast to int16_t keeps the sign, so corners may lie outside the image: 0x0005FFFF unpacks to
// 5 and -1.
int32_t high(uint32_t v) { return static_cast<int16_t>(v >> 16); }
int32_t low(uint32_t v) { return static_cast<int16_t>(v & 0xFFFF); }

IP_RESULT open(IP_XFORM_HANDLE* out) {
  auto* inst = new (std::nothrow) Instance();
  if (inst == nullptr) return IPR_FATAL;
  *out = inst;
  return IPR_DONE;
}

IP_RESULT setInputTraits(IP_XFORM_HANDLE h, const IP_IMAGE_TRAITS_s* t) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  // 16- and 48-bit samples are not supported; 32-bit pixels neither.
  const int bpp = t->iBitsPerPixel;
  // The height must be known in advance, because rowsNeeded limits its range to the last input
  // row.
  if (t->iPixelsPerRow <= 0 || t->lNumRows <= 0 || (bpp != 1 && bpp != 8 && bpp != 24)) return fatal();
  inst->traits = *t;
  return IPR_DONE;
}

IP_RESULT setSpec(IP_XFORM_HANDLE h, const IP_XFORM_SLOT_u* slots) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  inst->ulx = high(slots[0].dword);
  inst->uly = low(slots[0].dword);
  inst->urx = high(slots[1].dword);
  inst->ury = low(slots[1].dword);
  inst->llx = high(slots[2].dword);
  inst->lly = low(slots[2].dword);
  inst->sizeW = high(slots[3].dword);
  inst->sizeH = low(slots[3].dword);
  // Corners may be negative, sizes may not. A size of 0 is allowed and makes parseHeader take the
  // length of the rectangle's edge.
  if (inst->sizeW < 0 || inst->sizeH < 0) return fatal();
  inst->nearest = slots[4].dword == 1;
  std::memcpy(inst->filler, slots[5].rgb, 3);
  inst->fillerPerComponent = slots[6].dword == 1;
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
  // Lengths of the top and left edges; corners that coincide give 0 and are refused, as there
  // would be no direction to step in. Edges of (3, 4) give a length of 5.
  const double top = std::hypot(inst.urx - inst.ulx, inst.ury - inst.uly);
  const double side = std::hypot(inst.llx - inst.ulx, inst.lly - inst.uly);
  if (top <= 0 || side <= 0) return fatal();
  inst.outW = inst.sizeW > 0 ? inst.sizeW : static_cast<int>(top + 0.5);
  inst.outH = inst.sizeH > 0 ? inst.sizeH : static_cast<int>(side + 0.5);
  if (inst.outW <= 0 || inst.outH <= 0) return fatal();
  // The edge is divided by the number of samples, not by one less, so the far corner is exclusive.
  // An edge from 0 to 8 with outW 4 gives a step of 131072, which is 2.0 pixels, and samples at 0,
  // 2, 4 and 6.
  inst.dx = (int64_t{inst.urx - inst.ulx} << 16) / inst.outW;
  inst.dy = (int64_t{inst.ury - inst.uly} << 16) / inst.outW;
  inst.rowDx = (int64_t{inst.llx - inst.ulx} << 16) / inst.outH;
  inst.rowDy = (int64_t{inst.lly - inst.uly} << 16) / inst.outH;
  const int bpp = inst.traits.iBitsPerPixel;
  inst.bytesPerSample = bpp == 24 ? 3 : 1;
  inst.inRowBytes = ipRowBytes(inst.traits.iPixelsPerRow, bpp);
  inst.outRowBytes = ipRowBytes(inst.outW, bpp);
  IP_IMAGE_TRAITS_s out = inst.traits;
  out.iPixelsPerRow = inst.outW;
  out.lNumRows = inst.outH;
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

// Lowest and highest input row output row `r` reads (y of both ends, plus the row below).
void rowsNeeded(const Instance& inst, int64_t r, int64_t& lo, int64_t& hi) {
  // y changes linearly along the row, so its two ends bound every sample between them. Going up
  // from y = 3 to y = 0 in a 4-row image gives lo 0 and hi 4, which is cut to 3.
  const int64_t y0 = (int64_t{inst.uly} << 16) + r * inst.rowDy;
  const int64_t y1 = y0 + inst.dy * (inst.outW - 1);
  lo = std::min(y0, y1) >> 16;
  hi = (std::max(y0, y1) >> 16) + 1;
  // For a row wholly above the image hi stays negative, so convert can write it without waiting
  // for input.
  hi = std::min<int64_t>(hi, inst.traits.lNumRows - 1);
  lo = std::max<int64_t>(lo, 0);
}

// Returns nullptr for a row that was dropped, has not arrived or lies outside the image; makeRow
// turns that into filler or a substitute row.
const uint8_t* inputRow(const Instance& inst, int64_t y) {
  if (y < inst.windowFirst || y >= inst.windowFirst + static_cast<int64_t>(inst.window.size())) return nullptr;
  return inst.window[static_cast<size_t>(y - inst.windowFirst)].data();
}

void makeRow(Instance& inst, uint8_t* out) {
  const int n = inst.bytesPerSample;
  const int width = inst.traits.iPixelsPerRow;
  const bool bilevel = inst.traits.iBitsPerPixel == 1;
  // The row is built with one byte per sample, even for 1-bit images, and packed at the end.
  std::vector<uint8_t> row(static_cast<size_t>(inst.outW) * n);
  int64_t x = (int64_t{inst.ulx} << 16) + inst.produced * inst.rowDx;
  int64_t y = (int64_t{inst.uly} << 16) + inst.produced * inst.rowDy;
  for (int i = 0; i < inst.outW; ++i, x += inst.dx, y += inst.dy) {
    uint8_t* o = row.data() + static_cast<size_t>(i) * n;
    // The shift rounds down for negative values too, so -0.5 lands in pixel -1 and counts as
    // outside instead of being drawn into pixel 0.
    const int64_t xi = x >> 16, yi = y >> 16;
    const uint8_t* r0 = xi >= 0 && xi < width ? inputRow(inst, yi) : nullptr;
    if (r0 == nullptr || yi < 0 || yi >= inst.traits.lNumRows) {
      // 1-bit images ignore the filler from the spec and get 255, which packs to a clear bit.
      for (int c = 0; c < n; ++c) o[c] = bilevel ? 255 : (inst.fillerPerComponent && n == 3 ? inst.filler[c] : inst.filler[0]);
      continue;
    }
    const uint8_t* r1 = inputRow(inst, yi + 1);
    if (r1 == nullptr) r1 = r0;  // the last row stands in for the one below it
    // The last column is its own right neighbour, so the edge does not blend with filler.
    const int64_t xr = std::min<int64_t>(xi + 1, width - 1);
    for (int c = 0; c < n; ++c) {
      const int a00 = r0[xi * n + c], a10 = r0[xr * n + c], a01 = r1[xi * n + c], a11 = r1[xr * n + c];
      if (inst.nearest) {
        // Nearest takes the pixel at the rounded-down position, the upper left of the four.
        o[c] = static_cast<uint8_t>(a00);
        continue;
      }
      const int fx = static_cast<int>((x >> 8) & 0xFF), fy = static_cast<int>((y >> 8) & 0xFF);
      // The four weights add up to 256 * 256, hence the shift by 16, with 0x8000 for rounding.
      // With fy 0, fx 128 and neighbours 10 and 20 the sum is 983040, which gives 15. The largest
      // sum, 255 * 65536 plus the rounding, still fits an int.
      const int v = (fy * (a01 * (256 - fx) + a11 * fx) + (256 - fy) * (a00 * (256 - fx) + a10 * fx) + 0x8000) >> 16;
      o[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
  }
  if (bilevel) {
    // Only dark pixels set a bit below, so the rest of the row, unused end bits included, has to
    // start at 0.
    std::memset(out, 0, inst.outRowBytes);
    for (int i = 0; i < inst.outW; ++i)
      if (row[i] < 128) out[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
  } else {
    std::memcpy(out, row.data(), inst.outRowBytes);
  }
}

void storeRow(Instance& inst, const uint8_t* in) {
  std::vector<uint8_t> row(static_cast<size_t>(inst.traits.iPixelsPerRow) * inst.bytesPerSample);
  if (inst.traits.iBitsPerPixel == 1) {
    // The leftmost pixel is the highest bit, and a set bit becomes 0 (dark). makeRow reverses this
    // with its threshold of 128.
    for (int x = 0; x < inst.traits.iPixelsPerRow; ++x) row[x] = ((in[x >> 3] >> (7 - (x & 7))) & 1) ? 0x00 : 0xFF;
  } else {
    std::memcpy(row.data(), in, row.size());
  }
  inst.window.push_back(std::move(row));
  ++inst.received;
  // Rows below what any remaining output row reads are let go.
  if (inst.produced < inst.outH) {
    int64_t lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
    rowsNeeded(inst, inst.produced, lo1, hi1);
    rowsNeeded(inst, inst.outH - 1, lo2, hi2);
    // The lowest row needed also changes linearly from one output row to the next, apart from the
    // clamp at 0, so its minimum over all remaining rows is at the next one or the last one. When
    // the rectangle is read upwards the last row decides, and the window keeps far more rows.
    const int64_t keepFrom = std::min(lo1, lo2);
    while (!inst.window.empty() && inst.windowFirst < keepFrom) {
      inst.window.pop_front();
      ++inst.windowFirst;
    }
  } else {
    // All output is written; later rows are still counted, but not kept.
    inst.window.clear();
    inst.windowFirst = inst.received;
  }
}

// Takes at most one input row and writes at most one output row per call. In a quarter turn of a 6
// x 4 image each output row needs all 4 input rows: three calls write nothing, the fourth writes
// the first row, and five calls without input write the rest.
IP_RESULT convert(IP_XFORM_HANDLE h, uint32_t inAvail, const uint8_t* in, uint32_t* used, int32_t* nextPos,
                  uint32_t outAvail, uint8_t* out, uint32_t* written, int32_t* thisPos) {
  Instance* instp = instanceOf(h);
  if (instp == nullptr) return IPR_FATAL;
  Instance& inst = *instp;
  *used = 0;
  *written = 0;
  *thisPos = inst.outPos;
  *nextPos = inst.inPos;
  if (outAvail < inst.outRowBytes) return fatal();
  IP_RESULT answer = 0;
  if (in != nullptr) {
    if (inAvail < inst.inRowBytes) return fatal();
    // Rows beyond the announced height are consumed but not stored. Storing comes before the
    // output step, so a row can be used in the call that delivers it.
    if (inst.received < inst.traits.lNumRows) storeRow(inst, in);
    *used = inst.inRowBytes;
    inst.inPos += static_cast<int32_t>(inst.inRowBytes);
    *nextPos = inst.inPos;
    answer |= IPR_ROW_CONSUMED;
  }
  if (inst.produced < inst.outH) {
    int64_t lo = 0, hi = 0;
    rowsNeeded(inst, inst.produced, lo, hi);
    // Without more input, missing rows read as filler.
    if (hi < inst.received || in == nullptr || inst.received >= inst.traits.lNumRows) {
      makeRow(inst, out);
      ++inst.produced;
      *written = inst.outRowBytes;
      inst.outPos += static_cast<int32_t>(inst.outRowBytes);
      answer |= IPR_ROW_PRODUCED;
    }
  }
  // While flushing, IPR_DONE comes together with the last row; until then the caller has to keep
  // calling without input.
  if (in == nullptr) return inst.produced >= inst.outH ? static_cast<IP_RESULT>(answer | IPR_DONE) : answer;
  return static_cast<IP_RESULT>(answer | IPR_WANTS_INPUT);
}

IP_RESULT startPage(IP_XFORM_HANDLE h) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }
IP_RESULT dataInserted(IP_XFORM_HANDLE, uint32_t) { return IPR_FATAL; }
IP_RESULT finalTraits(IP_XFORM_HANDLE h, IP_IMAGE_TRAITS_s*) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }

IP_RESULT close(IP_XFORM_HANDLE h) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  inst->magic = 0;
  // Must be delete, matching the new in open, so that the window's rows are released as well.
  delete inst;
  return IPR_DONE;
}

}  // namespace rotate_detail

const IP_XFORM_TBL_s rotateTbl = {
    rotate_detail::open,        rotate_detail::setInputTraits, rotate_detail::setSpec,
    rotate_detail::headerBufferSize, rotate_detail::parseHeader, rotate_detail::bufferSizes,
    rotate_detail::convert,     rotate_detail::startPage,      rotate_detail::dataInserted,
    rotate_detail::close,       rotate_detail::finalTraits,
};
