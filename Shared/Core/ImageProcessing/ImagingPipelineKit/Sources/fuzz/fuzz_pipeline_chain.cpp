// Any bytes through whole chains of transforms, as the image pipeline builds
// them: the first bytes pick the chain, the transforms' parameters and the
// traits of raw input, the rest is the stream. Output is pulled through a
// caller's buffer whose size the input picks, so every hand-over between
// transforms and to the caller is driven.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"

namespace pipeline_chain_fuzz {

// Input traits: none (the stream describes itself), from the header, or
// bilevel rows of the header's width (fax data).
enum class Traits { None, Header, Bilevel };

struct Chain {
  Traits traits;
  int count;
  int32_t types[4];
};

// The crop path of the capture screens first, then the other families.
constexpr Chain kChains[] = {
    {Traits::None, 3, {X_JPG_DECODE, X_CROP, X_JPG_ENCODE}},
    {Traits::None, 4, {X_JPG_DECODE, X_ROTATE, X_PAD, X_JPG_ENCODE}},
    {Traits::Bilevel, 4, {X_FAX_DECODE, X_BI_2_GRAY, X_GRAY_2_BI, X_FAX_ENCODE}},
    {Traits::None, 3, {X_JPG_DECODE, X_COLOR_SPACE, X_CNV_BPP}},
    {Traits::None, 3, {X_JPG_FIX, X_JPG_DECODE, X_RLE_ENCODE}},
    {Traits::Header, 4, {X_PAD, X_CROP, X_RLE_ENCODE, X_RLE_DECODE}},
    {Traits::Header, 2, {X_ROTATE, X_LZW_ENCODE}},
    {Traits::Header, 3, {X_COLOR_SPACE, X_CNV_BPP, X_JPG_ENCODE}},
};
constexpr std::size_t kChainCount = sizeof kChains / sizeof kChains[0];

// Header: chunk seed, chain, output buffer seed, width (2), depth, rows (2),
// then 8 parameter bytes.
constexpr std::size_t kHeader = 16;

// Parameters kept small: the transforms' own limits are under test, not
// the machine's memory.
void fillSlots(IP_XFORM_SPEC_s& spec, const uint8_t* p) {
  IP_XFORM_SLOT_u* s = spec.aXformInfo;
  auto small = [&](int i) { return static_cast<uint32_t>(p[i & 7] % 64); };
  auto point = [&](int i) { return (small(i) << 16) | small(i + 1); };
  switch (spec.eXform) {
    case X_CROP:
      for (int i = 0; i < 4; ++i) s[i].dword = small(i);
      s[4].dword = p[4] & 1;
      break;
    case X_ROTATE:
      for (int i = 0; i < 3; ++i) s[i].dword = point(2 * i);
      s[3].dword = (p[6] & 1) != 0 ? point(6) : 0;
      s[4].dword = p[7] & 1;
      s[5].dword = p[3];
      s[6].dword = (p[5] >> 1) & 1;
      break;
    case X_PAD:
      for (int i = 0; i < 4; ++i) s[i].dword = small(i + 1) % 16;
      s[4].dword = p[0];
      s[5].dword = small(5);
      s[6].dword = p[6] & 1;
      break;
    case X_BI_2_GRAY:
      s[0].dword = (p[1] & 1) != 0 ? 24 : 8;
      s[1].rgb[0] = s[1].rgb[1] = s[1].rgb[2] = 255;
      break;
    case X_GRAY_2_BI: s[0].dword = p[2]; break;
    case X_COLOR_SPACE:
      s[0].dword = p[3] % 8;
      s[1].dword = (p[4] & 1) != 0 ? 0 : 65536u + p[5] * 512u;
      break;
    case X_CNV_BPP: {
      static constexpr uint32_t depths[] = {1, 8, 16, 24, 32, 48};
      s[0].dword = depths[p[6] % 6];
      break;
    }
    case X_JPG_ENCODE:
      s[0].dword = 1 + p[7] % 100;
      s[4].dword = p[0] & 1;
      break;
    case X_FAX_ENCODE:
    case X_FAX_DECODE: s[0].dword = p[1] % 3; break;
    case X_LZW_ENCODE: s[0].dword = static_cast<uint32_t>(static_cast<int32_t>(p[2] % 11) - 1); break;
    case X_JPG_FIX:
      s[0].dword = p[3] & 1;
      s[1].dword = p[4] % 9;
      break;
    default: break;
  }
}

void run(const uint8_t* data, size_t size) {
  if (size < kHeader) return;
  const Chain& chain = kChains[data[1] % kChainCount];
  IP_XFORM_SPEC_s specs[4] = {};
  for (int i = 0; i < chain.count; ++i) {
    specs[i].eXform = chain.types[i];
    fillSlots(specs[i], data + 8);
  }
  IP_JOB_HANDLE job = nullptr;
  if (ip_open(chain.count, specs, 0, &job) != IPR_DONE) std::abort();
  if (chain.traits != Traits::None) {
    static constexpr int32_t depths[] = {1, 8, 24};
    const int32_t bits = chain.traits == Traits::Bilevel ? 1 : depths[data[5] % 3];
    IP_IMAGE_TRAITS_s traits{};
    traits.iPixelsPerRow = 1 + ((data[3] << 8 | data[4]) % 256);
    traits.iBitsPerPixel = bits;
    traits.iComponentsPerPixel = bits == 24 ? 3 : 1;
    traits.lHorizDPI = 300 << 16;
    traits.lVertDPI = 300 << 16;
    const int32_t rows = (data[6] << 8 | data[7]) % 257;
    traits.lNumRows = rows == 0 || chain.traits == Traits::Bilevel ? -1 : rows;
    traits.iNumPages = 1;
    traits.iPageNum = 1;
    (void)ip_set_default_input_traits(job, &traits);
  }

  const uint8_t* stream = data + kHeader;
  const size_t length = size - kHeader;
  const uint32_t chunk = 1u + data[0] * 37u;
  std::vector<uint8_t> out(64u + data[2] * 16u);
  size_t pos = 0;
  for (int calls = 0; calls < 20000; ++calls) {
    const size_t left = pos < length ? length - pos : 0;
    const uint32_t avail = static_cast<uint32_t>(left < chunk ? left : chunk);
    uint32_t used = 0, produced = 0;
    int32_t next = 0, at = 0;
    const IP_RESULT r = ip_convert(job, avail, avail > 0 ? stream + pos : nullptr, &used, &next,
                                   static_cast<uint32_t>(out.size()), out.data(), &produced, &at);
    if (used > avail || produced > out.size()) std::abort();
    if (r & (IPR_FATAL | IPR_DONE)) break;
    if (next < 0) break;
    pos = static_cast<size_t>(next);
  }
  (void)ip_close(job);
}

}  // namespace pipeline_chain_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  pipeline_chain_fuzz::run(bytes, size);
  return 0;
}
