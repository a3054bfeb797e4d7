// "fax-encode" and "fax-decode": 1-bit rows (1 = black, most significant
// bit first) in T.4 one- and two-dimensional coding and T.6 coding.
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/faxCodes.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipXforms.h"

namespace fax_detail {

using namespace fax_codes;

constexpr uint32_t kT41D = 0, kT42D = 1, kT6 = 2;
// Decoder input is queued up to this much before rows are taken out of it.
constexpr size_t kQueueLimit = 65536;

// Eight row bytes as one word, the first byte in the most significant place.
inline uint64_t bigEndianWord(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w;
}

// The first x at or after `x` whose pixel is not `black`, or `width`. Bits
// past the width are never looked at as pixels.
inline int nextOtherPixel(const uint8_t* row, int width, int x, bool black) {
  if (x >= width) return width;
  const int rowBytes = (width + 7) / 8;
  const uint8_t fill = black ? 0xFF : 0x00;
  int byte = x >> 3;
  const auto first = static_cast<uint8_t>((row[byte] ^ fill) & (0xFFu >> (x & 7)));
  if (first != 0) return std::min(byte * 8 + std::countl_zero(first), width);
  ++byte;
  const uint64_t fill64 = black ? ~uint64_t{0} : 0;
  for (; byte + 8 <= rowBytes; byte += 8)
    if (const uint64_t w = bigEndianWord(row + byte) ^ fill64; w != 0)
      return std::min(byte * 8 + std::countl_zero(w), width);
  for (; byte < rowBytes; ++byte)
    if (const auto v = static_cast<uint8_t>(row[byte] ^ fill); v != 0)
      return std::min(byte * 8 + std::countl_zero(v), width);
  return width;
}

// Changing elements of a row: positions where the colour differs from the
// pixel before (the pixel before the first is white), then width twice.
void changes(const uint8_t* row, int width, std::vector<int>& out) {
  out.clear();
  bool colour = false;
  for (int x = nextOtherPixel(row, width, 0, false); x < width; x = nextOtherPixel(row, width, x, colour)) {
    out.push_back(x);
    colour = !colour;
  }
  out.push_back(width);
  out.push_back(width);
}

// Walks a row's changing elements (sorted, ending with the width twice)
// left to right. Within a row a0 never moves left, so each lookup starts
// where the last one stopped; the answers are those of a binary search.
struct ChangeCursor {
  const std::vector<int>& ch;
  size_t at = 0;
  // Index of the first element greater than `x`.
  size_t firstAfter(int x) {
    while (at < ch.size() && ch[at] <= x) ++at;
    return at;
  }
};

// b1: the first changing element on the reference row right of a0 whose
// colour is opposite to a0's colour (`colour`: colour of a0, black = true).
// `index` receives its position for b2.
inline int findB1(ChangeCursor& ref, int a0, bool colour, size_t& index) {
  // Changing element k turns the row black when k is even: the first one
  // right of a0 whose colour differs from a0's.
  size_t k = ref.firstAfter(a0);
  if (k < ref.ch.size() && (k % 2 == 0) == colour) ++k;
  index = k;
  return k < ref.ch.size() ? ref.ch[k] : ref.ch.back();
}

// b2: the first element greater than b1, found at index `k` of b1.
inline int nextAfter(const std::vector<int>& ref, size_t k, int b1) {
  while (k < ref.size() && ref[k] <= b1) ++k;
  return k < ref.size() ? ref[k] : ref.back();
}

// ---- encoder ----

struct Encoder {
  uint32_t magic = kIPMagicCodec;
  IP_IMAGE_TRAITS_s traits{};
  uint32_t coding = kT6;
  uint32_t minBits = 0;
  int width = 0;
  uint32_t rowBytes = 0;
  int k = 2;
  std::vector<uint8_t> reference;
  std::vector<int> refChanges, curChanges;
  uint32_t acc = 0;
  int freeBits = 32;
  uint8_t* out = nullptr;
  uint32_t outLen = 0;
  uint32_t outCap = 0;
  bool overflow = false;
  int64_t rows = 0;
  int32_t inPos = 0;
  int32_t outPos = 0;
};

inline void put(Encoder& e, uint32_t bits, int n) {
  // Bits collect at the low end of the accumulator; whole bytes leave from the top.
  e.acc = (e.acc << n) | (bits & ((1u << n) - 1u));
  e.freeBits -= n;
  while (e.freeBits <= 24) {
    const int pending = 32 - e.freeBits;
    if (e.outLen < e.outCap) e.out[e.outLen++] = static_cast<uint8_t>(e.acc >> (pending - 8));
    else e.overflow = true;
    e.freeBits += 8;
  }
}

void put(Encoder& e, const Code& c) { put(e, c.bits, c.length); }

void alignByte(Encoder& e) {
  if (e.freeBits != 32) put(e, 0, e.freeBits - 24);
}

void putRun(Encoder& e, int run, bool black) {
  const Code* term = black ? kBlackTerminating : kWhiteTerminating;
  const Code* makeUp = black ? kBlackMakeUp : kWhiteMakeUp;
  while (run > 2560) {
    put(e, kExtendedMakeUp[12]);
    run -= 2560;
  }
  if (run >= 64) {
    const int m = run / 64 * 64;
    put(e, m <= 1728 ? makeUp[m / 64 - 1] : kExtendedMakeUp[(m - 1792) / 64]);
    run -= m;
  }
  put(e, term[run]);
}

void encode1D(Encoder& e, const std::vector<int>& ch) {
  // `ch` ends with the width, so the last run reaches the end of the row.
  int a0 = 0;
  bool black = false;
  for (size_t i = 0;; ++i) {
    const int next = ch[i];
    putRun(e, next - a0, black);
    if (next >= e.width) break;
    a0 = next;
    black = !black;
  }
}

void encode2D(Encoder& e, const std::vector<int>& cur, const std::vector<int>& ref) {
  int a0 = -1;
  bool colour = false;  // colour of a0
  ChangeCursor coding{cur}, reference{ref};
  auto nextChange = [&](int from) {  // first changing element of the coding row right of `from`
    const size_t k = coding.firstAfter(from);
    return k < cur.size() ? cur[k] : e.width;
  };
  while (a0 < e.width) {
    const int a1 = nextChange(a0);
    size_t b1Index = 0;
    const int b1 = findB1(reference, a0, colour, b1Index);
    const int b2 = nextAfter(ref, b1Index, b1);
    if (b2 < a1) {
      put(e, kPass);
      a0 = b2;
    } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
      put(e, kVertical[a1 - b1 + 3]);
      a0 = a1;
      colour = !colour;
    } else {
      const int a2 = nextChange(a1);
      put(e, kHorizontal);
      const int start = a0 < 0 ? 0 : a0;
      putRun(e, a1 - start, colour);
      putRun(e, a2 - a1, !colour);
      a0 = a2;
    }
  }
}

Encoder* encoderOf(IP_XFORM_HANDLE h) {
  auto* e = static_cast<Encoder*>(h);
  if (e == nullptr || e->magic != kIPMagicCodec) {
    ip_fatal_hook(0);
    return nullptr;
  }
  return e;
}

IP_RESULT encOpen(IP_XFORM_HANDLE* out) {
  auto* e = new (std::nothrow) Encoder();
  if (e == nullptr) return IPR_FATAL;
  *out = e;
  return IPR_DONE;
}

IP_RESULT encSetInputTraits(IP_XFORM_HANDLE h, const IP_IMAGE_TRAITS_s* t) {
  Encoder* e = encoderOf(h);
  if (e == nullptr || t->iPixelsPerRow <= 0 || t->iBitsPerPixel != 1) return IPR_FATAL;
  e->traits = *t;
  e->width = t->iPixelsPerRow;
  e->rowBytes = ipRowBytes(e->width, 1);
  return IPR_DONE;
}

IP_RESULT encSetSpec(IP_XFORM_HANDLE h, const IP_XFORM_SLOT_u* slots) {
  Encoder* e = encoderOf(h);
  if (e == nullptr) return IPR_FATAL;
  e->coding = slots[0].dword;
  e->minBits = slots[2].dword & 0xFFFF;
  return IPR_DONE;
}

IP_RESULT headerBufferSize(IP_XFORM_HANDLE, uint32_t* out) {
  *out = 0;
  return IPR_DONE;
}

IP_RESULT encParseHeader(IP_XFORM_HANDLE h, uint32_t, const uint8_t*, uint32_t* used, int32_t* nextPos,
                         IP_IMAGE_TRAITS_s* inTraits, IP_IMAGE_TRAITS_s* outTraits) {
  Encoder* e = encoderOf(h);
  if (e == nullptr || e->coding > kT6) return IPR_FATAL;
  *used = 0;
  *nextPos = 0;
  e->k = (e->traits.lVertDPI >> 16) < 150 ? 2 : 4;
  e->reference.assign(e->rowBytes, 0);
  changes(e->reference.data(), e->width, e->refChanges);
  *inTraits = e->traits;
  *outTraits = e->traits;
  return IPR_DONE | IPR_WANTS_INPUT;
}

IP_RESULT encBufferSizes(IP_XFORM_HANDLE h, uint32_t* minIn, uint32_t* minOut) {
  Encoder* e = encoderOf(h);
  if (e == nullptr) return IPR_FATAL;
  *minIn = e->rowBytes;
  // Worst case of a row: every pixel a run of its own, each of at most 27 bits.
  const uint32_t worst = static_cast<uint32_t>((static_cast<uint64_t>(e->width) * 27 + 7) / 8) + 16;
  *minOut = std::max({(e->minBits + 7) / 8 + 4, worst, e->rowBytes / 4 * 24 + 4});
  return IPR_DONE;
}

IP_RESULT encConvert(IP_XFORM_HANDLE h, uint32_t inAvail, const uint8_t* in, uint32_t* used, int32_t* nextPos,
                     uint32_t outAvail, uint8_t* out, uint32_t* written, int32_t* thisPos) {
  Encoder* ep = encoderOf(h);
  if (ep == nullptr) return IPR_FATAL;
  Encoder& e = *ep;
  *used = 0;
  *written = 0;
  *thisPos = e.outPos;
  *nextPos = e.inPos;
  e.out = out;
  e.outLen = 0;
  e.outCap = outAvail;
  e.overflow = false;
  if (in == nullptr) {
    const int eols = e.coding == kT6 ? 2 : 6;
    for (int i = 0; i < eols; ++i) {
      put(e, kEOL);
      if (e.coding == kT42D) put(e, 1, 1);
    }
    alignByte(e);
    if (e.overflow) return IPR_FATAL;
    *written = e.outLen;
    e.outPos += static_cast<int32_t>(e.outLen);
    return IPR_DONE;
  }
  if (inAvail < e.rowBytes) return IPR_FATAL;
  changes(in, e.width, e.curChanges);
  if (e.coding == kT6) {
    encode2D(e, e.curChanges, e.refChanges);
  } else {
    put(e, kEOL);
    if (e.coding == kT42D) {
      const bool oneD = e.rows % e.k == 0;
      put(e, oneD ? 1 : 0, 1);
      if (oneD) encode1D(e, e.curChanges);
      else encode2D(e, e.curChanges, e.refChanges);
    } else {
      encode1D(e, e.curChanges);
    }
    alignByte(e);
    while (e.outLen * 8 < e.minBits && !e.overflow) put(e, 0, 8);
  }
  if (e.overflow) return IPR_FATAL;
  std::swap(e.refChanges, e.curChanges);
  ++e.rows;
  *used = e.rowBytes;
  e.inPos += static_cast<int32_t>(e.rowBytes);
  *nextPos = e.inPos;
  *written = e.outLen;
  e.outPos += static_cast<int32_t>(e.outLen);
  return IPR_WANTS_INPUT | IPR_ROW_CONSUMED | IPR_ROW_PRODUCED;
}

IP_RESULT encClose(IP_XFORM_HANDLE h) {
  Encoder* e = encoderOf(h);
  if (e == nullptr) return IPR_FATAL;
  e->magic = 0;
  delete e;
  return IPR_DONE;
}

// ---- decoder ----

struct Lookup {
  // Entry: length << 12 | run, 0 when nothing matches.
  std::vector<uint16_t> white, black;
  Lookup() : white(1 << 13, 0), black(1 << 13, 0) {
    auto add = [](std::vector<uint16_t>& t, const Code& c, int run) {
      const int shift = 13 - c.length;
      for (int j = 0; j < (1 << shift); ++j) t[(c.bits << shift) | j] = static_cast<uint16_t>(c.length << 12 | run);
    };
    for (int r = 0; r < 64; ++r) {
      add(white, kWhiteTerminating[r], r);
      add(black, kBlackTerminating[r], r);
    }
    for (int m = 0; m < 27; ++m) {
      add(white, kWhiteMakeUp[m], (m + 1) * 64);
      add(black, kBlackMakeUp[m], (m + 1) * 64);
    }
    for (int m = 0; m < 13; ++m) {
      add(white, kExtendedMakeUp[m], 1792 + m * 64);
      add(black, kExtendedMakeUp[m], 1792 + m * 64);
    }
  }
};

const Lookup& lookup() {
  static const Lookup table;
  return table;
}

struct BitSource {
  const std::vector<uint8_t>& bytes;
  size_t bit;
  [[nodiscard]] size_t left() const { return bytes.size() * 8 - bit; }
  // The next n bits (1 to 24), 0 bits past the end.
  [[nodiscard]] uint32_t peek(int n) const {
    const size_t byte = bit >> 3;
    uint32_t v = 0;
    if (byte + 4 <= bytes.size()) {
      std::memcpy(&v, bytes.data() + byte, sizeof v);
      if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    } else {
      for (size_t i = 0; i < 4; ++i) v = (v << 8) | (byte + i < bytes.size() ? bytes[byte + i] : 0u);
    }
    return (v << (bit & 7)) >> (32 - n);
  }
};

enum class Step { Row, NeedMore, Damaged, PageEnd };

struct Decoder {
  uint32_t magic = kIPMagicCodec;
  IP_IMAGE_TRAITS_s traits{};
  uint32_t coding = kT6;
  int width = 0;
  uint32_t rowBytes = 0;
  std::vector<uint8_t> queue;
  size_t bitPos = 0;
  bool searching = true;  // T.4: looking for an EOL
  bool nextIs2D = false;
  int eolRun = 0;
  bool skipPage = false;  // T.6 after damage: the rest of the page is dropped
  std::vector<int> refChanges, curChanges;
  std::vector<uint8_t> reference, row;
  int32_t inPos = 0;
  int32_t outPos = 0;
};

// A run (make-up codes summed with their terminating code); -1 bad, -2 short.
inline int readRun(BitSource& s, bool black) {
  const std::vector<uint16_t>& t = black ? lookup().black : lookup().white;
  int total = 0;
  for (;;) {
    if (s.left() == 0) return -2;
    const uint16_t entry = t[s.peek(13)];
    // Too few bits may be the start of a code whose rest is still to come.
    if (entry == 0) return s.left() < 13 ? -2 : -1;
    const int len = entry >> 12, run = entry & 0xFFF;
    if (static_cast<size_t>(len) > s.left()) return -2;
    s.bit += static_cast<size_t>(len);
    total += run;
    if (run < 64) return total;
  }
}

// Decodes one row into `cur` changing elements; Damaged on bad codes or runs past the width.
Step decodeRow1D(Decoder& d, BitSource& s, std::vector<int>& cur) {
  cur.clear();
  int a0 = 0;
  bool black = false;
  while (a0 < d.width) {
    const int run = readRun(s, black);
    if (run == -2) return Step::NeedMore;
    if (run < 0) return Step::Damaged;
    a0 += run;
    if (a0 > d.width) return Step::Damaged;
    if (a0 < d.width) cur.push_back(a0);
    black = !black;
  }
  return Step::Row;
}

struct ModeEntry {
  uint8_t length = 0;  // 0: no mode code starts with these bits
  uint8_t mode = 0;
};

// Mode codes by the next seven bits.
struct ModeTable {
  ModeEntry byBits[128]{};
  constexpr ModeTable() {
    struct M {
      uint32_t bits;
      int len;
      int mode;
    };
    constexpr M kModes[] = {{1, 1, 3}, {0b011, 3, 4}, {0b010, 3, 2}, {0b001, 3, 10}, {0b0001, 4, 11},
                               {0b000011, 6, 5}, {0b000010, 6, 1}, {0b0000011, 7, 6}, {0b0000010, 7, 0}};
    for (const M& m : kModes)
      for (uint32_t tail = 0; tail < (1u << (7 - m.len)); ++tail)
        byBits[(m.bits << (7 - m.len)) | tail] = {static_cast<uint8_t>(m.len), static_cast<uint8_t>(m.mode)};
  }
};

constexpr ModeTable kModeTable;

inline int readMode(BitSource& s) {
  // P 0001, H 001, V0 1, VR1 011, VL1 010, VR2 000011, VL2 000010, VR3 0000011, VL3 0000010.
  if (s.left() == 0) return -2;
  const ModeEntry m = kModeTable.byBits[s.peek(7)];
  // Zero bits short of an EOL may be its start; other bits that match no
  // mode are damage.
  if (m.length == 0) return s.left() < 12 && s.peek(12) == 0 ? -2 : -1;
  if (static_cast<size_t>(m.length) > s.left()) return -2;
  s.bit += static_cast<size_t>(m.length);
  return m.mode;  // 0..6 vertical (a1 - b1 + 3), 10 horizontal, 11 pass
}

Step decodeRow2D(Decoder& d, BitSource& s, std::vector<int>& cur) {
  cur.clear();
  int a0 = -1;
  bool colour = false;
  ChangeCursor reference{d.refChanges};
  while (a0 < d.width) {
    const int mode = readMode(s);
    if (mode == -2) return Step::NeedMore;
    if (mode < 0) return Step::Damaged;
    size_t b1Index = 0;
    const int b1 = findB1(reference, a0, colour, b1Index);
    if (mode == 11) {
      a0 = nextAfter(d.refChanges, b1Index, b1);
      continue;
    }
    if (mode == 10) {
      const int r1 = readRun(s, colour);
      if (r1 == -2) return Step::NeedMore;
      if (r1 < 0) return Step::Damaged;
      const int r2 = readRun(s, !colour);
      if (r2 == -2) return Step::NeedMore;
      if (r2 < 0) return Step::Damaged;
      const int start = a0 < 0 ? 0 : a0;
      const int a1 = start + r1, a2 = a1 + r2;
      if (a2 > d.width) return Step::Damaged;
      cur.push_back(a1);
      cur.push_back(a2);
      a0 = a2;
      continue;
    }
    const int a1 = b1 + mode - 3;
    if (a1 < 0 || a1 > d.width || a1 < a0) return Step::Damaged;
    cur.push_back(a1);
    a0 = a1;
    colour = !colour;
  }
  while (!cur.empty() && cur.back() >= d.width) cur.pop_back();
  return Step::Row;
}

// Sets pixels [from, to) of a row black, whole bytes at a time.
inline void fillBlack(uint8_t* row, int from, int to) {
  if (from >= to) return;
  const int firstByte = from >> 3, lastByte = (to - 1) >> 3;
  const auto head = static_cast<uint8_t>(0xFFu >> (from & 7));
  const auto tail = static_cast<uint8_t>(0xFFu << (7 - ((to - 1) & 7)));
  if (firstByte == lastByte) {
    row[firstByte] |= static_cast<uint8_t>(head & tail);
    return;
  }
  row[firstByte] |= head;
  std::memset(row + firstByte + 1, 0xFF, static_cast<size_t>(lastByte - firstByte - 1));
  row[lastByte] |= tail;
}

void paint(const std::vector<int>& ch, int width, std::vector<uint8_t>& row) {
  std::fill(row.begin(), row.end(), 0);
  bool black = false;
  int x = 0;
  for (size_t i = 0; i <= ch.size(); ++i) {
    const int end = i < ch.size() ? std::min(ch[i], width) : width;
    if (black) fillBlack(row.data(), x, end);
    x = std::max(x, end);
    black = !black;
  }
}

// Takes `ch` over as the reference row (`ch` is left for reuse).
void setReference(Decoder& d, std::vector<int>&& ch) {
  std::swap(d.refChanges, ch);
  d.refChanges.push_back(d.width);
  d.refChanges.push_back(d.width);
}

// One step of the decoder over the queued bits.
Step decodeStep(Decoder& d) {
  BitSource s{d.queue, d.bitPos};
  if (d.coding == kT6) {
    if (d.skipPage) {
      d.bitPos = d.queue.size() * 8;
      return Step::NeedMore;
    }
    if (s.left() >= 12 && s.peek(12) == kEOL.bits) {
      d.bitPos = d.queue.size() * 8;  // EOFB: the rest of the page goes with it
      return Step::PageEnd;
    }
    const Step st = decodeRow2D(d, s, d.curChanges);
    if (st == Step::NeedMore) return st;
    d.bitPos = s.bit;
    if (st == Step::Damaged) {
      d.skipPage = true;
      d.bitPos = d.queue.size() * 8;
    }
    return st;
  }
  for (;;) {
    if (d.searching) {
      // Eleven or more 0 bits and a 1; everything before is skipped.
      int zeros = 0;
      bool found = false;
      while (s.left() > 0) {
        const bool one = s.peek(1) != 0;
        ++s.bit;
        if (one && zeros >= 11) {
          found = true;
          break;
        }
        zeros = one ? 0 : zeros + 1;
      }
      if (!found) {
        d.bitPos = s.bit - static_cast<size_t>(std::min(zeros, 11));  // the EOL may finish later
        return Step::NeedMore;
      }
      if (d.coding == kT42D) {
        if (s.left() < 1) return Step::NeedMore;
        d.nextIs2D = s.peek(1) == 0;
        ++s.bit;
      }
      d.searching = false;
      d.eolRun = 1;
      d.bitPos = s.bit;
      continue;
    }
    if (s.left() < 12) return Step::NeedMore;
    const uint32_t next12 = s.peek(12);
    if (next12 == 0) {
      ++s.bit;  // fill before an EOL
      d.bitPos = s.bit;
      continue;
    }
    if (next12 == kEOL.bits) {
      s.bit += 12;
      if (d.coding == kT42D) {
        if (s.left() < 1) return Step::NeedMore;
        d.nextIs2D = s.peek(1) == 0;
        ++s.bit;
      }
      d.bitPos = s.bit;
      if (++d.eolRun >= 3) return Step::PageEnd;
      continue;
    }
    const Step st = d.nextIs2D ? decodeRow2D(d, s, d.curChanges) : decodeRow1D(d, s, d.curChanges);
    if (st == Step::NeedMore) return st;
    d.bitPos = s.bit;
    if (st == Step::Damaged) {
      d.searching = true;
      return st;
    }
    d.eolRun = 0;
    // The row must be followed by an EOL (possibly after fill).
    return Step::Row;
  }
}

Decoder* decoderOf(IP_XFORM_HANDLE h) {
  auto* d = static_cast<Decoder*>(h);
  if (d == nullptr || d->magic != kIPMagicCodec) {
    ip_fatal_hook(0);
    return nullptr;
  }
  return d;
}

IP_RESULT decOpen(IP_XFORM_HANDLE* out) {
  auto* d = new (std::nothrow) Decoder();
  if (d == nullptr) return IPR_FATAL;
  *out = d;
  return IPR_DONE;
}

IP_RESULT decSetInputTraits(IP_XFORM_HANDLE h, const IP_IMAGE_TRAITS_s* t) {
  Decoder* d = decoderOf(h);
  if (d == nullptr || t->iPixelsPerRow <= 0 || t->iBitsPerPixel != 1) return IPR_FATAL;
  d->traits = *t;
  d->width = t->iPixelsPerRow;
  d->rowBytes = ipRowBytes(d->width, 1);
  return IPR_DONE;
}

IP_RESULT decSetSpec(IP_XFORM_HANDLE h, const IP_XFORM_SLOT_u* slots) {
  Decoder* d = decoderOf(h);
  if (d == nullptr) return IPR_FATAL;
  d->coding = slots[0].dword == kT6 ? kT6 : kT42D;  // EOL tags tell 1-D from 2-D rows
  d->nextIs2D = false;
  if (slots[0].dword == kT41D) d->coding = kT41D;
  return IPR_DONE;
}

IP_RESULT decParseHeader(IP_XFORM_HANDLE h, uint32_t, const uint8_t*, uint32_t* used, int32_t* nextPos,
                         IP_IMAGE_TRAITS_s* inTraits, IP_IMAGE_TRAITS_s* outTraits) {
  Decoder* d = decoderOf(h);
  if (d == nullptr) return IPR_FATAL;
  *used = 0;
  *nextPos = 0;
  d->row.assign(d->rowBytes, 0);
  d->reference.assign(d->rowBytes, 0);
  setReference(*d, {});
  d->searching = d->coding != kT6;
  *inTraits = d->traits;
  *outTraits = d->traits;
  return IPR_DONE | IPR_WANTS_INPUT;
}

IP_RESULT decBufferSizes(IP_XFORM_HANDLE h, uint32_t* minIn, uint32_t* minOut) {
  Decoder* d = decoderOf(h);
  if (d == nullptr) return IPR_FATAL;
  *minIn = 1;
  *minOut = d->rowBytes;
  return IPR_DONE;
}

IP_RESULT decConvert(IP_XFORM_HANDLE h, uint32_t inAvail, const uint8_t* in, uint32_t* used, int32_t* nextPos,
                     uint32_t outAvail, uint8_t* out, uint32_t* written, int32_t* thisPos) {
  Decoder* dp = decoderOf(h);
  if (dp == nullptr) return IPR_FATAL;
  Decoder& d = *dp;
  *used = 0;
  *written = 0;
  *thisPos = d.outPos;
  *nextPos = d.inPos;
  if (outAvail < d.rowBytes) return IPR_FATAL;
  // Drop the bytes already decoded once they are half the queue (dropping
  // them on every row would move the whole queue per row), then queue new input.
  const size_t doneBytes = d.bitPos / 8;
  if (doneBytes * 2 >= d.queue.size()) {
    d.queue.erase(d.queue.begin(), d.queue.begin() + static_cast<long>(doneBytes));
    d.bitPos -= doneBytes * 8;
  }
  const size_t held = d.queue.size() - d.bitPos / 8;
  if (in != nullptr && held < kQueueLimit) {
    const size_t n = std::min<size_t>(inAvail, kQueueLimit - held);
    d.queue.insert(d.queue.end(), in, in + n);
    *used = static_cast<uint32_t>(n);
    d.inPos += static_cast<int32_t>(n);
    *nextPos = d.inPos;
  }
  const Step st = decodeStep(d);
  IP_RESULT answer = IPR_WANTS_INPUT;
  if (st == Step::Row || st == Step::Damaged) {
    if (st == Step::Row) {
      paint(d.curChanges, d.width, d.row);
      setReference(d, std::move(d.curChanges));
      std::memcpy(out, d.row.data(), d.rowBytes);
    } else {
      std::memcpy(out, d.reference.data(), d.rowBytes);  // the previous row stands in
      answer |= IPR_INPUT_ERROR;
    }
    std::memcpy(d.reference.data(), out, d.rowBytes);
    *written = d.rowBytes;
    d.outPos += static_cast<int32_t>(d.rowBytes);
    return static_cast<IP_RESULT>(answer | IPR_ROW_CONSUMED | IPR_ROW_PRODUCED);
  }
  if (st == Step::PageEnd) {
    // The rest of the input goes with the page; state is reset for another.
    d.queue.clear();
    d.bitPos = 0;
    d.searching = d.coding != kT6;
    d.eolRun = 0;
    // T.6 data ends with EOFB: whatever follows it (its second EOL, the
    // byte padding) is dropped however the input was cut into pieces.
    d.skipPage = d.coding == kT6;
    setReference(d, {});
    std::fill(d.reference.begin(), d.reference.end(), 0);
    return static_cast<IP_RESULT>(answer | IPR_NEW_PAGE);
  }
  if (in == nullptr) return IPR_DONE;  // nothing more decodes from what is held
  return answer;
}

IP_RESULT decClose(IP_XFORM_HANDLE h) {
  Decoder* d = decoderOf(h);
  if (d == nullptr) return IPR_FATAL;
  d->magic = 0;
  delete d;
  return IPR_DONE;
}

IP_RESULT startPage(IP_XFORM_HANDLE) { return IPR_DONE; }
IP_RESULT dataInserted(IP_XFORM_HANDLE, uint32_t) { return IPR_FATAL; }
IP_RESULT finalTraits(IP_XFORM_HANDLE, IP_IMAGE_TRAITS_s*) { return IPR_DONE; }

}  // namespace fax_detail

const IP_XFORM_TBL_s faxEncodeTbl = {
    fax_detail::encOpen,    fax_detail::encSetInputTraits, fax_detail::encSetSpec,
    fax_detail::headerBufferSize, fax_detail::encParseHeader, fax_detail::encBufferSizes,
    fax_detail::encConvert, fax_detail::startPage,         fax_detail::dataInserted,
    fax_detail::encClose,   fax_detail::finalTraits,
};

const IP_XFORM_TBL_s faxDecodeTbl = {
    fax_detail::decOpen,    fax_detail::decSetInputTraits, fax_detail::decSetSpec,
    fax_detail::headerBufferSize, fax_detail::decParseHeader, fax_detail::decBufferSizes,
    fax_detail::decConvert, fax_detail::startPage,         fax_detail::dataInserted,
    fax_detail::decClose,   fax_detail::finalTraits,
};
