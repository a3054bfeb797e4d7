// "icaraw-encode": a 112-byte little-endian header, then the rows as they
// come; a row count learned at the end is written back into the header.
#include <algorithm>
#include <cstring>
#include <new>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipXforms.h"

namespace icaraw_detail {

// Wraps raw rows in a small file format without changing them. Settings gather in an Instance
// through setInputTraits and setSpec; parseHeader then derives the row size, which bufferSizes and
// convert depend on, so it must run before them. The first convert call emits only the header,
// later ones copy one row each, and null input marks the end. If the announced row count was
// missing or too high, the header is then sent once more for position 0.
constexpr uint32_t kHeaderSize = 112;

struct Instance {
  uint32_t magic = kIPMagicPlain;
  IP_IMAGE_TRAITS_s traits{};
  int32_t colourModel = -1;
  int32_t orientation = 1;
  char mode[64] = {};
  uint32_t rowBytes = 0;
  bool headerWritten = false;
  bool rewritten = false;
  int32_t rowsSeen = 0;
  int32_t inPos = 0, outPos = 0;
};

// Every entry point that uses the handle goes through this check, and turns the null result into
// IPR_FATAL after the hook has been called.
Instance* instanceOf(IP_XFORM_HANDLE h) {
  auto* inst = static_cast<Instance*>(h);
  if (inst == nullptr || inst->magic != kIPMagicPlain) {
    ip_fatal_hook(0);
    return nullptr;
  }
  return inst;
}

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Called for the first header and for the rewrite, so it must depend only on the instance. The
// mode text at 48 plus its 64 bytes ends exactly at 112; another field needs a larger kHeaderSize.
void writeHeader(const Instance& inst, uint8_t* out) {
  std::memset(out, 0, kHeaderSize);
  const IP_IMAGE_TRAITS_s& t = inst.traits;
  // At least 1, which also keeps the division below from dividing by zero. 24 bits in 3 components
  // give 8.
  const int comps = std::max(1, t.iComponentsPerPixel);
  const int bitsPerComponent = t.iBitsPerPixel / comps;
  put32(out + 0, kHeaderSize);
  put32(out + 4, 1);
  put32(out + 8, static_cast<uint32_t>(t.iPixelsPerRow));
  put32(out + 12, static_cast<uint32_t>(t.lNumRows));
  put32(out + 16, inst.rowBytes);
  put32(out + 20, static_cast<uint32_t>(comps));
  put32(out + 24, static_cast<uint32_t>(bitsPerComponent));
  put32(out + 28, static_cast<uint32_t>(t.iBitsPerPixel));
  // A colour model of -1 means choose by component count: 1 for several components, 0 for one.
  put32(out + 32, static_cast<uint32_t>(inst.colourModel == -1 ? (comps > 1 ? 1 : 0) : inst.colourModel));
  put32(out + 36, bitsPerComponent == 16 ? 4096u : bitsPerComponent == 32 ? 8192u : 0u);
  put32(out + 40, static_cast<uint32_t>(inst.orientation));
  // The resolution is held in 16.16 fixed point, so 200 << 16 is written as 200 and a fraction is
  // dropped.
  put32(out + 44, static_cast<uint32_t>(t.lHorizDPI >> 16));
  std::memcpy(out + 48, inst.mode, 64);
}

IP_RESULT open(IP_XFORM_HANDLE* out) {
  auto* inst = new (std::nothrow) Instance();
  if (inst == nullptr) return IPR_FATAL;
  *out = inst;
  return IPR_DONE;
}

IP_RESULT setInputTraits(IP_XFORM_HANDLE h, const IP_IMAGE_TRAITS_s* t) {
  Instance* inst = instanceOf(h);
  // The row count isn't checked here: zero or less is accepted and settled at the end of the data.
  if (inst == nullptr || t->iPixelsPerRow <= 0 || t->iBitsPerPixel <= 0) return IPR_FATAL;
  inst->traits = *t;
  return IPR_DONE;
}

IP_RESULT setSpec(IP_XFORM_HANDLE h, const IP_XFORM_SLOT_u* slots) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  inst->colourModel = static_cast<int32_t>(slots[0].dword);
  const auto orientation = static_cast<int32_t>(slots[1].dword);
  inst->orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
  if (const auto* text = static_cast<const char*>(slots[2].pvoid)) {
    // strncpy fills the rest with zeros, so a shorter text leaves nothing of an earlier one in the
    // header. Longer text is cut to 63 characters.
    std::strncpy(inst->mode, text, 63);
    inst->mode[63] = '\0';
  }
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
  inst->rowBytes = ipRowBytes(inst->traits.iPixelsPerRow, inst->traits.iBitsPerPixel);
  *inTraits = inst->traits;
  *outTraits = inst->traits;
  return IPR_DONE | IPR_WANTS_INPUT;
}

// The output must have room for the header even when rows are short: rows of 20 bytes still ask
// for 112.
IP_RESULT bufferSizes(IP_XFORM_HANDLE h, uint32_t* minIn, uint32_t* minOut) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  *minIn = inst->rowBytes;
  *minOut = std::max(inst->rowBytes, kHeaderSize);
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
  // Comes before the test for null input, so even an empty job gets a header. No input is used up
  // by this call.
  if (!inst.headerWritten) {
    if (outAvail < kHeaderSize) return IPR_FATAL;
    writeHeader(inst, out);
    inst.headerWritten = true;
    *thisPos = 0;
    *written = kHeaderSize;
    inst.outPos = kHeaderSize;
    return IPR_WANTS_INPUT;
  }
  if (in == nullptr) {
    // With -1 announced and 37 rows seen, the header is rewritten with 37; with 37 announced it is
    // already right.
    const bool known = inst.traits.lNumRows > 0 && inst.rowsSeen >= inst.traits.lNumRows;
    if (known || inst.rewritten) return IPR_DONE;
    inst.traits.lNumRows = inst.rowsSeen;
    if (outAvail < kHeaderSize) return IPR_FATAL;
    writeHeader(inst, out);
    // Ends the job at the next null call. Without it, a job of no rows would rewrite its header
    // forever, as a count of 0 is never known.
    inst.rewritten = true;
    *thisPos = 0;  // behind the running position: the start of the output is rewritten
    *written = kHeaderSize;
    return IPR_WANTS_INPUT;
  }
  // One whole row is needed per call; a shorter piece is fatal, not padded.
  if (inAvail < inst.rowBytes || outAvail < inst.rowBytes) return IPR_FATAL;
  std::memcpy(out, in, inst.rowBytes);
  ++inst.rowsSeen;
  *used = *written = inst.rowBytes;
  inst.inPos += static_cast<int32_t>(inst.rowBytes);
  // Output runs 112 bytes ahead of input: after three rows of 20 bytes, inPos is 60 and outPos
  // 172.
  inst.outPos += static_cast<int32_t>(inst.rowBytes);
  *nextPos = inst.inPos;
  return IPR_WANTS_INPUT | IPR_ROW_CONSUMED | IPR_ROW_PRODUCED;
}

// Changes no state, so a new page neither restarts the row count nor brings another header.
IP_RESULT startPage(IP_XFORM_HANDLE h) { return instanceOf(h) ? IPR_DONE : IPR_FATAL; }
IP_RESULT dataInserted(IP_XFORM_HANDLE, uint32_t) { return IPR_FATAL; }

// After a rewrite this returns the counted rows, since convert stores them in the traits.
IP_RESULT finalTraits(IP_XFORM_HANDLE h, IP_IMAGE_TRAITS_s* traits) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  *traits = inst->traits;
  return IPR_DONE;
}

IP_RESULT close(IP_XFORM_HANDLE h) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  inst->magic = 0;
  delete inst;
  return IPR_DONE;
}

}  // namespace icaraw_detail

// The entries are matched by position, so their order must follow the struct; close stands before
// finalTraits.
const IP_XFORM_TBL_s icaRawEncodeTbl = {
    icaraw_detail::open,        icaraw_detail::setInputTraits, icaraw_detail::setSpec,
    icaraw_detail::headerBufferSize, icaraw_detail::parseHeader, icaraw_detail::bufferSizes,
    icaraw_detail::convert,     icaraw_detail::startPage,      icaraw_detail::dataInserted,
    icaraw_detail::close,       icaraw_detail::finalTraits,
};
