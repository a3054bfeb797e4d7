// "jpg-decode": sequential Huffman-coded JPEG (SOF0, SOF1), one interleaved
// scan, 8-bit samples, no colour conversion. Also reads the 18-byte short
// header in APP1, the G3FAX resolution segment and a late DNL.
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/xJpegDecode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipXforms.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/jpegTables.h"

namespace jpeg_decode_detail {

using namespace jpeg_tables;

constexpr IP_RESULT kBadData = IPR_FATAL | IPR_INPUT_ERROR;
constexpr int kMaxComponents = 4;
// T.81 limit for an interleaved scan; 4:2:0 uses 4 + 1 + 1 = 6 of the 10 blocks.
constexpr int kMaxBlocksPerMcu = 10;
constexpr uint8_t kFillBytes[kMaxComponents] = {255, 128, 128, 255};

// A code too long for the direct lookup. Left alignment lets it be compared with 16 peeked bits as
// a plain number.
struct HuffLong {
  uint16_t code;  // left-aligned in 16 bits
  uint8_t length;
  uint8_t symbol;
};

// Two-level decoder table: codes of up to lookupBits bits resolve with one index, longer ones by
// binary search in longs.
struct HuffTable {
  bool defined = false;
  int lookupBits = 9;
  std::vector<uint16_t> lookup;  // pair index + 1, or 0 when the code is longer
  uint8_t length[256] = {};
  uint8_t symbol[256] = {};
  std::vector<HuffLong> longs;   // sorted by code
};

// Holds the sampling factors and table choices of one component, plus its samples for a single MCU
// row. columnOf stays empty when h equals hMax, because sample and pixel columns then match.
struct Component {
  int h = 0;
  int v = 0;
  int quant = 0;
  int dcTable = 0;
  int acTable = 0;
  int32_t predictor = 0;
  std::vector<uint8_t> rows;  // 8*v rows of `stride` bytes
  int stride = 0;
  std::vector<uint32_t> columnOf;  // output pixel -> sample index
};

// Bits come from the caller's buffer only: past its end, and in front of a
// marker, the reader feeds zero bits that it counts as phantom.
struct BitReader {
  // The low `count` bits are still unread, oldest on top; anything above them has been consumed
  // already.
  uint32_t bits = 0;
  int count = 0;
  // Phantom bits enter at the low end, behind the real ones, so they are the last to be consumed.
  int phantom = 0;
  const uint8_t* data = nullptr;
  uint32_t avail = 0;
  uint32_t pos = 0;
  bool atMarker = false;

  // Tops the register up to at least 25 bits, enough for the 16-bit peeks of the Huffman decoder.
  // At a marker or the end of data pos stays put, so the caller keeps those bytes.
  void fill() {
    while (count <= 24) {
      uint8_t byte = 0;
      if (!atMarker && pos < avail) {
        byte = data[pos];
        if (byte == 0xFF) {
          if (pos + 1 >= avail) {
            phantom += 8;  // cannot tell stuffing from a marker yet
          } else if (data[pos + 1] == 0x00) {
            // FF 00 stands for one data byte FF, so two input bytes go by for eight bits.
            pos += 2;
          } else {
            atMarker = true;
            byte = 0;
            phantom += 8;
          }
        } else {
          ++pos;
        }
      } else {
        phantom += 8;
      }
      bits = (bits << 8) | byte;
      count += 8;
    }
  }
  [[nodiscard]] uint32_t peek(int n) {
    if (count < n) fill();
    return (bits >> (count - n)) & ((1u << n) - 1u);
  }
  void skip(int n) { count -= n; }
  [[nodiscard]] uint32_t get(int n) {
    const uint32_t v = peek(n);
    skip(n);
    return v;
  }
  // True once filler has been decoded as if it were data: with 24 phantom bits and 20 bits left, 4
  // filler bits were consumed. convert then takes the whole MCU back.
  [[nodiscard]] bool overran() const { return count < phantom; }
  // Drops the phantom bits so that only bits of consumed bytes stay held.
  void dropPhantom() {
    // Phantom bits sit at the bottom, so a right shift removes them: 27 held bits with 16 phantom
    // leave 11 real ones. These carry over to the next convert call, whose buffer starts after
    // their bytes.
    if (phantom >= count) {
      bits = 0;
      count = 0;
    } else if (phantom > 0) {
      bits >>= phantom;
      count -= phantom;
    }
    phantom = 0;
    // Clears consumed bits above `count`. The test for 32 avoids a shift by the full register
    // width, which is undefined.
    if (count < 32) bits &= (count == 0 ? 0u : ((1u << count) - 1u));
  }
  [[nodiscard]] int realBits() const { return count - phantom; }
};

// State of one open decoder. parseHeader fills the traits, components and tables; convert then
// advances the reader, the MCU position and the row counters across calls, so input may arrive in
// pieces.
struct Instance {
  uint32_t magic = kIPMagicCodec;
  IP_IMAGE_TRAITS_s traits{};
  IP_XFORM_SLOT_u slots[kIPXformSlots]{};
  bool packedOutput = false;
  bool eobAfterFullBlock = false;
  bool honourG3Fax = false;

  // Header parsing.
  bool sawSOI = false;
  bool sawFrame = false;
  bool headerDone = false;
  // Bytes of an oversized APPn segment that the next parseHeader call must still pass over.
  uint32_t skipRemaining = 0;
  // Position of the frame header's line count from the start of the stream, reported by
  // jpgDecode_getRowCounts.
  int32_t linesFieldOffset = 0;
  int32_t inPos = 0;
  int32_t outPos = 0;

  int components = 0;
  Component comp[kMaxComponents];
  int hMax = 1;
  int vMax = 1;
  int mcusPerRow = 0;
  // Prescaled by prescaleQuant and kept in zigzag order, so it is indexed by coefficient number
  // and not by block position.
  int32_t quant[4][64]{};
  bool quantDefined[4]{};
  HuffTable dc[4];
  HuffTable ac[4];

  int restartInterval = 0;
  int expectedRestart = 0;
  int mcusSinceRestart = 0;

  BitReader reader;
  uint8_t zigzag[80]{};

  // Column of the next MCU. It survives between calls, so an MCU row can be built from several
  // input buffers.
  int mcuIndex = 0;
  // While set, the row buffers hold decoded rows not yet handed out, and convert decodes nothing
  // that would overwrite them.
  bool rowsWaiting = false;
  int rowInMcuRow = 0;
  int32_t rowsOutput = 0;
  bool endOfImage = false;
};

// Every handle passes through here before use. A null handle or a wrong magic triggers the fatal
// hook and yields nullptr, which the callers turn into IPR_FATAL.
Instance* instanceOf(IP_XFORM_HANDLE h) {
  auto* inst = static_cast<Instance*>(h);
  if (inst == nullptr || inst->magic != kIPMagicCodec) {
    ip_fatal_hook(0);
    return nullptr;
  }
  return inst;
}

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Builds a table from T.81 code-length counts; false for counts that do not
// describe a prefix code or that hold more than 256 symbols.
bool buildHuffman(HuffTable& t, bool isAC, const uint8_t counts[16], const uint8_t* symbols) {
  int total = 0;
  for (int i = 0; i < 16; ++i) total += counts[i];
  // The length and symbol arrays have 256 entries, so this bound must hold before the loops write
  // to them.
  if (total > 256) return false;
  t.lookupBits = isAC ? 12 : 9;
  t.lookup.assign(size_t{1} << t.lookupBits, 0);
  t.longs.clear();
  // Codes are canonical: they count up within a length and double on moving to the next. Two codes
  // of length 2 become 00 and 01, and length 3 then starts at 100.
  uint32_t code = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len) {
    for (int n = 0; n < counts[len - 1]; ++n, ++k) {
      if (code >= (1u << len)) return false;  // over-full: the code space is used up
      t.length[k] = static_cast<uint8_t>(len);
      t.symbol[k] = symbols[k];
      if (len <= t.lookupBits) {
        const uint32_t first = code << (t.lookupBits - len);
        const uint32_t span = 1u << (t.lookupBits - len);
        // Every index that begins with the code gets the entry. In a 9-bit table the 3-bit code
        // 101 fills 64 slots, 320 to 383.
        for (uint32_t j = 0; j < span; ++j) t.lookup[first + j] = static_cast<uint16_t>(k + 1);
      } else {
        // Canonical codes grow when left-aligned, so appending keeps longs sorted, as the binary
        // search in decodeSymbol requires.
        t.longs.push_back(HuffLong{static_cast<uint16_t>(code << (16 - len)), static_cast<uint8_t>(len), symbols[k]});
      }
      ++code;
    }
    code <<= 1;
  }
  t.defined = true;
  return true;
}

// The next Huffman symbol, or -1 for a code that matches nothing.
int decodeSymbol(BitReader& r, const HuffTable& t) {
  const uint32_t idx = r.peek(t.lookupBits);
  const uint16_t entry = t.lookup[idx];
  // A short code is matched by its leading bits alone, so only its true length is skipped and the
  // remaining peeked bits stay for the next read.
  if (entry != 0) {
    r.skip(t.length[entry - 1]);
    return t.symbol[entry - 1];
  }
  const uint32_t word = r.peek(16);
  // Finds the first long code above the peeked word; the one before it is the only candidate that
  // can match.
  auto it = std::upper_bound(t.longs.begin(), t.longs.end(), word,
                             [](uint32_t w, const HuffLong& l) { return w < l.code; });
  if (it == t.longs.begin()) return -1;
  --it;
  // A code of length 14 covers 4 consecutive 16-bit words; a word beyond that range falls in a gap
  // of the code space. No bits are skipped on failure.
  if (word >= uint32_t{it->code} + (1u << (16 - it->length))) return -1;
  r.skip(it->length);
  return it->symbol;
}

// Turns the raw magnitude bits into a signed value; size must be at least 1. For size 3, raw 4 to
// 7 stay as they are, while 0 to 3 map to -7 to -4, so raw 2 gives 2 - 7 = -5.
int32_t extend(uint32_t v, int size) {
  return v < (1u << (size - 1)) ? static_cast<int32_t>(v) - static_cast<int32_t>((1u << size) - 1)
                                : static_cast<int32_t>(v);
}

// Multiplies by a constant with 13 fraction bits and rounds: mul13(4, 11585) is 50436 >> 13 = 6,
// for 4 * 1.414. Cutting x to 16 bits keeps the product within 32 bits for the constants used
// here.
int32_t mul13(int32_t x, int32_t c) { return (static_cast<int32_t>(static_cast<int16_t>(x)) * c + 4096) >> 13; }

// Scaled integer AAN inverse DCT of one 8-sample vector with stride.
void idct1d(int32_t* d, int s) {
  // Even-numbered inputs first; they give the symmetric half of the result in t0 to t3.
  int32_t t0 = d[0], t1 = d[2 * s], t2 = d[4 * s], t3 = d[6 * s];
  int32_t t10 = t0 + t2, t11 = t0 - t2;
  int32_t t13 = t1 + t3, t12 = mul13(t1 - t3, 11585) - t13;
  t0 = t10 + t13;
  t3 = t10 - t13;
  t1 = t11 + t12;
  t2 = t11 - t12;
  // Odd-numbered inputs give the antisymmetric half. The order matters, since t6, t5 and t4 each
  // build on the value computed just before.
  int32_t t4 = d[s], t5 = d[3 * s], t6 = d[5 * s], t7 = d[7 * s];
  const int32_t z13 = t6 + t5, z10 = t6 - t5, z11 = t4 + t7, z12 = t4 - t7;
  t7 = z11 + z13;
  t11 = mul13(z11 - z13, 11585);
  const int32_t z5 = mul13(z10 + z12, 6270);
  t10 = -z5 - mul13(z10, 8867);
  t12 = -z5 + mul13(z12, 21407);
  t6 = t12 - t7;
  t5 = t11 - t6;
  t4 = t10 + t5;
  // Each output pair, n and 7 - n, is the sum and difference of one even and one odd term. Writing
  // in place works because all inputs were read above.
  d[0] = t0 + t7;
  d[7 * s] = t0 - t7;
  d[s] = t1 + t6;
  d[6 * s] = t1 - t6;
  d[2 * s] = t2 + t5;
  d[5 * s] = t2 - t5;
  d[4 * s] = t3 + t4;
  d[3 * s] = t3 - t4;
}

// Columns first, then rows, both in place, so the coefficients are destroyed.
void idctBlock(int32_t* coef, uint8_t* out, int stride) {
  for (int c = 0; c < 8; ++c) idct1d(coef + c, 8);
  for (int r = 0; r < 8; ++r) {
    int32_t* row = coef + r * 8;
    idct1d(row, 1);
    // Samples arrive with 5 fraction bits. 4112 is 128 * 32 for the level shift plus 16 for
    // rounding, so an all-zero block gives 4112 >> 5 = 128.
    for (int c = 0; c < 8; ++c) out[r * stride + c] = static_cast<uint8_t>(std::clamp((row[c] + 4112) >> 5, 0, 255));
  }
}

// Folds the AAN scale factors into the quantiser so that the transform needs fewer
// multiplications. Input and output are in zigzag order, with 16 fraction bits in the output. With
// a scale of 1, a DC step of 16 becomes 16 / 8 * 65536 = 131072; a DC value of 10 then gives
// 1310720 >> 11 = 640, which is 20 with 5 fraction bits.
void prescaleQuant(int32_t* dst, const int* values) {
  for (int i = 0; i < 64; ++i) {
    const int n = kZigzagToNatural[i];
    const double s = aanScale(n / 8) * aanScale(n % 8) / 8.0;
    dst[i] = static_cast<int32_t>(values[i] * s * 65536.0 + 0.5);
  }
}

// None leaves the marker in place, either because coded data still precedes it or because it is
// not completely in the buffer. Error means a marker that may not stand here.
enum class MarkerResult { None, Handled, Error };

// Handles a marker the reader stopped in front of, when only fill bits are
// held before it.
MarkerResult handleMarker(Instance& inst) {
  BitReader& r = inst.reader;
  r.fill();
  if (!r.atMarker) return MarkerResult::None;
  // The last byte before a marker is padded with 1 bits. Fewer than 8 held bits, all ones, are
  // therefore taken as padding; anything else is coded data that must be decoded first.
  const int real = r.realBits();
  if (real >= 8 || (real > 0 && ((r.bits >> (r.count - real)) & ((1u << real) - 1)) != ((1u << real) - 1)))
    return MarkerResult::None;
  // Find the marker code behind any 0xFF fill bytes.
  uint32_t p = r.pos;
  while (p < r.avail && r.data[p] == 0xFF) ++p;
  if (p >= r.avail) return MarkerResult::None;
  const uint8_t code = r.data[p];
  uint32_t next = p + 1;
  if (code >= 0xD0 && code <= 0xD7) {
    // A restart marker is accepted only after exactly restartInterval MCUs and in cyclic order D0
    // to D7.
    if (inst.restartInterval == 0 || inst.mcusSinceRestart != inst.restartInterval ||
        code - 0xD0 != inst.expectedRestart)
      return MarkerResult::Error;
    inst.expectedRestart = (inst.expectedRestart + 1) % 8;
    inst.mcusSinceRestart = 0;
    // DC prediction starts afresh after a restart, so every component goes back to zero.
    for (auto& c : inst.comp) c.predictor = 0;
  } else if (code == 0xDC) {
    if (next + 4 > r.avail) return MarkerResult::None;
    if (be16(r.data + next) != 4 || be16(r.data + next + 2) == 0) return MarkerResult::Error;
    // A late line count replaces the one from the frame header, which is -1 if that header said 0.
    inst.traits.lNumRows = be16(r.data + next + 2);
    next += 4;
  } else if (code == 0xD9) {
    inst.endOfImage = true;
  } else {
    return MarkerResult::Error;
  }
  // Drops the padding and resumes on the byte after the marker, because coded data starts
  // byte-aligned there.
  r.pos = next;
  r.atMarker = false;
  r.bits = 0;
  r.count = 0;
  r.phantom = 0;
  return MarkerResult::Handled;
}

// false on a data error.
bool decodeBlock(Instance& inst, Component& c, int32_t* coef) {
  // Decodes one block into dequantised coefficients in natural order. Failure leaves the predictor
  // and the reader where they stopped; convert restores them if the cause was missing input.
  BitReader& r = inst.reader;
  std::memset(coef, 0, 64 * sizeof(int32_t));
  const HuffTable& dct = inst.dc[c.dcTable];
  const HuffTable& act = inst.ac[c.acTable];
  if (!dct.defined || !act.defined) return false;
  const int32_t* q = inst.quant[c.quant];
  const int dcSize = decodeSymbol(r, dct);
  if (dcSize < 0 || dcSize > 11) return false;
  int32_t diff = dcSize == 0 ? 0 : extend(r.get(dcSize), dcSize);
  // DC values are coded as differences from the previous block of the same component. The clamp
  // stops corrupt data from letting the sum grow without limit.
  c.predictor = std::clamp(c.predictor + diff, -32768, 32767);
  // The quantiser has 16 fraction bits; shifting by 11 leaves the 5 that idctBlock expects. The
  // product needs 64 bits.
  coef[0] = static_cast<int32_t>((int64_t{c.predictor} * q[0]) >> 11);
  int k = 1;
  while (k < 64) {
    const int sym = decodeSymbol(r, act);
    if (sym < 0) return false;
    // The high nibble counts zero coefficients to skip, the low nibble gives the bit size of the
    // next value. Symbol 0x32 at k = 1 moves to k = 4 and reads 2 bits.
    const int run = sym >> 4;
    const int size = sym & 15;
    if (size == 0) {
      if (run == 0) return true;  // EOB
      // With size 0 only run 0 (end of block) and run 15 (sixteen zeros) are valid.
      if (run != 15) return false;
      k += 16;
      // Reaching exactly 64 is allowed: the zeros then fill the block to its end.
      if (k > 64) return false;
      continue;
    }
    if (size > 10) return false;
    k += run;
    if (k > 63) return false;
    const int32_t v = extend(r.get(size), size);
    coef[inst.zigzag[k]] = static_cast<int32_t>((int64_t{v} * q[k]) >> 11);
    ++k;
  }
  // Reached only when the block ran to coefficient 63 without an end-of-block code. Streams of
  // this kind still carry one more symbol, which must be read or the next block would start on it.
  if (inst.eobAfterFullBlock) {
    if (decodeSymbol(r, act) < 0) return false;
  }
  return true;
}

// Decodes the blocks in stream order: component by component, and within each one by block row,
// then block column. Each lands at its final place in the component's row buffer.
bool decodeMcu(Instance& inst) {
  alignas(16) int32_t coef[64];
  for (int ci = 0; ci < inst.components; ++ci) {
    Component& c = inst.comp[ci];
    for (int by = 0; by < c.v; ++by) {
      for (int bx = 0; bx < c.h; ++bx) {
        if (!decodeBlock(inst, c, coef)) return false;
        // With h = 2, mcuIndex = 3 and bx = 1 the block starts at sample column (3 * 2 + 1) * 8 =
        // 56.
        uint8_t* out = c.rows.data() + static_cast<size_t>(by) * 8 * c.stride +
                       static_cast<size_t>(inst.mcuIndex * c.h + bx) * 8;
        idctBlock(coef, out, c.stride);
      }
    }
  }
  return true;
}

void fillRowBuffers(Instance& inst) {
  for (int ci = 0; ci < inst.components; ++ci)
    std::fill(inst.comp[ci].rows.begin(), inst.comp[ci].rows.end(), kFillBytes[ci]);
}

// Number of rows that may still go out, capped at one MCU row. With 100 rows in the image, 96
// already out and vMax = 2, the answer is 4; an unknown count gives the full 16.
int rowsInMcuRow(const Instance& inst) {
  const int full = 8 * inst.vMax;
  if (inst.traits.lNumRows <= 0) return full;
  return static_cast<int>(std::clamp<int64_t>(int64_t{inst.traits.lNumRows} - inst.rowsOutput, 0, full) +
                          0);  // rows still allowed
}

uint32_t rowOutputBytes(const Instance& inst) {
  return static_cast<uint32_t>(inst.traits.iPixelsPerRow) * static_cast<uint32_t>(inst.components);
}

// Size of one packed group of vMax rows, padded to whole MCUs. A 4:2:0 image 16 pixels wide has
// one MCU per row and needs 8 * 6 = 48 bytes for two rows.
uint32_t packedOutputBytes(const Instance& inst) {
  int sum = 0;
  for (int ci = 0; ci < inst.components; ++ci) sum += inst.comp[ci].h * inst.comp[ci].v;
  return static_cast<uint32_t>(8 * inst.mcusPerRow * sum);
}

// Maps an output row to a buffer row, repeating rows of vertically subsampled components. With
// vMax = 2 and v = 1, output rows 4 and 5 both read buffer row 2.
const uint8_t* componentRow(const Component& c, int vMax, int r) {
  const int bufRow = std::min(r % vMax, c.v - 1) + (r / vMax) * c.v;
  return c.rows.data() + static_cast<size_t>(bufRow) * c.stride;
}

// Interleaves the components pixel by pixel. Horizontally subsampled ones are widened by repeating
// samples through columnOf, without smoothing.
void writeRow(const Instance& inst, int r, uint8_t* out) {
  const int width = inst.traits.iPixelsPerRow;
  const int n = inst.components;
  for (int ci = 0; ci < n; ++ci) {
    const Component& c = inst.comp[ci];
    const uint8_t* src = componentRow(c, inst.vMax, r);
    uint8_t* dst = out + ci;
    if (c.h == inst.hMax) {
      for (int x = 0; x < width; ++x) dst[x * n] = src[x];
    } else {
      for (int x = 0; x < width; ++x) dst[x * n] = src[c.columnOf[x]];
    }
  }
}

// Packed output of the Vmax rows starting at r.
uint32_t writePacked(const Instance& inst, int r, uint8_t* out) {
  const int n = inst.components;
  const int width = inst.traits.iPixelsPerRow;
  uint8_t* o = out;
  // This case and the next emit a single row of exactly the image width, while the paths below
  // emit whole MCU widths.
  if (n == 1 && inst.comp[0].h == 1 && inst.comp[0].v == 1) {
    std::memcpy(o, componentRow(inst.comp[0], 1, r), static_cast<size_t>(width));
    return static_cast<uint32_t>(width);
  }
  const bool all11 = std::all_of(inst.comp, inst.comp + n, [](const Component& c) { return c.h == 1 && c.v == 1; });
  if (n == 3 && all11) {
    writeRow(inst, r, o);
    return static_cast<uint32_t>(width * 3);
  }
  const bool is420 = n == 3 && inst.comp[0].h == 2 && inst.comp[0].v == 2 && inst.comp[1].h == 1 &&
                     inst.comp[1].v == 1 && inst.comp[2].h == 1 && inst.comp[2].v == 1;
  // Rounds r down to the first row of its vMax group.
  const int mcuRowBase = (r / inst.vMax) * inst.vMax;
  if (is420) {
    const Component& y = inst.comp[0];
    const uint8_t* y0 = y.rows.data() + static_cast<size_t>(mcuRowBase) * y.stride;
    const uint8_t* y1 = y0 + y.stride;
    const int chromaRow = mcuRowBase / 2;
    const uint8_t* cb = inst.comp[1].rows.data() + static_cast<size_t>(chromaRow) * inst.comp[1].stride;
    const uint8_t* cr = inst.comp[2].rows.data() + static_cast<size_t>(chromaRow) * inst.comp[2].stride;
    // Each step writes one 2 by 2 pixel cell: two luma samples from each of two rows, then one Cb
    // and one Cr.
    for (int sx = 0; sx < 8 * inst.mcusPerRow; ++sx) {
      *o++ = y0[2 * sx];
      *o++ = y0[2 * sx + 1];
      *o++ = y1[2 * sx];
      *o++ = y1[2 * sx + 1];
      *o++ = cb[sx];
      *o++ = cr[sx];
    }
    return static_cast<uint32_t>(o - out);
  }
  // With vMax = 2, r = 6 is group 3, so a component with v = 2 supplies buffer rows 6 and 7 and
  // one with v = 1 supplies row 3.
  const int group = r / inst.vMax;  // row group within the MCU row
  for (int pos = 0; pos < 8 * inst.mcusPerRow; ++pos) {
    for (int ci = 0; ci < n; ++ci) {
      const Component& c = inst.comp[ci];
      for (int vy = 0; vy < c.v; ++vy) {
        const uint8_t* row = c.rows.data() + static_cast<size_t>(group * c.v + vy) * c.stride;
        for (int hx = 0; hx < c.h; ++hx) *o++ = row[pos * c.h + hx];
      }
    }
  }
  return static_cast<uint32_t>(o - out);
}

// Sets the MCU geometry and allocates the row buffers once the header is complete.
IP_RESULT finishHeader(Instance& inst) {
  if (!inst.sawFrame || inst.traits.iPixelsPerRow <= 0) return kBadData;
  int blocks = 0;
  inst.hMax = 1;
  inst.vMax = 1;
  for (int ci = 0; ci < inst.components; ++ci) {
    const Component& c = inst.comp[ci];
    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return kBadData;
    // Each table a component refers to must have been defined by now, whether from segments or
    // from the short header, since no later segment is parsed as header.
    if (!inst.quantDefined[c.quant] || !inst.dc[c.dcTable].defined || !inst.ac[c.acTable].defined) return kBadData;
    blocks += c.h * c.v;
    inst.hMax = std::max(inst.hMax, c.h);
    inst.vMax = std::max(inst.vMax, c.v);
  }
  if (blocks > kMaxBlocksPerMcu) return kBadData;
  const int width = inst.traits.iPixelsPerRow;
  // Rounds up to whole MCUs: 100 pixels with hMax = 2 need (100 + 15) / 16 = 7.
  inst.mcusPerRow = (width + 8 * inst.hMax - 1) / (8 * inst.hMax);
  try {
    for (int ci = 0; ci < inst.components; ++ci) {
      Component& c = inst.comp[ci];
      c.stride = 8 * c.h * inst.mcusPerRow;
      c.rows.assign(static_cast<size_t>(8 * c.v) * c.stride, kFillBytes[ci]);
      c.columnOf.clear();
      if (c.h != inst.hMax) {
        c.columnOf.resize(static_cast<size_t>(width));
        // Repeats samples within each group of hMax pixels. With hMax = 2 and h = 1, pixels 4 and
        // 5 both use sample 2.
        for (int x = 0; x < width; ++x)
          c.columnOf[x] = static_cast<uint32_t>((x / inst.hMax) * c.h + std::min(x % inst.hMax, c.h - 1));
      }
    }
  } catch (const std::bad_alloc&) {
    // Turns a failed allocation into a result code, so that no exception leaves through the
    // transform table.
    return IPR_FATAL;
  }
  inst.traits.iBitsPerPixel = 8 * inst.components;
  inst.traits.iComponentsPerPixel = inst.components;
  inst.headerDone = true;
  return IPR_DONE;
}

// Builds a complete frame setup from the 16 bytes of the short header: size, resolution and
// sampling come from the segment, while the Huffman and quantiser tables are the built-in ones,
// the latter scaled.
void applyShortHeader(Instance& inst, const uint8_t* d) {
  const int lines = be16(d);
  inst.traits.lNumRows = lines == 0 ? -1 : lines;
  inst.traits.iPixelsPerRow = be16(d + 2);
  // Resolutions are 16.16 fixed point, so 300 dpi is stored as 300 << 16.
  inst.traits.lHorizDPI = static_cast<int32_t>(uint32_t{be16(d + 4)} << 16);
  inst.traits.lVertDPI = static_cast<int32_t>(uint32_t{be16(d + 6)} << 16);
  const int acFactor = d[8];
  inst.components = std::clamp<int>(d[9], 0, kMaxComponents);
  const uint8_t hNibbles[2] = {d[10], d[11]};
  const uint8_t vNibbles[2] = {d[12], d[13]};
  const int dcFactor = d[14];
  for (int ci = 0; ci < inst.components; ++ci) {
    Component& c = inst.comp[ci];
    // Sampling factors are packed two to a byte: components 0 and 2 in the high nibbles, 1 and 3
    // in the low ones.
    const int shift = (ci % 2 == 0) ? 4 : 0;
    c.h = (hNibbles[ci / 2] >> shift) & 15;
    c.v = (vNibbles[ci / 2] >> shift) & 15;
    c.quant = ci == 0 ? 0 : 1;
    c.dcTable = c.acTable = ci == 0 ? 0 : 1;
  }
  inst.restartInterval = 0;
  (void)buildHuffman(inst.dc[0], false, kLumaDCBits, kLumaDCVals);
  (void)buildHuffman(inst.ac[0], true, inst.eobAfterFullBlock ? kLumaACBitsNo15 : kLumaACBits, kLumaACVals);
  (void)buildHuffman(inst.dc[1], false, kChromaDCBits, kChromaDCVals);
  (void)buildHuffman(inst.ac[1], true, kChromaACBits, kChromaACVals);
  for (int t = 0; t < 2; ++t) {
    const uint8_t* standard = t == 0 ? kLumaQuant : kChromaQuant;
    int values[64];
    for (int i = 0; i < 64; ++i) {
      // A DC factor of 0 means that the AC factor applies to the DC step as well.
      const int f = (i == 0 && dcFactor != 0) ? dcFactor : acFactor;
      // A factor of 50 reproduces the built-in table. Factor 25 on an entry of 16 gives 425 / 50 =
      // 8. Results are held between 1 and 255, since a step of 0 would wipe out its coefficient.
      const int scaled = f * standard[kZigzagToNatural[i]] + 25;
      values[i] = scaled < 50 ? 1 : std::min(255, scaled / 50);
    }
    prescaleQuant(inst.quant[t], values);
    inst.quantDefined[t] = true;
  }
  inst.sawFrame = true;
}

// ---- table entries ----

IP_RESULT open(IP_XFORM_HANDLE* out) {
  auto* inst = new (std::nothrow) Instance();
  if (inst == nullptr) return IPR_FATAL;
  std::memcpy(inst->zigzag, kZigzagToNatural, 64);
  *out = inst;
  return IPR_DONE;
}

// Supplies starting values that the header then overrides; a resolution given here survives if no
// segment carries one.
IP_RESULT setInputTraits(IP_XFORM_HANDLE h, const IP_IMAGE_TRAITS_s* traits) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  inst->traits = *traits;
  return IPR_DONE;
}

// Must come before parseHeader, which reads honourG3Fax and, for the short header, picks the luma
// AC table by eobAfterFullBlock.
IP_RESULT setSpec(IP_XFORM_HANDLE h, const IP_XFORM_SLOT_u* slots) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  inst->packedOutput = slots[0].dword != 0;
  inst->eobAfterFullBlock = slots[1].dword != 0;
  inst->honourG3Fax = slots[2].dword != 0;
  return IPR_DONE;
}

IP_RESULT headerBufferSize(IP_XFORM_HANDLE h, uint32_t* out) {
  if (instanceOf(h) == nullptr) return IPR_FATAL;
  *out = kJpgDecodeHeaderBufferSize;
  return IPR_DONE;
}

// Walks the marker segments until the scan starts. Progress is kept in the instance, so the call
// may be repeated: a segment that is cut off is given back whole by rewinding to its marker, and
// finish reports how much was used.
IP_RESULT parseHeader(IP_XFORM_HANDLE h, uint32_t inAvail, const uint8_t* in, uint32_t* used, int32_t* nextPos,
                      IP_IMAGE_TRAITS_s* inTraits, IP_IMAGE_TRAITS_s* outTraits) {
  Instance* instp = instanceOf(h);
  if (instp == nullptr) return IPR_FATAL;
  Instance& inst = *instp;
  if (in == nullptr) inAvail = 0;
  uint32_t p = 0;
  // Every exit goes through here, so inPos advances exactly once per call and both traits outputs
  // get the same contents.
  auto finish = [&](IP_RESULT r) {
    *used = p;
    inst.inPos += static_cast<int32_t>(p);
    *nextPos = inst.inPos;
    *inTraits = inst.traits;
    *outTraits = inst.traits;
    return r;
  };
  if (inst.skipRemaining > 0) {
    const uint32_t n = std::min(inst.skipRemaining, inAvail);
    inst.skipRemaining -= n;
    p += n;
    if (inst.skipRemaining > 0) return finish(IPR_WANTS_INPUT);
  }
  for (;;) {
    const uint32_t markerStart = p;
    if (p >= inAvail || in[p] != 0xFF) return finish(kBadData);
    while (p < inAvail && in[p] == 0xFF) ++p;
    if (p >= inAvail || in[p] == 0) return finish(kBadData);
    const uint8_t code = in[p++];
    if (!inst.sawSOI) {
      if (code != 0xD8) return finish(kBadData);
      inst.sawSOI = true;
      continue;
    }
    if ((code >= 0xD0 && code <= 0xD8) || code == 0x01) {
      if (code == 0x01) return finish(kBadData);
      continue;
    }
    if (code == 0xD9 || code < 0xC0) return finish(kBadData);
    // Every remaining marker has a length.
    if (p + 2 > inAvail) {
      p = markerStart;
      return finish(markerStart > 0 ? IPR_WANTS_INPUT : kBadData);
    }
    const uint32_t len = be16(in + p);
    if (len < 2) return finish(kBadData);
    const bool isApp = code >= 0xE0 && code <= 0xEF;
    const uint8_t* seg = in + p + 2;
    // The segment length counts its own two bytes, which seg has already passed.
    const uint32_t segLen = len - 2;
    const bool fits = p + len <= inAvail;
    // The identifier is matched without regard to case; the length test first makes sure that its
    // three bytes are in the buffer.
    if (code == 0xE0 && len == 16 && p + 2 + 3 <= inAvail && (seg[0] | 0x20) == 'j' && (seg[1] | 0x20) == 'f' &&
        (seg[2] | 0x20) == 'i') {
      if (!fits) return finish(kBadData);
      // Unit code 1 means dots per inch; other units leave the resolution alone.
      if (seg[7] == 1) {
        inst.traits.lHorizDPI = static_cast<int32_t>(uint32_t{be16(seg + 8)} << 16);
        inst.traits.lVertDPI = static_cast<int32_t>(uint32_t{be16(seg + 10)} << 16);
      }
      p += len;
      continue;
    }
    // The short header stands in for all other segments: coded data follows directly, with no SOS
    // marker.
    if (code == 0xE1 && len == 18) {
      if (!fits) return finish(kBadData);
      applyShortHeader(inst, seg);
      p += len;
      const IP_RESULT r = finishHeader(inst);
      return finish(r == IPR_DONE ? IPR_DONE | IPR_WANTS_INPUT : r);
    }
    if (code == 0xE1 && len == 12 && inst.honourG3Fax && fits) {
      static const uint8_t kTag[8] = {'G', '3', 'F', 'A', 'X', 0x00, 0x07, 0xCA};
      if (std::memcmp(seg, kTag, 8) == 0) {
        const int dpi = be16(seg + 8);
        if (dpi == 200 || dpi == 300 || dpi == 400) {
          inst.traits.lHorizDPI = inst.traits.lVertDPI = static_cast<int32_t>(static_cast<uint32_t>(dpi) << 16);
        }
      }
      p += len;
      continue;
    }
    if (isApp) {
      if (!fits) {
        // An APPn segment may be larger than the buffer. With p = 100, len = 5000 and 4096 bytes
        // at hand, 1004 bytes remain to be skipped in later calls.
        inst.skipRemaining = p + len - inAvail;
        p = inAvail;
        return finish(IPR_WANTS_INPUT);
      }
      p += len;
      continue;
    }
    if (!fits) {
      // Retry with a fuller buffer when something was used, else it never fits.
      p = markerStart;
      return finish(markerStart > 0 ? IPR_WANTS_INPUT : kBadData);
    }
    switch (code) {
      case 0xC0:
      case 0xC1: {
        if (segLen < 6) return finish(kBadData);
        const int n = seg[5];
        // Requires 8-bit samples and a length that matches the component count, for example 15 for
        // three components.
        if (n < 1 || n > kMaxComponents || segLen != 6u + 3u * n || seg[0] != 8) return finish(kBadData);
        const int lines = be16(seg + 1);
        // Zero lines means that the count is not known yet; a DNL segment may supply it.
        inst.traits.lNumRows = lines == 0 ? -1 : lines;
        inst.traits.iPixelsPerRow = be16(seg + 3);
        // p is at the length field; two length bytes and the precision byte come before the line
        // count.
        inst.linesFieldOffset = inst.inPos + static_cast<int32_t>(p + 3);
        inst.components = n;
        for (int ci = 0; ci < n; ++ci) {
          const uint8_t* e = seg + 6 + 3 * ci;
          if (e[2] > 3) return finish(kBadData);
          inst.comp[ci].h = e[1] >> 4;
          inst.comp[ci].v = e[1] & 15;
          inst.comp[ci].quant = e[2];
        }
        inst.sawFrame = true;
        break;
      }
      case 0xC4: {
        uint32_t q = 0;
        // One segment may hold several tables, each made of a class and id byte, 16 counts and the
        // symbols.
        while (q < segLen) {
          if (q + 17 > segLen) return finish(kBadData);
          const uint8_t tc = seg[q] >> 4, th = seg[q] & 15;
          if (tc > 1 || th > 3) return finish(kBadData);
          uint32_t total = 0;
          for (int i = 0; i < 16; ++i) total += seg[q + 1 + i];
          // The symbols must lie inside the segment before buildHuffman reads them.
          if (q + 17 + total > segLen) return finish(kBadData);
          if (!buildHuffman(tc == 0 ? inst.dc[th] : inst.ac[th], tc == 1, seg + q + 1, seg + q + 17))
            return finish(kBadData);
          q += 17 + total;
        }
        break;
      }
      case 0xDB: {
        if (segLen % 65 != 0) return finish(kBadData);
        for (uint32_t q = 0; q < segLen; q += 65) {
          const uint8_t id = seg[q];
          // The high nibble of this byte is the precision, so the test also rejects 16-bit tables.
          if (id > 3) return finish(kBadData);
          int values[64];
          for (int i = 0; i < 64; ++i) values[i] = seg[q + 1 + i];
          prescaleQuant(inst.quant[id], values);
          inst.quantDefined[id] = true;
        }
        break;
      }
      case 0xDD:
        if (segLen != 2) return finish(kBadData);
        inst.restartInterval = be16(seg);
        break;
      case 0xDC:
        if (segLen != 2 || be16(seg) == 0) return finish(kBadData);
        inst.traits.lNumRows = be16(seg);
        break;
      case 0xDA: {
        // The scan must cover all components of the frame, because there is a single interleaved
        // scan.
        if (!inst.sawFrame || segLen != 4u + 2u * inst.components || seg[0] != inst.components)
          return finish(kBadData);
        for (int ci = 0; ci < inst.components; ++ci) {
          const uint8_t sel = seg[2 + 2 * ci];
          if ((sel >> 4) > 3 || (sel & 15) > 3) return finish(kBadData);
          inst.comp[ci].dcTable = sel >> 4;
          inst.comp[ci].acTable = sel & 15;
        }
        p += len;
        const IP_RESULT r = finishHeader(inst);
        return finish(r == IPR_DONE ? IPR_DONE | IPR_WANTS_INPUT : r);
      }
      default:
        if (code >= 0xF0 && code <= 0xFE) break;  // skipped by length (COM and the like)
        return finish(kBadData);  // other frame types, DAC, DHP, EXP
    }
    p += len;
  }
}

IP_RESULT bufferSizes(IP_XFORM_HANDLE h, uint32_t* minIn, uint32_t* minOut) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  *minIn = kJpgDecodeMinInput;
  *minOut = inst->packedOutput ? std::max(rowOutputBytes(*inst), packedOutputBytes(*inst)) : rowOutputBytes(*inst);
  return IPR_DONE;
}

// Hands out the next waiting row (or Vmax rows when packed); true when one went out.
bool handOutRow(Instance& inst, uint32_t outAvail, uint8_t* out, uint32_t* written, IP_RESULT& answer) {
  if (!inst.rowsWaiting) return false;
  const int allowed = rowsInMcuRow(inst);
  // Rows past the image height are padding in the last MCU row. With 20 rows and vMax = 2, the
  // second MCU row has 16 rows, of which 4 go out.
  if (inst.rowInMcuRow >= 8 * inst.vMax || allowed == 0) {
    inst.rowsWaiting = false;
    return false;
  }
  uint32_t n = 0;
  if (inst.packedOutput) {
    if (outAvail < packedOutputBytes(inst) && outAvail < rowOutputBytes(inst)) return false;
    n = writePacked(inst, inst.rowInMcuRow, out);
    const int step = (inst.components == 1 || std::all_of(inst.comp, inst.comp + inst.components,
                                                          [](const Component& c) { return c.h == 1 && c.v == 1; }))
                         ? 1
                         : inst.vMax;
    inst.rowInMcuRow += step;
    // Counts only rows that exist: at 101 rows in steps of 2, the last step adds 1.
    inst.rowsOutput += std::min(step, allowed);
  } else {
    if (outAvail < rowOutputBytes(inst)) return false;
    writeRow(inst, inst.rowInMcuRow, out);
    n = rowOutputBytes(inst);
    ++inst.rowInMcuRow;
    ++inst.rowsOutput;
  }
  *written = n;
  inst.outPos += static_cast<int32_t>(n);
  if (inst.rowInMcuRow >= 8 * inst.vMax || rowsInMcuRow(inst) == 0) inst.rowsWaiting = false;
  answer |= IPR_ROW_CONSUMED | IPR_ROW_PRODUCED;
  return true;
}

// Each call first hands out a waiting row, taking no input unless the image has ended. With none
// waiting it decodes MCUs until a row of them is complete or the input runs low, then hands out
// the first result. A null input marks the end of the data, once the waiting rows are drained.
IP_RESULT convert(IP_XFORM_HANDLE h, uint32_t inAvail, const uint8_t* in, uint32_t* used, int32_t* nextPos,
                  uint32_t outAvail, uint8_t* out, uint32_t* written, int32_t* thisPos) {
  Instance* instp = instanceOf(h);
  if (instp == nullptr) return IPR_FATAL;
  Instance& inst = *instp;
  *used = 0;
  *written = 0;
  *thisPos = inst.outPos;
  *nextPos = inst.inPos;
  if (!inst.headerDone) return IPR_FATAL;
  IP_RESULT answer = IPR_WANTS_INPUT;
  // Remembered so that finish reports IPR_NEW_PAGE just in the call that meets the end marker.
  const bool eoiBefore = inst.endOfImage;
  auto finish = [&](uint32_t n) {
    *used = n;
    inst.inPos += static_cast<int32_t>(n);
    *nextPos = inst.inPos;
    if (inst.endOfImage && !eoiBefore) answer |= IPR_NEW_PAGE;
    return answer;
  };

  if (handOutRow(inst, outAvail, out, written, answer)) return finish(inst.endOfImage && in ? inAvail : 0);
  if (inst.rowsWaiting) return IPR_FATAL;  // no room for a waiting row
  if (in == nullptr) {
    // Nothing is left to hand out. Input that ended without an end marker is reported as an input
    // error along with IPR_DONE.
    answer = IPR_DONE;
    if (!inst.endOfImage) answer |= IPR_INPUT_ERROR;
    return answer;
  }
  if (inst.endOfImage) return finish(inAvail);
  if (inst.traits.lNumRows > 0 && inst.rowsOutput >= inst.traits.lNumRows) {
    // Every row is out: look for the end of the image in what follows.
    for (uint32_t i = 0; i + 1 < inAvail; ++i)
      if (in[i] == 0xFF && in[i + 1] == 0xD9) inst.endOfImage = true;
    return finish(inAvail);
  }

  // Only the buffer fields are reset; bits held from the previous call stay in the register and
  // are decoded first.
  BitReader& r = inst.reader;
  r.data = in;
  r.avail = inAvail;
  r.pos = 0;
  r.atMarker = false;
  r.phantom = 0;
  bool rowComplete = false;
  bool first = true;
  // The first MCU is tried however little input there is, so short buffers still make progress.
  // Further ones need the reserve, which makes a costly rollback less likely.
  while (first || (inAvail - r.pos >= kJpgDecodeMcuReserve)) {
    first = false;
    if (inst.mcuIndex == 0) fillRowBuffers(inst);
    // Restart markers, a late DNL or the end of the image come between MCUs.
    const BitReader saved = r;
    // Together with the reader copy these allow an MCU to be undone completely, including the
    // effects of a restart marker handled just before it.
    const int savedRestart = inst.expectedRestart, savedCount = inst.mcusSinceRestart;
    int32_t savedPred[kMaxComponents];
    for (int ci = 0; ci < kMaxComponents; ++ci) savedPred[ci] = inst.comp[ci].predictor;
    const MarkerResult m = handleMarker(inst);
    if (m == MarkerResult::Error) return finish(r.pos) | kBadData;
    if (inst.endOfImage) break;
    if (inst.traits.lNumRows > 0 && inst.mcuIndex == 0 &&
        int64_t{inst.rowsOutput} >= inst.traits.lNumRows)
      break;
    // The interval is used up, so no more blocks may be decoded until handleMarker has accepted a
    // restart marker and cleared the count.
    if (inst.restartInterval != 0 && inst.mcusSinceRestart == inst.restartInterval) {
      if (r.overran()) {
        // The restart marker may lie beyond these bytes.
        r = saved;
        answer |= IPR_INPUT_ERROR;
        break;
      }
      r.dropPhantom();
      return finish(r.pos) | kBadData;
    }
    ++inst.mcusSinceRestart;
    const bool ok = decodeMcu(inst);
    // Tested before `ok`, because filler bits can look like corrupt data when the input has merely
    // ended. The MCU is undone and decoded again with the next buffer.
    if (r.overran()) {
      r = saved;
      inst.expectedRestart = savedRestart;
      inst.mcusSinceRestart = savedCount;
      for (int ci = 0; ci < kMaxComponents; ++ci) inst.comp[ci].predictor = savedPred[ci];
      answer |= IPR_INPUT_ERROR;
      break;
    }
    if (!ok) {
      r.dropPhantom();
      return finish(r.pos) | kBadData;
    }
    if (++inst.mcuIndex == inst.mcusPerRow) {
      inst.mcuIndex = 0;
      rowComplete = true;
      // Looks for a marker before any row goes out: a late DNL here can shorten this very MCU row,
      // and an end marker is reported at once.
      if (handleMarker(inst) == MarkerResult::Error) return finish(r.pos) | kBadData;
      // The buffers hold one MCU row, so decoding stops until its rows have been handed out.
      break;
    }
  }
  r.dropPhantom();
  // Bits held in the reader were read from bytes that now count as used.
  const uint32_t consumed = r.pos;
  if (rowComplete) {
    // The first row goes out in this same call if there is room; otherwise it waits, and the next
    // call fails if there is still no room.
    inst.rowsWaiting = true;
    inst.rowInMcuRow = 0;
    (void)handOutRow(inst, outAvail, out, written, answer);
  }
  // Whatever follows the end marker in this buffer is counted as used and dropped.
  if (inst.endOfImage) return finish(inAvail);
  return finish(consumed);
}

IP_RESULT startPage(IP_XFORM_HANDLE h) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }
IP_RESULT dataInserted(IP_XFORM_HANDLE, uint32_t) { return IPR_FATAL; }

IP_RESULT close(IP_XFORM_HANDLE h) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  inst->magic = 0;
  delete inst;
  return IPR_DONE;
}

// The row count can change during convert through a late DNL, so it is final only after decoding
// has ended. It stays -1 if no segment ever gave one.
IP_RESULT finalTraits(IP_XFORM_HANDLE h, IP_IMAGE_TRAITS_s* traits) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  *traits = inst->traits;
  return IPR_DONE;
}

}  // namespace jpeg_decode_detail

// Lets a caller compare the rows delivered with the count in the traits, and locate the line count
// field in the stream. The offset is 0 when no frame header was parsed, as with the short header.
IP_RESULT jpgDecode_getRowCounts(IP_XFORM_HANDLE handle, int32_t* rowsOutput, int32_t* rowsInTraits,
                                 int32_t* linesFieldOffset) {
  auto* inst = jpeg_decode_detail::instanceOf(handle);
  if (inst == nullptr) return IPR_FATAL;
  *rowsOutput = inst->rowsOutput;
  *rowsInTraits = inst->traits.lNumRows;
  *linesFieldOffset = inst->linesFieldOffset;
  return IPR_DONE;
}

// The initialisers are positional, so their order must follow the fields of IP_XFORM_TBL_s.
const IP_XFORM_TBL_s jpgDecodeTbl = {
    jpeg_decode_detail::open,        jpeg_decode_detail::setInputTraits, jpeg_decode_detail::setSpec,
    jpeg_decode_detail::headerBufferSize, jpeg_decode_detail::parseHeader, jpeg_decode_detail::bufferSizes,
    jpeg_decode_detail::convert,     jpeg_decode_detail::startPage,      jpeg_decode_detail::dataInserted,
    jpeg_decode_detail::close,       jpeg_decode_detail::finalTraits,
};
