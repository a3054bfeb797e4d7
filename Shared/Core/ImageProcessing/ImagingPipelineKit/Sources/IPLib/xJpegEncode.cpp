// "jpg-encode": rows of 8-bit samples (one or three components, no colour
// conversion) to a baseline JPEG stream with the Annex K Huffman tables.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipXforms.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/jpegTables.h"

namespace jpeg_encode_detail {

using namespace jpeg_tables;

// Set when an instance is created, tested by instanceOf on entry to the table functions that use
// one, and cleared by close.
constexpr uint32_t kMagic = 0xACEC0DE4u;
// Least output for the call that writes the header. A three-component JFIF header takes 611 bytes
// and a gray one 324.
constexpr uint32_t kMinOutput = 3648;
// Padding by component: white for the first, neutral chroma for the next two. It shows wherever
// the picture does not fill its last MCU column or row.
constexpr uint8_t kFillBytes[4] = {0xFF, 0x80, 0x80, 0xFF};
// Worst case of one coded block: 64 codes of 16 bits with 11 extra bits,
// every byte stuffed.
constexpr uint32_t kWorstBlockBytes = 64 * 27 / 8 * 2 + 8;

// Indexed by symbol, not by code. Codes sit in the low bits of their entry, and a size of 0 marks
// a symbol without a code.
struct HuffCodes {
  uint16_t code[256] = {};
  uint8_t size[256] = {};
};

// One component's share of the current MCU row: 8 * v lines of stride bytes. The predictor is the
// last DC value coded and runs through the whole image, because the header declares no restart
// interval.
struct Component {
  int h = 1;
  int v = 1;
  int stride = 0;
  std::vector<uint8_t> rows;
  int32_t predictor = 0;
};

// All state kept between convert calls. out and outLen belong to the current call alone, while
// acc, accBits, mcuIndex and the predictors must survive, since an MCU row may be spread over
// several output buffers.
struct Instance {
  uint32_t magic = kMagic;
  IP_IMAGE_TRAITS_s traits{};
  int width = 0;
  int components = 0;
  int32_t declaredRows = 0;  // negative: unknown
  int hDpi = 300;
  int vDpi = 300;

  int acFactor = 20;
  int dcFactor = 20;
  uint32_t sampling = 0;
  bool packedInput = false;
  bool noLong15AndEob = false;
  bool addDnl = false;
  bool faxHeader = false;
  uint32_t suppliedHeaderLength = 0;

  uint8_t quant[2][64] = {};  // zigzag order
  // Reciprocal of the quantiser step with the DCT's own scaling folded in, times 32768, so
  // quantising costs a multiply and a shift.
  int32_t mult[2][64] = {};
  // Largest coefficient magnitude that is coded as zero.
  int32_t threshold[2][64] = {};
  HuffCodes dc[2];
  HuffCodes ac[2];

  Component comp[3];
  int hMax = 1;
  int vMax = 1;
  int mcusPerRow = 0;
  int blocksPerMcu = 0;

  // Bit writer.
  uint32_t acc = 0;
  // Bits not yet written, fewer than 8 between calls to putBits.
  int accBits = 0;
  uint8_t* out = nullptr;
  uint32_t outLen = 0;

  bool headerWritten = false;
  bool headerRewritten = false;
  int32_t rowsReceived = 0;
  int rowsInMcuRow = 0;
  // Next MCU to encode in the waiting row; encoding resumes here when the output ran short.
  int mcuIndex = 0;
  bool encoding = false;  // an MCU row waits to be (fully) encoded
  int32_t bytesProduced = 0;
  int32_t inPos = 0;
};

Instance* instanceOf(IP_XFORM_HANDLE h) {
  auto* inst = static_cast<Instance*>(h);
  if (inst == nullptr || inst->magic != kMagic) {
    ip_fatal_hook(0);
    return nullptr;
  }
  return inst;
}

// Assigns canonical codes: consecutive within a length, shifted left on moving to the next. With
// no 1-bit code, two 2-bit codes and one 3-bit code, the symbols get 00, 01 and 100.
void buildCodes(HuffCodes& t, const uint8_t counts[16], const uint8_t* symbols) {
  uint32_t code = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len) {
    for (int n = 0; n < counts[len - 1]; ++n, ++k) {
      t.code[symbols[k]] = static_cast<uint16_t>(code++);
      t.size[symbols[k]] = static_cast<uint8_t>(len);
    }
    code <<= 1;
  }
}

void buildQuant(Instance& inst) {
  for (int t = 0; t < 2; ++t) {
    const uint8_t* standard = t == 0 ? kLumaQuant : kChromaQuant;
    for (int i = 0; i < 64; ++i) {
      const int n = kZigzagToNatural[i];
      // The first ten coefficients in zigzag order, not just DC, follow dcFactor.
      const int f = i < 10 ? inst.dcFactor : inst.acFactor;
      // A factor of 20 leaves the standard table as it is, and the 10 rounds to nearest: entry 16
      // gives 330 / 20 = 16 at factor 20 and 170 / 20 = 8 at factor 10. Results are held to 1..255
      // because the header stores one byte per entry.
      const int scaled = f * standard[n] + 10;
      int q = scaled < 20 ? 1 : std::min(255, scaled / 20);
      if (i == 63 && q < 2) q = 2;
      inst.quant[t][i] = static_cast<uint8_t>(q);
      // fdct1d leaves each coefficient too large by 8 and by a row and a column factor; this
      // divides all three out along with q. For DC at q = 16 the multiplier is 32768 / 128 = 256
      // and the threshold 64, exactly half a step.
      const double s = 1.0 / (8.0 * aanScale(n / 8) * aanScale(n % 8));
      const int32_t l = static_cast<int32_t>(32768.0 * s / q + 0.5);
      inst.mult[t][i] = l;
      inst.threshold[t][i] = l == 0 ? 32767 : 16384 / l;
    }
  }
}

// ---- bit writer ----

void emitByte(Instance& inst, uint8_t b) {
  inst.out[inst.outLen++] = b;
  // The stuffed zero keeps coded data from looking like a marker. Space is not checked here:
  // encodeWaitingRow starts an MCU only when its worst case fits.
  if (b == 0xFF) inst.out[inst.outLen++] = 0x00;
}

void putBits(Instance& inst, uint32_t bits, int n) {
  if (n == 0) return;
  // The mask matters because codeValue passes negative numbers with all their high bits set. At
  // most 7 bits are left over and n is at most 16, so the live bits fit in 32; older bits shifted
  // upwards are ignored.
  inst.acc = (inst.acc << n) | (bits & ((1u << n) - 1u));
  inst.accBits += n;
  while (inst.accBits >= 8) {
    emitByte(inst, static_cast<uint8_t>(inst.acc >> (inst.accBits - 8)));
    inst.accBits -= 8;
  }
}

// ---- header ----

struct Writer {
  uint8_t* p;
  void byte(int b) { *p++ = static_cast<uint8_t>(b); }
  void word(int w) {
    byte(w >> 8);
    byte(w & 0xFF);
  }
  void bytes(const uint8_t* b, size_t n) {
    std::memcpy(p, b, n);
    p += n;
  }
};

// The length depends on the component count and the kind of application segment, not on the number
// of rows, so the flush can write the header a second time over the first.
uint32_t writeHeader(const Instance& inst, uint8_t* out) {
  Writer w{out};
  w.word(0xFFD8);
  if (inst.faxHeader) {
    w.word(0xFFE1);
    w.word(12);
    w.bytes(reinterpret_cast<const uint8_t*>("G3FAX"), 5);
    w.byte(0x00);
    w.byte(0x07);
    w.byte(0xCA);
    // Rounds to the nearest hundred: 204 becomes 200.
    w.word((inst.hDpi + 50) / 100 * 100);
  } else {
    w.word(0xFFE0);
    w.word(16);
    w.bytes(reinterpret_cast<const uint8_t*>("JFIF"), 5);
    w.byte(1);
    w.byte(0);
    w.byte(1);
    w.word(inst.hDpi);
    w.word(inst.vDpi);
    w.byte(0);
    w.byte(0);
  }
  const int n = inst.components;
  w.word(0xFFC0);
  w.word(8 + 3 * n);
  w.byte(8);
  // An unknown count is written as 0 and replaced when the flush rewrites the header.
  w.word(inst.declaredRows < 0 ? 0 : inst.declaredRows & 0xFFFF);
  w.word(inst.width);
  w.byte(n);
  for (int i = 0; i < n; ++i) {
    w.byte(i);
    w.byte(inst.comp[i].h << 4 | inst.comp[i].v);
    w.byte(i == 0 ? 0 : 1);
  }
  for (int t = 0; t < (n > 1 ? 2 : 1); ++t) {
    w.word(0xFFDB);
    w.word(0x43);
    w.byte(t);
    w.bytes(inst.quant[t], 64);
  }
  // Must be the same choice that setUp hands to buildCodes, or a decoder would read the codes with
  // the wrong table.
  const uint8_t* lumaAcBits = inst.noLong15AndEob ? kLumaACBitsNo15 : kLumaACBits;
  const int tables = n > 1 ? 4 : 2;
  w.word(0xFFC4);
  // All tables share one DHT segment. The length is 2 + 34 + 174 = 210 for one component and 418
  // for three.
  w.word(2 + 17 * tables + 12 + 162 + (n > 1 ? 12 + 162 : 0));
  w.byte(0x00);
  w.bytes(kLumaDCBits, 16);
  w.bytes(kLumaDCVals, 12);
  w.byte(0x10);
  w.bytes(lumaAcBits, 16);
  w.bytes(kLumaACVals, 162);
  if (n > 1) {
    w.byte(0x01);
    w.bytes(kChromaDCBits, 16);
    w.bytes(kChromaDCVals, 12);
    w.byte(0x11);
    w.bytes(kChromaACBits, 16);
    w.bytes(kChromaACVals, 162);
  }
  w.word(0xFFDA);
  w.word(6 + 2 * n);
  w.byte(n);
  for (int i = 0; i < n; ++i) {
    w.byte(i);
    w.byte(i == 0 ? 0x00 : 0x11);
  }
  w.byte(0x00);
  w.byte(0x3F);
  w.byte(0x00);
  return static_cast<uint32_t>(w.p - out);
}

// ---- forward DCT and block coding ----

int32_t mul14(int32_t x, int32_t c) { return (x * c + 8192) >> 14; }

// One 8-point pass in place over elements s apart: 1 for a row, 8 for a column. It omits the final
// scaling, which buildQuant has put into mult. A flat block of 100 gives 800 after the row pass
// and 6400 after the columns.
void fdct1d(int32_t* d, int s) {
  const int32_t t0 = d[0] + d[7 * s], t7 = d[0] - d[7 * s];
  const int32_t t1 = d[s] + d[6 * s], t6 = d[s] - d[6 * s];
  const int32_t t2 = d[2 * s] + d[5 * s], t5 = d[2 * s] - d[5 * s];
  const int32_t t3 = d[3 * s] + d[4 * s], t4 = d[3 * s] - d[4 * s];
  int32_t t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
  d[0] = t10 + t11;
  d[4 * s] = t10 - t11;
  const int32_t z1 = mul14(t12 + t13, 11585);
  d[2 * s] = t13 + z1;
  d[6 * s] = t13 - z1;
  // The odd coefficients come from the differences t4 to t7; z5 is shared by two rotations to save
  // a multiplication.
  t10 = t4 + t5;
  t11 = t5 + t6;
  t12 = t6 + t7;
  const int32_t z5 = mul14(t10 - t12, 6270);
  const int32_t z2 = mul14(t10, 8867) + z5;
  const int32_t z4 = mul14(t12, 21406) + z5;
  const int32_t z3 = mul14(t11, 11585);
  const int32_t z11 = t7 + z3, z13 = t7 - z3;
  d[5 * s] = z13 + z2;
  d[3 * s] = z13 - z2;
  d[s] = z11 + z4;
  d[7 * s] = z11 - z4;
}

// JPEG size category: 0 for 0, 3 for both 5 and -5.
int bitSize(int32_t v) {
  int n = 0;
  for (uint32_t a = static_cast<uint32_t>(v < 0 ? -v : v); a != 0; a >>= 1) ++n;
  return n;
}

void codeValue(Instance& inst, int32_t v, int size) {
  // Negative values are sent as the low bits of v - 1. For -5 with size 3 that is 010, the
  // complement of 101, and the leading 0 tells the decoder the sign.
  if (size > 0) putBits(inst, static_cast<uint32_t>(v < 0 ? v - 1 : v), size);
}

void encodeBlock(Instance& inst, Component& c, int ci, const uint8_t* src) {
  int32_t d[64];
  for (int r = 0; r < 8; ++r)
    for (int x = 0; x < 8; ++x) d[r * 8 + x] = int32_t{src[r * c.stride + x]} - 128;
  for (int r = 0; r < 8; ++r) fdct1d(d + r * 8, 1);
  for (int x = 0; x < 8; ++x) fdct1d(d + x, 8);
  // Has to agree with the table numbers in the frame and scan headers: 0 for the first component,
  // 1 for the others.
  const int t = ci == 0 ? 0 : 1;
  const int32_t* mult = inst.mult[t];
  const int32_t* thr = inst.threshold[t];
  const HuffCodes& dct = inst.dc[t];
  const HuffCodes& act = inst.ac[t];

  // Rounds to nearest: samples of 228 are 100 after the level shift, so d[0] is 6400, and at q =
  // 16 the result is 50. If the previous block had 47, the difference 3 is coded with size 2.
  const int32_t dcv = (d[0] * mult[0] + 16384) >> 15;
  const int32_t diff = dcv - c.predictor;
  c.predictor = dcv;
  const int dsize = bitSize(diff);
  putBits(inst, dct.code[dsize], dct.size[dsize]);
  codeValue(inst, diff, dsize);

  int run = 0;
  for (int k = 1; k < 64; ++k) {
    // d is in natural order while mult and thr are in zigzag order, so only d goes through the
    // index table.
    const int32_t coef = d[kZigzagToNatural[k]];
    const int32_t mag = coef < 0 ? -coef : coef;
    if (mag <= thr[k]) {
      ++run;
      continue;
    }
    int32_t v = (mag * mult[k] + 16384) >> 15;
    if (v == 0) {
      ++run;
      continue;
    }
    // Keeps the size at 10 or less, the largest AC category the baseline tables hold.
    v = std::min(v, 1023);
    if (coef < 0) v = -v;
    // A symbol has room for a run of 15, so longer runs first emit 0xF0 for each 16 zeros. A run
    // of 20 before -5 gives 0xF0 and then 0x43. Doing this only ahead of a nonzero value leaves
    // trailing zeros to the end-of-block code.
    while (run > 15) {
      putBits(inst, act.code[0xF0], act.size[0xF0]);
      run -= 16;
    }
    const int size = bitSize(v);
    const int sym = (run << 4) | size;
    putBits(inst, act.code[sym], act.size[sym]);
    codeValue(inst, v, size);
    run = 0;
  }
  // A nonzero coefficient at 63 leaves run at 0, and the block then needs no end code, since a
  // decoder stops after 64 values. noLong15AndEob writes it regardless.
  if (run > 0 || inst.noLong15AndEob) putBits(inst, act.code[0], act.size[0]);
}

void encodeMcu(Instance& inst) {
  for (int ci = 0; ci < inst.components; ++ci) {
    Component& c = inst.comp[ci];
    // Blocks of a component go left to right, then top to bottom, before the next component
    // begins; a decoder relies on this order.
    for (int by = 0; by < c.v; ++by)
      for (int bx = 0; bx < c.h; ++bx)
        encodeBlock(inst, c, ci,
                    c.rows.data() + static_cast<size_t>(by) * 8 * c.stride +
                        static_cast<size_t>(inst.mcuIndex * c.h + bx) * 8);
  }
}

void fillRows(Instance& inst) {
  for (int ci = 0; ci < inst.components; ++ci)
    std::fill(inst.comp[ci].rows.begin(), inst.comp[ci].rows.end(), kFillBytes[ci]);
}

void takeRow(Instance& inst, const uint8_t* row) {
  const int n = inst.components;
  const int g = inst.rowsInMcuRow / inst.vMax, k = inst.rowsInMcuRow % inst.vMax;
  for (int ci = 0; ci < n; ++ci) {
    Component& c = inst.comp[ci];
    if (k >= c.v) continue;  // decimated
    uint8_t* dst = c.rows.data() + static_cast<size_t>(g * c.v + k) * c.stride;
    if (c.h == inst.hMax) {
      for (int x = 0; x < inst.width; ++x) dst[x] = row[x * n + ci];
    } else {
      for (int x = 0; x < inst.width; ++x) {
        const int kx = x % inst.hMax;
        // Subsampling keeps the first samples of each group and does no averaging. With hMax 2 and
        // h 1, x = 6 goes to position 3 and x = 7 is dropped.
        if (kx < c.h) dst[(x / inst.hMax) * c.h + kx] = row[x * n + ci];
      }
    }
  }
  ++inst.rowsInMcuRow;
  ++inst.rowsReceived;
}

// For 4:2:0 this is 6 * 440 + 16 = 2656 bytes, and for the largest MCU of 10 blocks 4416.
uint32_t mcuReserve(const Instance& inst) { return static_cast<uint32_t>(inst.blocksPerMcu) * kWorstBlockBytes + 16; }

// Encodes MCUs of the waiting MCU row while the worst case fits.
void encodeWaitingRow(Instance& inst, uint32_t outAvail) {
  // The subtraction is unsigned, so outLen must not exceed outAvail; checking the reserve before
  // each MCU maintains that.
  while (inst.encoding && outAvail - inst.outLen >= mcuReserve(inst)) {
    encodeMcu(inst);
    if (++inst.mcuIndex == inst.mcusPerRow) {
      inst.mcuIndex = 0;
      inst.encoding = false;
      // Frees the row buffers for new input; until then convert takes no further row.
      inst.rowsInMcuRow = 0;
    }
  }
}

bool setUp(Instance& inst) {
  // The top four digits hold the horizontal factors and the low four the vertical ones, first
  // component highest. The colour default 0x21102110 thus reads as 2x2, 1x1, 1x1.
  uint32_t word = inst.sampling;
  if (word == 0) word = inst.components == 1 ? 0x10001000u : 0x21102110u;
  inst.hMax = inst.vMax = 1;
  inst.blocksPerMcu = 0;
  for (int ci = 0; ci < inst.components; ++ci) {
    Component& c = inst.comp[ci];
    c.h = static_cast<int>((word >> (28 - 4 * ci)) & 15);
    c.v = static_cast<int>((word >> (12 - 4 * ci)) & 15);
    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return false;
    inst.hMax = std::max(inst.hMax, c.h);
    inst.vMax = std::max(inst.vMax, c.v);
    inst.blocksPerMcu += c.h * c.v;
  }
  // Baseline JPEG allows at most 10 blocks in an interleaved MCU, and bufferSizes counts on that
  // limit.
  if (inst.blocksPerMcu > 10) return false;
  // Rounds up: width 61 with hMax 2 gives 76 / 16 = 4 MCUs, so the first component's stride is 64
  // and a chroma stride 32.
  inst.mcusPerRow = (inst.width + 8 * inst.hMax - 1) / (8 * inst.hMax);
  for (int ci = 0; ci < inst.components; ++ci) {
    Component& c = inst.comp[ci];
    c.stride = 8 * c.h * inst.mcusPerRow;
    c.rows.assign(static_cast<size_t>(8 * c.v) * c.stride, kFillBytes[ci]);
  }
  buildQuant(inst);
  buildCodes(inst.dc[0], kLumaDCBits, kLumaDCVals);
  buildCodes(inst.ac[0], inst.noLong15AndEob ? kLumaACBitsNo15 : kLumaACBits, kLumaACVals);
  buildCodes(inst.dc[1], kChromaDCBits, kChromaDCVals);
  buildCodes(inst.ac[1], kChromaACBits, kChromaACVals);
  return true;
}

// ---- table entries ----

IP_RESULT open(IP_XFORM_HANDLE* out) {
  auto* inst = new (std::nothrow) Instance();
  if (inst == nullptr) return IPR_FATAL;
  *out = inst;
  return IPR_DONE;
}

IP_RESULT setInputTraits(IP_XFORM_HANDLE h, const IP_IMAGE_TRAITS_s* traits) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  // The frame header stores the width in 16 bits.
  if (traits->iPixelsPerRow <= 0 || traits->iPixelsPerRow > 0xFFFF ||
      (traits->iComponentsPerPixel != 1 && traits->iComponentsPerPixel != 3)) {
    ip_fatal_hook(1);
    return IPR_FATAL;
  }
  inst->traits = *traits;
  inst->width = traits->iPixelsPerRow;
  inst->components = traits->iComponentsPerPixel;
  inst->declaredRows = traits->lNumRows;
  // The traits carry 16.16 fixed point; a negative value means unknown and becomes 300.
  inst->hDpi = traits->lHorizDPI < 0 ? 300 : traits->lHorizDPI >> 16;
  inst->vDpi = traits->lVertDPI < 0 ? 300 : traits->lVertDPI >> 16;
  return IPR_DONE;
}

// Must come before the first convert call, where setUp turns these values into tables. In the
// quality word the low byte is the AC factor and the next one the DC factor; 0x0A1E gives 30 and
// 10, and zero gives 20 for both.
IP_RESULT setSpec(IP_XFORM_HANDLE h, const IP_XFORM_SLOT_u* slots) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  const uint32_t quality = slots[0].dword;
  inst->acFactor = (quality & 0xFF) == 0 ? 20 : static_cast<int>(quality & 0xFF);
  inst->dcFactor = ((quality >> 8) & 0xFF) == 0 ? inst->acFactor : static_cast<int>((quality >> 8) & 0xFF);
  inst->sampling = slots[1].dword;
  inst->packedInput = slots[2].dword != 0;
  inst->noLong15AndEob = slots[3].dword != 0;
  inst->addDnl = slots[4].dword != 0;
  inst->faxHeader = slots[5].dword != 0;
  inst->suppliedHeaderLength = slots[6].dword;
  return IPR_DONE;
}

IP_RESULT headerBufferSize(IP_XFORM_HANDLE h, uint32_t* out) {
  if (instanceOf(h) == nullptr) return IPR_FATAL;
  *out = 0;
  return IPR_DONE;
}

// The input is raw rows with no header, so nothing is consumed and the traits from setInputTraits
// are passed on both ways.
IP_RESULT parseHeader(IP_XFORM_HANDLE h, uint32_t, const uint8_t*, uint32_t* used, int32_t* nextPos,
                      IP_IMAGE_TRAITS_s* inTraits, IP_IMAGE_TRAITS_s* outTraits) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  *used = 0;
  *nextPos = 0;
  *inTraits = inst->traits;
  *outTraits = inst->traits;
  return IPR_DONE | IPR_WANTS_INPUT;
}

// The output minimum is 2 * 4416 = 8832 bytes, so a fresh buffer of that size holds at least one
// MCU of any accepted sampling and a waiting row moves forward on each call.
IP_RESULT bufferSizes(IP_XFORM_HANDLE h, uint32_t* minIn, uint32_t* minOut) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  *minIn = static_cast<uint32_t>(inst->width * inst->components);
  // Room for the worst case of an MCU besides the header's own bytes.
  *minOut = std::max(kMinOutput, 2 * (10 * kWorstBlockBytes + 16));
  return IPR_DONE;
}

// The first call only sets up and writes the header. Later calls with input take at most one row
// each, and null input starts the flush, which the caller repeats until IPR_DONE.
IP_RESULT convert(IP_XFORM_HANDLE h, uint32_t inAvail, const uint8_t* in, uint32_t* used, int32_t* nextPos,
                  uint32_t outAvail, uint8_t* out, uint32_t* written, int32_t* thisPos) {
  Instance* instp = instanceOf(h);
  if (instp == nullptr) return IPR_FATAL;
  Instance& inst = *instp;
  *used = 0;
  *written = 0;
  *thisPos = inst.bytesProduced;
  *nextPos = inst.inPos;
  inst.out = out;
  inst.outLen = 0;
  auto finish = [&](IP_RESULT answer) {
    *written = inst.outLen;
    inst.bytesProduced += static_cast<int32_t>(inst.outLen);
    return answer;
  };

  if (!inst.headerWritten) {
    if (inst.packedInput && inst.sampling != 0x21102110u && inst.sampling != 0) return IPR_FATAL;
    if (!setUp(inst)) return IPR_FATAL;
    inst.headerWritten = true;
    // Output positions start after the caller's header, and a nonzero length also stops the flush
    // from rewriting it.
    if (inst.suppliedHeaderLength != 0) {
      // The caller fills that many bytes at the start of the output.
      inst.bytesProduced = static_cast<int32_t>(inst.suppliedHeaderLength);
      *thisPos = inst.bytesProduced;
      return IPR_WANTS_INPUT;
    }
    if (outAvail < kMinOutput) return IPR_FATAL;
    inst.outLen = writeHeader(inst, out);
    return finish(IPR_WANTS_INPUT);
  }

  if (in != nullptr) {
    // While an MCU row waits, its buffers are still in use. The call spends its output on encoding
    // and reports 0 bytes used, so the caller must offer the same row again.
    if (inst.encoding) {
      encodeWaitingRow(inst, outAvail);
      return finish(IPR_WANTS_INPUT);
    }
    const uint32_t rowBytes = static_cast<uint32_t>(inst.width * inst.components);
    if (inAvail < rowBytes) return IPR_FATAL;
    // Refilling before the first row of each MCU row keeps old samples out of the padding when the
    // image ends partway down.
    if (inst.rowsInMcuRow == 0) fillRows(inst);
    takeRow(inst, in);
    *used = rowBytes;
    inst.inPos += static_cast<int32_t>(rowBytes);
    *nextPos = inst.inPos;
    if (inst.rowsInMcuRow == 8 * inst.vMax) {
      inst.encoding = true;
      encodeWaitingRow(inst, outAvail);
    }
    return finish(IPR_WANTS_INPUT | IPR_ROW_CONSUMED | IPR_ROW_PRODUCED);
  }

  // Flush: the partial MCU row, then the header again when the count changed, then the end.
  if (!inst.encoding && inst.rowsInMcuRow > 0) inst.encoding = true;
  // Rows missing from a last partial MCU row hold the fill bytes. The answer 0 asks for another
  // flush call, even when encoding has just ended.
  if (inst.encoding) {
    encodeWaitingRow(inst, outAvail);
    return finish(0);
  }
  const bool countRight = (inst.declaredRows >= 0 && inst.rowsReceived >= inst.declaredRows && inst.declaredRows > 0) ||
                          inst.suppliedHeaderLength != 0;
  // Reached when the count was unknown, or when fewer rows came than declared, such as 80 of 100.
  if (!countRight && !inst.headerRewritten) {
    inst.declaredRows = inst.rowsReceived;
    inst.headerRewritten = true;
    *thisPos = 0;
    *written = writeHeader(inst, out);
    return IPR_WANTS_INPUT;
  }
  // Fills the last byte with 1 bits, as JPEG requires; with 3 bits pending, 5 ones are added.
  if (inst.accBits > 0) putBits(inst, 0xFF, 8 - inst.accBits);
  if (inst.addDnl) {
    const uint8_t dnl[6] = {0xFF, 0xDC, 0x00, 0x04, static_cast<uint8_t>(inst.rowsReceived >> 8),
                            static_cast<uint8_t>(inst.rowsReceived)};
    std::memcpy(out + inst.outLen, dnl, sizeof dnl);
    inst.outLen += sizeof dnl;
  }
  out[inst.outLen++] = 0xFF;
  out[inst.outLen++] = 0xD9;
  return finish(IPR_DONE | IPR_WANTS_INPUT);
}

IP_RESULT startPage(IP_XFORM_HANDLE h) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }
IP_RESULT dataInserted(IP_XFORM_HANDLE, uint32_t) { return IPR_FATAL; }

IP_RESULT close(IP_XFORM_HANDLE h) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  // Clearing the mark before the delete means the instance no longer passes as live while it is
  // torn down.
  inst->magic = 0;
  delete inst;
  return IPR_DONE;
}

IP_RESULT finalTraits(IP_XFORM_HANDLE h, IP_IMAGE_TRAITS_s*) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }

}  // namespace jpeg_encode_detail

// The entries are matched by position, so their order must follow the members of IP_XFORM_TBL_s.
const IP_XFORM_TBL_s jpgEncodeTbl = {
    jpeg_encode_detail::open,        jpeg_encode_detail::setInputTraits, jpeg_encode_detail::setSpec,
    jpeg_encode_detail::headerBufferSize, jpeg_encode_detail::parseHeader, jpeg_encode_detail::bufferSizes,
    jpeg_encode_detail::convert,     jpeg_encode_detail::startPage,      jpeg_encode_detail::dataInserted,
    jpeg_encode_detail::close,       jpeg_encode_detail::finalTraits,
};
