// "jpg-fix": passes a JPEG stream through, rebuilding the 18-byte short
// header into a full JFIF header, adding an Exif orientation and an ICC
// profile on request, and patching the frame's number of lines at the end.
// An inner "jpg-decode" follows the stream; its rows are thrown away.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipXforms.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/jpegTables.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/xJpegDecode.h"

namespace jpeg_fix_detail {

using namespace jpeg_tables;
using Bytes = std::vector<uint8_t>;

// The stream's own bytes are the output, while an inner decoder reads the same bytes to find out
// how many rows they hold. Header parsing rebuilds or extends the start of the stream, feeds that
// to the decoder and queues what it accepted as pending output. Conversion first hands out the
// queue, then copies each run of input the decoder takes, and on a flush ends with a two-byte
// write back into the frame header. Since the decoder sees the rebuilt header, its positions are
// positions in the output. Buffer sizes must be asked for after the header and before converting,
// because that call allocates the scratch space for the decoder's rows.
constexpr size_t kShortHeaderBytes = 22;
// The segment length written is chunk size + 16, and 65519 + 16 = 65535 is the largest value its
// 16 bits can hold.
constexpr size_t kIccChunk = 65519;

// One open transform. It owns the inner decoder handle and its own copy of the profile. inPos
// counts bytes taken from the caller and outPos bytes handed out, so the two drift apart once the
// header has changed size.
struct Instance {
  uint32_t magic = kIPMagicPlain;
  IP_XFORM_HANDLE inner = nullptr;
  bool addOrientation = false;
  int orientation = 1;
  Bytes icc;
  uint32_t workCapacity = 0;
  bool headerBuilt = false;
  int32_t sizeDiff = 0;   // rebuilt header length less the bytes it replaced
  Bytes pending;          // output waiting to be handed out
  size_t pendingDone = 0;
  uint32_t innerMinOut = 0;
  Bytes scratch;
  bool innerDone = false;
  bool finished = false;
  int32_t inPos = 0;
  int32_t outPos = 0;
};

// Entry points that use the handle pass through here, and close clears the magic number. A null or
// foreign handle raises the fatal hook and yields null, which callers turn into IPR_FATAL.
Instance* instanceOf(IP_XFORM_HANDLE h) {
  auto* inst = static_cast<Instance*>(h);
  if (inst == nullptr || inst->magic != kIPMagicPlain) {
    ip_fatal_hook(0);
    return nullptr;
  }
  return inst;
}

void put16(Bytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

// Writes one Huffman table without marker or length, so that several can share one segment: the
// class and id byte, 16 counts per code length, then the values.
void putTable(Bytes& b, int id, const uint8_t bits[16], const uint8_t* vals, int count) {
  b.push_back(static_cast<uint8_t>(id));
  b.insert(b.end(), bits, bits + 16);
  b.insert(b.end(), vals, vals + count);
}

// The full header that stands for a short one (`d` = its 16 data bytes).
Bytes fullHeaderFor(const uint8_t* d) {
  // In d, bytes 0-3 hold lines and samples, 4-7 the densities, 8 the AC factor, 9 the component
  // count, 10-11 and 12-13 the horizontal and vertical sampling nibbles, and 14 the DC factor. Two
  // bytes of nibbles describe four components, so the count is held to 1 to 4.
  const int components = std::clamp<int>(d[9], 1, 4);
  const int acFactor = d[8], dcFactor = d[14];
  static const uint8_t kJfifStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x00, 0x01};
  Bytes b;
  b.reserve(1024);  // the whole header: no regrowth
  b.insert(b.end(), std::begin(kJfifStart), std::end(kJfifStart));
  b.insert(b.end(), d + 4, d + 8);  // the densities
  b.push_back(0);
  b.push_back(0);
  b.insert(b.end(), {0xFF, 0xC0});
  put16(b, 8 + 3 * components);
  b.push_back(8);
  b.insert(b.end(), d, d + 4);  // lines, samples per line
  b.push_back(static_cast<uint8_t>(components));
  for (int ci = 0; ci < components; ++ci) {
    // Even components sit in the high nibble. Bytes 0x21 0x10 therefore give the factors 2, 1, 1
    // and 0 for components 0 to 3.
    const int shift = ci % 2 == 0 ? 4 : 0;
    const int h = (d[10 + ci / 2] >> shift) & 15, v = (d[12 + ci / 2] >> shift) & 15;
    b.push_back(static_cast<uint8_t>(ci));
    b.push_back(static_cast<uint8_t>(h << 4 | v));
    b.push_back(ci == 0 ? 0 : 1);
  }
  for (int t = 0; t < (components > 1 ? 2 : 1); ++t) {
    b.insert(b.end(), {0xFF, 0xDB, 0x00, 0x43, static_cast<uint8_t>(t)});
    const uint8_t* standard = t == 0 ? kLumaQuant : kChromaQuant;
    for (int i = 0; i < 64; ++i) {
      // The first ten coefficients in zigzag order take the DC factor, the remaining 54 the AC
      // factor.
      const int f = i < 10 ? dcFactor : acFactor;
      // A factor of 20 returns the standard value: (20 * 16 + 10) / 20 = 16. The lower bound keeps
      // a small factor from giving a quantizer of 0, and the upper one keeps the entry within its
      // byte.
      b.push_back(static_cast<uint8_t>(std::clamp((f * standard[kZigzagToNatural[i]] + 10) / 20, 1, 255)));
    }
  }
  const bool two = components > 1;
  b.insert(b.end(), {0xFF, 0xC4});
  // The length covers itself (2), 17 bytes of id and counts per table, and the values. One
  // component gives 2 + 34 + 174 = 210, more give 2 + 68 + 348 = 418. It must agree with the
  // tables put below.
  put16(b, 2 + 17 * (two ? 4 : 2) + 12 + 162 + (two ? 12 + 162 : 0));
  putTable(b, 0x00, kLumaDCBits, kLumaDCVals, 12);
  putTable(b, 0x10, kLumaACBits, kLumaACVals, 162);
  if (two) {
    putTable(b, 0x01, kChromaDCBits, kChromaDCVals, 12);
    putTable(b, 0x11, kChromaACBits, kChromaACVals, 162);
  }
  b.insert(b.end(), {0xFF, 0xDA});
  put16(b, 6 + 2 * components);
  b.push_back(static_cast<uint8_t>(components));
  for (int ci = 0; ci < components; ++ci) {
    b.push_back(static_cast<uint8_t>(ci));
    b.push_back(ci == 0 ? 0x00 : 0x11);
  }
  b.insert(b.end(), {0x00, 0x3F, 0x00});
  return b;
}

// Looks for an APP2 marker whose data begins with the profile id, so that a stream with a profile
// does not get a second one. The bound of 16 keeps the marker, length and id inside the buffer.
bool hasIccSegment(const Bytes& w) {
  static const uint8_t kId[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
  for (size_t i = 0; i + 16 <= w.size(); ++i)
    if (w[i] == 0xFF && w[i + 1] == 0xE2 && std::memcmp(&w[i + 4], kId, 12) == 0) return true;
  return false;
}

// Exif orientation and ICC profile after the APP0 segment; answers the bytes added.
size_t insertMetadata(Instance& inst, Bytes& w) {
  if (!inst.addOrientation && inst.icc.empty()) return 0;
  // The insertion point is known only if the stream opens with SOI and APP0. Anything else is left
  // untouched, and 0 bytes added is the answer.
  if (w.size() < 6 || w[0] != 0xFF || w[1] != 0xD8 || w[2] != 0xFF || w[3] != 0xE0) return 0;
  // The APP0 length counts its own two bytes, which start at offset 4. The usual length of 16 puts
  // the metadata at offset 20.
  const size_t at = 4 + ((size_t{w[4]} << 8) | w[5]);
  if (at > w.size()) return 0;
  Bytes add = {0xFF, 0xE1, 0x00, 34, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0x00, 0x2A, 0, 0, 0, 8, 0x00, 0x01,
               0x01, 0x12, 0x00, 0x03, 0, 0, 0, 1};
  put16(add, inst.addOrientation ? inst.orientation : 0);
  // The first two zeros fill up the four-byte value field of the entry, and the other four say
  // that no further directory follows. That completes the 34 bytes announced in the length.
  add.insert(add.end(), {0, 0, 0, 0, 0, 0});
  if (!inst.icc.empty() && !hasIccSegment(w)) {
    // Rounds up, so a profile of 100 bytes makes one chunk and one of 65520 bytes makes two.
    const size_t total = (inst.icc.size() + kIccChunk - 1) / kIccChunk;
    for (size_t chunk = 0; chunk < total; ++chunk) {
      const size_t off = chunk * kIccChunk, n = std::min(kIccChunk, inst.icc.size() - off);
      add.insert(add.end(), {0xFF, 0xE2});
      // The length counts itself (2), the id (12) and the chunk number and total (2): 100 profile
      // bytes give 116.
      put16(add, static_cast<int>(n + 16));
      add.insert(add.end(), {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0});
      add.push_back(static_cast<uint8_t>(chunk + 1));
      add.push_back(static_cast<uint8_t>(total));
      add.insert(add.end(), inst.icc.begin() + static_cast<long>(off), inst.icc.begin() + static_cast<long>(off + n));
    }
  }
  w.insert(w.begin() + static_cast<long>(at), add.begin(), add.end());
  return add.size();
}

// Hands out pending output; answers the bytes written.
uint32_t handOutPending(Instance& inst, uint32_t outAvail, uint8_t* out) {
  const size_t n = std::min<size_t>(outAvail, inst.pending.size() - inst.pendingDone);
  // Nothing pending or no room: the buffer may then be null.
  if (n == 0) return 0;
  std::memcpy(out, inst.pending.data() + inst.pendingDone, n);
  inst.pendingDone += n;
  // Once drained, the buffer is emptied and rewound, because convert takes a non-empty buffer as a
  // sign that output still waits.
  if (inst.pendingDone == inst.pending.size()) {
    inst.pending.clear();
    inst.pendingDone = 0;
  }
  return static_cast<uint32_t>(n);
}

IP_RESULT open(IP_XFORM_HANDLE* out) {
  auto* inst = new (std::nothrow) Instance();
  if (inst == nullptr) return IPR_FATAL;
  // If the decoder cannot be opened, the half-built instance is freed here and the caller's handle
  // stays unset.
  if (jpgDecodeTbl.open(&inst->inner) != IPR_DONE) {
    delete inst;
    return IPR_FATAL;
  }
  *out = inst;
  return IPR_DONE;
}

IP_RESULT setInputTraits(IP_XFORM_HANDLE h, const IP_IMAGE_TRAITS_s* traits) {
  Instance* inst = instanceOf(h);
  return inst ? jpgDecodeTbl.setInputTraits(inst->inner, traits) : IPR_FATAL;
}

IP_RESULT setSpec(IP_XFORM_HANDLE h, const IP_XFORM_SLOT_u* slots) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  inst->addOrientation = (slots[0].dword & 0xFF) != 0;
  // Exif orientations run from 1 to 8. Any other value falls back to 1, the upright picture.
  inst->orientation = slots[1].dword >= 1 && slots[1].dword <= 8 ? static_cast<int>(slots[1].dword) : 1;
  const auto* profile = static_cast<const uint8_t*>(slots[3].pvoid);
  // The profile is copied, so the caller's memory is not needed after this call.
  if (slots[2].dword > 0 && profile != nullptr) inst->icc.assign(profile, profile + slots[2].dword);
  return IPR_DONE;
}

IP_RESULT headerBufferSize(IP_XFORM_HANDLE h, uint32_t* out) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr || jpgDecodeTbl.headerBufferSize(inst->inner, out) != IPR_DONE) return IPR_FATAL;
  inst->workCapacity = *out;
  return IPR_DONE;
}

IP_RESULT parseHeader(IP_XFORM_HANDLE h, uint32_t inAvail, const uint8_t* in, uint32_t* used, int32_t* nextPos,
                      IP_IMAGE_TRAITS_s* inTraits, IP_IMAGE_TRAITS_s* outTraits) {
  Instance* instp = instanceOf(h);
  if (instp == nullptr) return IPR_FATAL;
  Instance& inst = *instp;
  *used = 0;
  *nextPos = inst.inPos;
  if (in == nullptr) inAvail = 0;
  uint32_t innerUsed = 0;
  int32_t innerNext = 0;
  IP_RESULT r = 0;
  if (!inst.headerBuilt) {
    inst.headerBuilt = true;
    static const uint8_t kShort[6] = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x12};
    Bytes work;
    size_t replaced = 0;
    // The match needs SOI, the APP1 marker and the length 0x0012. Those 6 bytes and the 16 data
    // bytes after them make up the 22 that are replaced.
    if (inAvail >= kShortHeaderBytes && std::memcmp(in, kShort, 6) == 0) {
      work = fullHeaderFor(in + 6);
      replaced = kShortHeaderBytes;
    }
    if (replaced == 0) {
      // A normal header: the metadata goes in after its APP0 segment.
      work.assign(in, in + std::min<size_t>(inAvail, inst.workCapacity));
      inst.sizeDiff = static_cast<int32_t>(insertMetadata(inst, work));
    } else {
      const size_t prefix = work.size() + insertMetadata(inst, work);
      inst.sizeDiff = static_cast<int32_t>(prefix) - static_cast<int32_t>(replaced);
      if (prefix > inst.workCapacity) return IPR_FATAL;
      const size_t room = inst.workCapacity - prefix;
      work.insert(work.end(), in + replaced, in + replaced + std::min<size_t>(room, inAvail - replaced));
    }
    r = jpgDecodeTbl.parseHeader(inst.inner, static_cast<uint32_t>(work.size()), work.data(), &innerUsed, &innerNext,
                                 inTraits, outTraits);
    // The decoder's header is finished when it answers done and wants input together. The one
    // other answer let through is a bare request for more input; the rest end the job.
    const bool complete = (r & IPR_DONE) != 0 && (r & IPR_WANTS_INPUT) != 0;
    if ((r & IPR_FATAL) != 0 || (!complete && r != IPR_WANTS_INPUT)) return static_cast<IP_RESULT>(r | IPR_FATAL);
    // The decoder must have read past everything that was put in, or the count of the caller's
    // bytes would fall below zero. With 36 bytes added to a normal stream, an innerUsed of 400
    // means that 364 bytes came from the caller.
    if (static_cast<int64_t>(innerUsed) < inst.sizeDiff + static_cast<int64_t>(replaced)) return IPR_FATAL;
    // Only the accepted part is queued. Bytes of work beyond it were not reported as used, so they
    // remain the caller's to offer again.
    inst.pending.insert(inst.pending.end(), work.begin(), work.begin() + innerUsed);
    *used = static_cast<uint32_t>(static_cast<int64_t>(innerUsed) - inst.sizeDiff);
  } else {
    // On later calls the start of the stream has already been dealt with, so input reaches the
    // decoder as it is and the counts need no correction.
    r = jpgDecodeTbl.parseHeader(inst.inner, inAvail, in, &innerUsed, &innerNext, inTraits, outTraits);
    const bool complete = (r & IPR_DONE) != 0 && (r & IPR_WANTS_INPUT) != 0;
    if ((r & IPR_FATAL) != 0 || (!complete && r != IPR_WANTS_INPUT)) return static_cast<IP_RESULT>(r | IPR_FATAL);
    inst.pending.insert(inst.pending.end(), in, in + innerUsed);
    *used = innerUsed;
  }
  inst.inPos += static_cast<int32_t>(*used);
  *nextPos = inst.inPos;
  return r;
}

IP_RESULT bufferSizes(IP_XFORM_HANDLE h, uint32_t* minIn, uint32_t* minOut) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr || jpgDecodeTbl.bufferSizes(inst->inner, minIn, minOut) != IPR_DONE) return IPR_FATAL;
  inst->innerMinOut = *minOut;
  try {
    // The decoder's rows land here and are overwritten by the next ones. They are decoded just to
    // follow the stream and count its lines.
    inst->scratch.assign(*minOut, 0);
  } catch (const std::bad_alloc&) {
    return IPR_FATAL;
  }
  // The output is the stream itself, not the decoder's rows: a header whose
  // rows hold no bytes must still leave room to hand the stream on, or a
  // transform after the fixer never gets its first byte.
  *minOut = std::max(*minOut, kJpgDecodeMinInput);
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
  if (inst.finished) return IPR_DONE;
  // Queued bytes come earlier in the stream than any new input, so they go out first and this call
  // takes no input.
  if (!inst.pending.empty()) {
    *written = handOutPending(inst, outAvail, out);
    inst.outPos += static_cast<int32_t>(*written);
    // Flushing with no room for what is left would never end.
    if (*written == 0 && in == nullptr) return IPR_FATAL;
    return in != nullptr ? IPR_WANTS_INPUT : 0;
  }
  uint32_t innerUsed = 0, innerWritten = 0;
  int32_t innerNext = 0, innerPos = 0;
  if (in != nullptr) {
    // Drain the decoder's waiting rows until it takes input or needs more.
    IP_RESULT r = 0;
    for (;;) {
      r = jpgDecodeTbl.convert(inst.inner, inAvail, in, &innerUsed, &innerNext,
                               static_cast<uint32_t>(inst.scratch.size()), inst.scratch.data(), &innerWritten,
                               &innerPos);
      if ((r & IPR_FATAL) != 0) return static_cast<IP_RESULT>(r | IPR_FATAL);
      // A call that takes no input but writes a row is repeated, since the decoder may first have
      // to empty its own store. The loop ends once input is taken or no row comes out.
      if (innerUsed > 0 || innerWritten == 0) break;
    }
    // Every byte the decoder took must reach the output. If it took 5000 and there is room for
    // 4144, the other 856 join the queue and go out on the next calls.
    const uint32_t n = std::min(innerUsed, outAvail);
    std::memcpy(out, in, n);
    inst.pending.insert(inst.pending.end(), in + n, in + innerUsed);
    *written = n;
    *used = innerUsed;
    inst.inPos += static_cast<int32_t>(innerUsed);
    inst.outPos += static_cast<int32_t>(n);
    *nextPos = inst.inPos;
    // An input error from the decoder is passed up, but the bytes are still handed on.
    return static_cast<IP_RESULT>(IPR_WANTS_INPUT | (r & IPR_INPUT_ERROR));
  }
  // Flush: let the decoder finish, then patch the number of lines in place.
  while (!inst.innerDone) {
    const IP_RESULT r = jpgDecodeTbl.convert(inst.inner, 0, nullptr, &innerUsed, &innerNext,
                                             static_cast<uint32_t>(inst.scratch.size()), inst.scratch.data(),
                                             &innerWritten, &innerPos);
    if ((r & IPR_FATAL) != 0) return static_cast<IP_RESULT>(r | IPR_FATAL);
    if ((r & IPR_DONE) != 0) inst.innerDone = true;
  }
  int32_t rowsOut = 0, rowsTraits = 0, linesAt = 0;
  if (jpgDecode_getRowCounts(inst.inner, &rowsOut, &rowsTraits, &linesAt) != IPR_DONE) return IPR_FATAL;
  // A positive count in the decoder's traits wins over the number of rows it produced.
  const int32_t rows = rowsTraits > 0 ? rowsTraits : rowsOut;
  // The frame stores the line count in 16 bits, so 0 or more than 65535 lines cannot be written
  // and the job fails.
  if (rows <= 0 || rows > 0xFFFF || outAvail < 2) {
    ip_fatal_hook(2);
    return IPR_FATAL;
  }
  // These two bytes go back to an earlier place, with thisPos naming the position of the line
  // count. The caller has to write them there instead of appending them.
  out[0] = static_cast<uint8_t>(rows >> 8);
  out[1] = static_cast<uint8_t>(rows);
  *written = 2;
  *thisPos = linesAt;
  inst.finished = true;
  return IPR_DONE;
}

IP_RESULT startPage(IP_XFORM_HANDLE h) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }
IP_RESULT dataInserted(IP_XFORM_HANDLE, uint32_t) { return IPR_FATAL; }

// The inner decoder is closed first, because its handle is lost with the instance.
IP_RESULT close(IP_XFORM_HANDLE h) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  if (inst->inner != nullptr) jpgDecodeTbl.close(inst->inner);
  inst->magic = 0;
  delete inst;
  return IPR_DONE;
}

IP_RESULT finalTraits(IP_XFORM_HANDLE h, IP_IMAGE_TRAITS_s* traits) {
  Instance* inst = instanceOf(h);
  return inst ? jpgDecodeTbl.finalTraits(inst->inner, traits) : IPR_FATAL;
}

}  // namespace jpeg_fix_detail

// The entries are matched by position, so their order must follow the fields of the table type.
const IP_XFORM_TBL_s jpgFixTbl = {
    jpeg_fix_detail::open,        jpeg_fix_detail::setInputTraits, jpeg_fix_detail::setSpec,
    jpeg_fix_detail::headerBufferSize, jpeg_fix_detail::parseHeader, jpeg_fix_detail::bufferSizes,
    jpeg_fix_detail::convert,     jpeg_fix_detail::startPage,      jpeg_fix_detail::dataInserted,
    jpeg_fix_detail::close,       jpeg_fix_detail::finalTraits,
};
