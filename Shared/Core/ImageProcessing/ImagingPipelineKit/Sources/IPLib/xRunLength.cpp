// "rle-encode" and "rle-decode": PackBits over the raster bytes of a page,
// runs going on across rows; the byte 128 ends a page.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipXforms.h"

namespace run_length_detail {

// Free for this use, because lengths never produce it: 0 to 127 announce 1 to 128 literal bytes,
// and 129 to 255 announce 128 down to 2 repeats.
constexpr uint8_t kEndOfPage = 128;

// Shared by both directions. fill counts the valid bytes at the start of buffer: decoded bytes not
// yet output, or raw bytes the encoder has not yet coded. The buffer gets its size in the
// buffer-size call, which must therefore come before the first convert.
struct Instance {
  uint32_t magic = kIPMagicPlain;
  IP_IMAGE_TRAITS_s traits{};
  uint32_t rowBytes = 0;
  std::vector<uint8_t> buffer;  // decoder: row assembly; encoder: carry
  uint32_t fill = 0;
  int32_t inPos = 0;
  int32_t outPos = 0;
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

IP_RESULT setInputTraits(IP_XFORM_HANDLE h, const IP_IMAGE_TRAITS_s* traits) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr || traits->iPixelsPerRow <= 0 || traits->iBitsPerPixel <= 0) return IPR_FATAL;
  inst->traits = *traits;
  // Computed here because both buffer-size functions and both converters build on it.
  inst->rowBytes = ipRowBytes(traits->iPixelsPerRow, traits->iBitsPerPixel);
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
  *used = 0;
  *nextPos = 0;
  *inTraits = inst->traits;
  *outTraits = inst->traits;
  return IPR_DONE | IPR_WANTS_INPUT;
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

// ---- decoder ----

IP_RESULT decodeBufferSizes(IP_XFORM_HANDLE h, uint32_t* minIn, uint32_t* minOut) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  *minIn = 2 * inst->rowBytes + 1;
  *minOut = inst->rowBytes;
  try {
    inst->buffer.assign(inst->rowBytes + 127, 0);  // a run may overshoot the row by 127
  } catch (const std::bad_alloc&) {
    return IPR_FATAL;
  }
  return IPR_DONE;
}

// Outputs one assembled row when there is one.
bool outputRow(Instance& inst, uint32_t outAvail, uint8_t* out, uint32_t* written) {
  // Less than a full row stays in the buffer, so a page ending in the middle of a row does not
  // output that part.
  if (inst.fill < inst.rowBytes || outAvail < inst.rowBytes) return false;
  std::memcpy(out, inst.buffer.data(), inst.rowBytes);
  // What overshot the row moves to the front as the start of the next one; the ranges can overlap,
  // hence memmove. With 10-byte rows and fill 15, 5 bytes move.
  std::memmove(inst.buffer.data(), inst.buffer.data() + inst.rowBytes, inst.fill - inst.rowBytes);
  inst.fill -= inst.rowBytes;
  *written = inst.rowBytes;
  inst.outPos += static_cast<int32_t>(inst.rowBytes);
  return true;
}

// Decodes until a row is full, then outputs one row. If a long run has left a full row in the
// buffer, the loop is skipped, no input is used and that row goes out: with 10-byte rows a run of
// 128 holds 12 rows and 8 bytes.
IP_RESULT decodeConvert(IP_XFORM_HANDLE h, uint32_t inAvail, const uint8_t* in, uint32_t* used, int32_t* nextPos,
                        uint32_t outAvail, uint8_t* out, uint32_t* written, int32_t* thisPos) {
  Instance* instp = instanceOf(h);
  if (instp == nullptr) return IPR_FATAL;
  Instance& inst = *instp;
  *used = 0;
  *written = 0;
  *thisPos = inst.outPos;
  *nextPos = inst.inPos;
  if (outAvail < inst.rowBytes) return IPR_FATAL;
  if (in == nullptr) {
    // Rows already assembled still go out.
    if (outputRow(inst, outAvail, out, written)) return IPR_ROW_CONSUMED | IPR_ROW_PRODUCED;
    return IPR_DONE;
  }
  uint32_t p = 0;
  // Decoding starts only with fill at most rowBytes - 1, and one code adds at most 128 bytes, so
  // fill ends at rowBytes + 127 at most, the size of the buffer.
  while (inst.fill < inst.rowBytes && p < inAvail) {
    const uint8_t n = in[p];
    if (n == kEndOfPage) {
      ++p;
      break;
    }
    if (n < 128) {
      const uint32_t count = n + 1u;
      // p still points at the length byte, so the incomplete code is not counted as used and
      // nextPos asks for it again from its start.
      if (p + 1 + count > inAvail) break;  // the rest comes with the next call
      std::memcpy(inst.buffer.data() + inst.fill, in + p + 1, count);
      inst.fill += count;
      p += 1 + count;
    } else {
      if (p + 2 > inAvail) break;
      // A length byte of 254 means 3 copies, 129 means 128.
      const uint32_t count = 257u - n;
      std::memset(inst.buffer.data() + inst.fill, in[p + 1], count);
      inst.fill += count;
      p += 2;
    }
  }
  *used = p;
  inst.inPos += static_cast<int32_t>(p);
  *nextPos = inst.inPos;
  if (outputRow(inst, outAvail, out, written)) return IPR_WANTS_INPUT | IPR_ROW_CONSUMED | IPR_ROW_PRODUCED;
  // No full row yet: the input position has moved on, but no row is reported in or out.
  return IPR_WANTS_INPUT;
}

// ---- encoder ----

IP_RESULT encodeBufferSizes(IP_XFORM_HANDLE h, uint32_t* minIn, uint32_t* minOut) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  *minIn = inst->rowBytes;
  // Two bytes per row byte, plus the carry of up to 127 bytes from the previous row.
  *minOut = 2 * inst->rowBytes + 1 + 2 * 127 + 2;
  try {
    // The carry is always shorter than a full block of 128, so it fits.
    inst->buffer.assign(inst->rowBytes + 127, 0);
  } catch (const std::bad_alloc&) {
    return IPR_FATAL;
  }
  return IPR_DONE;
}

struct Encoder {
  uint8_t* out;
  uint32_t room;
  uint32_t len = 0;
  bool overflow = false;
  // Output that does not fit is dropped and remembered; the callers check overflow after encoding
  // and fail the call.
  void put(uint8_t b) {
    if (len < room) out[len++] = b;
    else overflow = true;
  }
};

// Encodes `data`; unless flushing, the unfinished segment at the end is
// kept as the new carry (whole blocks of 128 go out).
void encode(const uint8_t* data, uint32_t size, bool flushing, Encoder& e, std::vector<uint8_t>& carry,
            uint32_t& carryLen) {
  // Splits the data into runs of equal bytes and literal stretches between them. When flushing, 1
  // 2 3 3 becomes 1 1 2 (two literals) and 255 3 (two repeats).
  uint32_t pos = 0;
  uint32_t keepFrom = size;
  while (pos < size) {
    uint32_t run = 1;
    while (pos + run < size && data[pos + run] == data[pos]) ++run;
    if (run >= 2) {
      // Blocks of 128 would leave a single byte over, too short for a repeat code. It is left to
      // the next segment instead: a run of 129 is coded as 128, and the last byte starts afresh.
      if (run > 1 && run % 128 == 1) --run;
      const bool atEnd = pos + run == size;
      uint32_t left = run;
      while (left >= 128) {
        // 257 - 128 = 129 is the code for a full block. A run of 300 gives two of these and a rest
        // of 44, coded as 213.
        e.put(129);
        e.put(data[pos]);
        left -= 128;
      }
      if (left > 0) {
        if (atEnd && !flushing) {
          // The run may go on in the next row, so its rest is kept raw and coded together with
          // that row.
          keepFrom = size - left;
          break;
        }
        e.put(static_cast<uint8_t>(257 - left));
        e.put(data[pos]);
      }
      pos += run;
      continue;
    }
    uint32_t end = pos + 1;
    while (end < size && !(end + 1 < size && data[end] == data[end + 1])) ++end;
    const bool atEnd = end == size;
    uint32_t start = pos;
    while (end - start >= 128) {
      e.put(127);
      for (uint32_t i = 0; i < 128; ++i) e.put(data[start + i]);
      start += 128;
    }
    const uint32_t left = end - start;
    if (left > 0) {
      // An unfinished stretch is carried over as well, except for a single byte, which goes out at
      // once as 0 and the byte.
      if (atEnd && !flushing && left > 1) {
        keepFrom = start;
        break;
      }
      e.put(static_cast<uint8_t>(left - 1));
      for (uint32_t i = 0; i < left; ++i) e.put(data[start + i]);
    }
    pos = end;
  }
  carryLen = size - std::min(keepFrom, size);
  // data must not be the carry's only copy while coding, so the callers pass a separate vector and
  // the carry is overwritten only here.
  if (carryLen > 0) std::memmove(carry.data(), data + keepFrom, carryLen);
}

IP_RESULT encodeConvert(IP_XFORM_HANDLE h, uint32_t inAvail, const uint8_t* in, uint32_t* used, int32_t* nextPos,
                        uint32_t outAvail, uint8_t* out, uint32_t* written, int32_t* thisPos) {
  Instance* instp = instanceOf(h);
  if (instp == nullptr) return IPR_FATAL;
  Instance& inst = *instp;
  *used = 0;
  *written = 0;
  *thisPos = inst.outPos;
  *nextPos = inst.inPos;
  Encoder e{out, outAvail};
  if (in == nullptr) {
    // End of the page: the carry is coded to its end, nothing is kept, and the end byte follows
    // even when the carry was empty.
    std::vector<uint8_t> data(inst.buffer.begin(), inst.buffer.begin() + inst.fill);
    uint32_t unused = 0;
    encode(data.data(), static_cast<uint32_t>(data.size()), true, e, inst.buffer, unused);
    e.put(kEndOfPage);
    inst.fill = 0;
    if (e.overflow) return IPR_FATAL;
    *written = e.len;
    inst.outPos += static_cast<int32_t>(e.len);
    return IPR_DONE;
  }
  if (inAvail < inst.rowBytes || outAvail < 2 * inst.rowBytes + 1) return IPR_FATAL;  // the encoder checks the rest
  std::vector<uint8_t> data(inst.buffer.begin(), inst.buffer.begin() + inst.fill);
  // Carry and new row are coded as one piece, which lets runs cross rows: three carried 7s and a
  // row starting with two more make one run of five.
  data.insert(data.end(), in, in + inst.rowBytes);
  encode(data.data(), static_cast<uint32_t>(data.size()), false, e, inst.buffer, inst.fill);
  if (e.overflow) return IPR_FATAL;
  *used = inst.rowBytes;
  *written = e.len;
  inst.inPos += static_cast<int32_t>(inst.rowBytes);
  inst.outPos += static_cast<int32_t>(e.len);
  *nextPos = inst.inPos;
  // A row can be carried over entirely, for example a first row of 10 equal bytes; it still counts
  // as produced, with 0 bytes written.
  return IPR_WANTS_INPUT | IPR_ROW_CONSUMED | IPR_ROW_PRODUCED;
}

}  // namespace run_length_detail

const IP_XFORM_TBL_s rleDecodeTbl = {
    run_length_detail::open,        run_length_detail::setInputTraits, run_length_detail::setSpec,
    run_length_detail::headerBufferSize, run_length_detail::parseHeader, run_length_detail::decodeBufferSizes,
    run_length_detail::decodeConvert, run_length_detail::startPage,    run_length_detail::dataInserted,
    run_length_detail::close,       run_length_detail::finalTraits,
};

// Differs from the decoder's table only in the buffer sizes and the converter.
const IP_XFORM_TBL_s rleEncodeTbl = {
    run_length_detail::open,        run_length_detail::setInputTraits, run_length_detail::setSpec,
    run_length_detail::headerBufferSize, run_length_detail::parseHeader, run_length_detail::encodeBufferSizes,
    run_length_detail::encodeConvert, run_length_detail::startPage,    run_length_detail::dataInserted,
    run_length_detail::close,       run_length_detail::finalTraits,
};
