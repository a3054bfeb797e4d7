// "lzw-encode": despite its name, zlib's deflate in the zlib stream format.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipXforms.h"

namespace deflate_detail {

// State of one compression run. One zlib stream spans all rows; what it emits collects in pending,
// and pendingDone counts the bytes of it already handed to the caller.
struct Instance {
  uint32_t magic = kIPMagicPlain;
  IP_IMAGE_TRAITS_s traits{};
  uint32_t rowBytes = 0;
  int level = Z_DEFAULT_COMPRESSION;
  z_stream stream{};
  bool streamOpen = false;
  bool finished = false;
  std::vector<uint8_t> pending;
  size_t pendingDone = 0;
  uint32_t bound = 0;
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

// The flag makes repeated calls harmless, so the end of the stream, the error paths and close can
// each call this.
void endStream(Instance& inst) {
  if (inst.streamOpen) deflateEnd(&inst.stream);
  inst.streamOpen = false;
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
  inst->rowBytes = ipRowBytes(traits->iPixelsPerRow, traits->iBitsPerPixel);
  return IPR_DONE;
}

IP_RESULT setSpec(IP_XFORM_HANDLE h, const IP_XFORM_SLOT_u* slots) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  const auto level = static_cast<int32_t>(slots[0].dword);
  // A level outside zlib's range of -1 to 9 falls back to the default instead of failing, so 12 is
  // treated like -1.
  inst->level = level >= -1 && level <= 9 ? level : Z_DEFAULT_COMPRESSION;
  return IPR_DONE;
}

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
  // A repeated call keeps the running stream, along with the level and bound it was opened with.
  // setInputTraits and setSpec must therefore come before the first call.
  if (!inst->streamOpen) {
    if (deflateInit(&inst->stream, inst->level) != Z_OK) return IPR_FATAL;
    inst->streamOpen = true;
    // This bound is for compressing a single row and serves only as the minimum output size to ask
    // for. Output that does not fit stays in pending.
    inst->bound = static_cast<uint32_t>(deflateBound(&inst->stream, inst->rowBytes));
  }
  return IPR_DONE | IPR_WANTS_INPUT;
}

IP_RESULT bufferSizes(IP_XFORM_HANDLE h, uint32_t* minIn, uint32_t* minOut) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  *minIn = inst->rowBytes;
  *minOut = inst->bound;
  return IPR_DONE;
}

// Runs deflate over the given input with `flush`, gathering all it gives.
bool pump(Instance& inst, const uint8_t* in, uint32_t len, int flush) {
  // zlib declares next_in without const by default, but deflate only reads through it.
  inst.stream.next_in = const_cast<Bytef*>(in);
  inst.stream.avail_in = len;
  uint8_t chunk[16384];
  for (;;) {
    inst.stream.next_out = chunk;
    inst.stream.avail_out = sizeof chunk;
    const int rc = deflate(&inst.stream, flush);
    // Only a stream error counts as failure. Z_BUF_ERROR just means that no progress was possible,
    // as when the previous round filled the chunk exactly and nothing was left; the check at the
    // end of the loop then stops.
    if (rc == Z_STREAM_ERROR) return false;
    inst.pending.insert(inst.pending.end(), chunk, chunk + (sizeof chunk - inst.stream.avail_out));
    // Reached only with Z_FINISH. The zlib state can go now because the remaining output is
    // already in pending.
    if (rc == Z_STREAM_END) {
      inst.finished = true;
      endStream(inst);
      return true;
    }
    // A full chunk may mean that deflate has more to give, so the loop ends only when there is
    // room left and the input is used up.
    if (inst.stream.avail_out != 0 && inst.stream.avail_in == 0) return true;
  }
}

// Gives out as much as fits and remembers the place: 100 pending bytes with room for 40 leave in
// calls of 40, 40 and 20. The buffer is cleared only once it is used up, which avoids moving the
// rest forward each time.
uint32_t handOut(Instance& inst, uint32_t outAvail, uint8_t* out) {
  const size_t n = std::min<size_t>(outAvail, inst.pending.size() - inst.pendingDone);
  if (n > 0) std::memcpy(out, inst.pending.data() + inst.pendingDone, n);
  inst.pendingDone += n;
  if (inst.pendingDone == inst.pending.size()) {
    inst.pending.clear();
    inst.pendingDone = 0;
  }
  inst.outPos += static_cast<int32_t>(n);
  return static_cast<uint32_t>(n);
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
  try {
    if (in != nullptr) {
      // At most one row is taken per call; a shorter piece is accepted as it is, because deflate
      // sees only a run of bytes.
      const uint32_t n = std::min(inAvail, inst.rowBytes);
      if (!inst.streamOpen || !pump(inst, in, n, Z_NO_FLUSH)) {
        endStream(inst);
        return IPR_FATAL;
      }
      *used = n;
      inst.inPos += static_cast<int32_t>(n);
      *nextPos = inst.inPos;
      *written = handOut(inst, outAvail, out);
      // The row counts as produced even when written is 0, since zlib may hold its output back
      // until later rows or the finish.
      return IPR_WANTS_INPUT | IPR_ROW_CONSUMED | IPR_ROW_PRODUCED;
    }
    // Null input ends the stream. The first such call finishes it, and later ones skip this step
    // and only drain pending.
    if (!inst.finished && (!inst.streamOpen || !pump(inst, nullptr, 0, Z_FINISH))) {
      endStream(inst);
      return IPR_FATAL;
    }
  } catch (const std::bad_alloc&) {
    // Growing pending can run out of memory; the exception is turned into a result code here and
    // does not leave convert.
    endStream(inst);
    return IPR_FATAL;
  }
  *written = handOut(inst, outAvail, out);
  // A result of 0 asks for another call with null input. handOut empties pending with its last
  // byte, so an empty buffer means that all output has been delivered.
  return inst.pending.empty() ? IPR_DONE : 0;
}

IP_RESULT startPage(IP_XFORM_HANDLE h) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }
IP_RESULT dataInserted(IP_XFORM_HANDLE, uint32_t) { return IPR_FATAL; }
IP_RESULT finalTraits(IP_XFORM_HANDLE h, IP_IMAGE_TRAITS_s*) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }

IP_RESULT close(IP_XFORM_HANDLE h) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  // Deleting the instance would not release zlib's own allocations, so an unfinished stream has to
  // be ended first.
  endStream(*inst);
  inst->magic = 0;
  delete inst;
  return IPR_DONE;
}

}  // namespace deflate_detail

const IP_XFORM_TBL_s lzwEncodeTbl = {
    deflate_detail::open,        deflate_detail::setInputTraits, deflate_detail::setSpec,
    deflate_detail::headerBufferSize, deflate_detail::parseHeader, deflate_detail::bufferSizes,
    deflate_detail::convert,     deflate_detail::startPage,      deflate_detail::dataInserted,
    deflate_detail::close,       deflate_detail::finalTraits,
};
