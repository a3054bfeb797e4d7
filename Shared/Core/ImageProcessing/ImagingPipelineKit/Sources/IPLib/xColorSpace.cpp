// "color-space": 24-bit pixels between YCbCr, RGB, an 8-bit L*a*b* coding
// and lightness/hue/saturation, through integer tables; narrower rows are
// copied unchanged.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipXforms.h"

namespace color_space_detail {

// Lookup tables indexed by a sample byte. fcube, the yFrom tables and the two gFrom tables hold
// sixteenths, so sums can be rounded once at the end; rFromCr and bFromCb hold whole levels. The
// two difference tables are indexed by difference + 255, and whiten by luma - 210.
struct Tables {
  uint8_t lstar[256], lstarInv[256], cubeInv[256];
  int16_t fcube[256];
  int16_t yFromR[256], yFromG[256], yFromB[256];
  int16_t rFromCr[256], bFromCb[256], gFromCb[256], gFromCr[256];
  uint8_t cbFromDiff[511], crFromDiff[511];
  uint8_t whiten[46];
};

// Halves go upward for negative values too: -2.5 gives -2, where std::round would give -3.
int roundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

Tables buildTables() {
  Tables t{};
  for (int i = 0; i < 256; ++i) {
    const double f = i / 255.0;
    // CIE lightness with its straight segment near black, scaled from 0..100 to 0..255. Input 2
    // lies on that segment and gives 18.
    const double l = f <= 0.008856 ? 903.3 * f : 116.0 * std::cbrt(f) - 16.0;
    t.lstar[i] = static_cast<uint8_t>(std::min(255, roundHalfUp(std::max(0.0, 2.55 * l))));
    if (i < 8) {
      t.lstarInv[i] = static_cast<uint8_t>(std::trunc(i * 0.110705 + 0.5));
    } else {
      // Undoes the scaling to 0..100 and then the cube root formula; entries below 8 use the
      // straight segment instead.
      const double x = (i / 255.0 * 100.0 + 16.0) / 116.0;
      t.lstarInv[i] = static_cast<uint8_t>(std::min(255.0, std::trunc(255.0 * x * x * x + 0.5)));
    }
    const double g = f <= 0.008856 ? 7.7867 * f + 0.137931 : std::cbrt(f);
    // Scaled so that 1.0 is 4080, that is 255 * 16. Entry 0 is 563 rather than 0 because the
    // straight segment has an offset.
    t.fcube[i] = static_cast<int16_t>(std::trunc(g * 255.0 * 16.0 + 0.5));
    t.cubeInv[i] = static_cast<uint8_t>(std::trunc(255.0 * f * f * f));
    t.yFromR[i] = static_cast<int16_t>(std::trunc(i * 0.3031589673913043 * 16));
    t.yFromG[i] = static_cast<int16_t>(std::trunc(i * 0.5905694169960474 * 16));
    t.yFromB[i] = static_cast<int16_t>(std::trunc(i * 0.11417675395256917 * 16));
    t.rFromCr[i] = static_cast<int16_t>(roundHalfUp((i - 128) * 1.39946));
    t.bFromCb[i] = static_cast<int16_t>(roundHalfUp((i - 128) * 1.77243));
    t.gFromCb[i] = static_cast<int16_t>(std::trunc((i - 128) * -0.344228 * 16));
    t.gFromCr[i] = static_cast<int16_t>(std::trunc((i - 128) * -0.717202 * 16));
  }
  for (int d = -255; d <= 255; ++d) {
    // Turns a difference from luma into a chroma byte around 128. Results within 4 of neutral snap
    // to 128: for Cb, a difference of 7 gives 4 and becomes 128, while 8 gives 5 and becomes 133.
    auto entry = [&](double scale) {
      if (d == 255) return uint8_t{255};
      const int v = roundHalfUp(d / scale);
      return v >= -4 && v <= 4 ? uint8_t{128} : static_cast<uint8_t>(std::clamp(v + 128, 0, 255));
    };
    t.cbFromDiff[d + 255] = entry(1.77243);
    t.crFromDiff[d + 255] = entry(1.39946);
  }
  static const uint8_t kWhiten[46] = {210, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 223, 224, 225, 226, 228,
                                      230, 232, 233, 234, 235, 237, 238, 239, 240, 242, 243, 244, 245, 246, 247, 248,
                                      249, 250, 251, 252, 253, 254, 255, 255, 255, 255, 255, 255, 255, 255};
  std::memcpy(t.whiten, kWhiten, sizeof kWhiten);
  return t;
}

// Built once, on first use (thread-safe initialisation), never freed.
const Tables& tables() {
  static const Tables t = buildTables();
  return t;
}

// Matrices in 16.16 fixed point, where 65536 is 1.0. kM1 takes RGB to XYZ and kM2 takes XYZ to
// RGB.
constexpr int32_t kM1[3][3] = {{31828, 23233, 10750}, {14458, 45935, 3486}, {410, 4011, 61625}};
constexpr int32_t kM2[3][3] = {{196558, -106018, -26473}, {-61383, 125598, 1808}, {4514, -15012, 75832}};

// Adding 0x8000 rounds before the shift. The clamp matters beyond range, because callers use the
// results as indexes into 256-entry tables.
void multiply(const int32_t m[3][3], const int32_t in[3], int32_t out[3]) {
  for (int r = 0; r < 3; ++r)
    out[r] = std::clamp((m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2] + 0x8000) >> 16, 0, 255);
}

// setSpec fills conversion and gamma, and parseHeader sets rowBytes from the traits, so both must
// run before convert.
struct Instance {
  uint32_t magic = kIPMagicPlain;
  IP_IMAGE_TRAITS_s traits{};
  uint32_t conversion = 0;
  uint8_t gamma[256] = {};
  uint32_t rowBytes = 0;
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

// Green adds two terms in sixteenths and rounds once. For y = 100, cb = 128, cr = 228 the result
// is 240, 28, 100.
void ycbcrToRgb(const Tables& t, int y, int cb, int cr, int32_t rgb[3]) {
  rgb[0] = std::clamp(y + t.rFromCr[cr], 0, 255);
  rgb[1] = std::clamp(y + ((t.gFromCb[cb] + t.gFromCr[cr] + 8) >> 4), 0, 255);
  rgb[2] = std::clamp(y + t.bFromCb[cb], 0, 255);
}

void rgbToYcbcr(const Tables& t, int r, int g, int b, uint8_t* out) {
  // The clamp is needed: the weights add up to slightly more than 1, and white sums to 257. It
  // also keeps the two indexes below within 0..510.
  const int y = std::clamp((t.yFromR[r] + t.yFromG[g] + t.yFromB[b] + 8) >> 4, 0, 255);
  out[0] = static_cast<uint8_t>(y);
  out[1] = t.cbFromDiff[b - y + 255];
  out[2] = t.crFromDiff[r - y + 255];
}

// Cleans near-white and near-neutral pixels first, then goes through RGB, the gamma table and XYZ
// to the Lab bytes. Neutral color is coded as a = 128 and b = 96.
void ycbcrToLab(const Instance& inst, const uint8_t* p, uint8_t* out) {
  const Tables& t = tables();
  int y = p[0], cb = p[1], cr = p[2];
  // Lifts bright luma towards white; from 248 up it becomes 255.
  int yw = y < 210 ? y : t.whiten[y - 210];
  const int dcb = std::abs(cb - 128), dcr = std::abs(cr - 128);
  if (yw == 255) {
    if (dcb < 5 && dcr < 5) cb = cr = 128;
  } else {
    const bool neutral = dcb < 3 && dcr < 3;
    // Chroma within 2 of neutral is made neutral. The tests below still use the distances of the
    // original chroma, so this assignment does not affect them.
    if (neutral) cb = cr = 128;
    if (yw >= 241 && dcb < 4 && dcr < 4) {
      yw = 255;
      cb = cr = 128;
    } else if (yw >= 231 && yw <= 240 && neutral) {
      // Neutral light grays are pushed up in steps. Luma 226 is first lifted to 230 by the table
      // and then becomes 240 in the next branch.
      yw = 250;
    } else if (yw >= 221 && yw <= 230 && neutral) {
      yw = 240;
    } else if (yw < 61) {
      // Dark pixels get their original chroma back, which undoes the neutral snap above.
      cb = p[1];
      cr = p[2];
    }
  }
  int32_t rgb[3], xyz[3];
  ycbcrToRgb(t, yw, cb, cr, rgb);
  for (int32_t& c : rgb) c = inst.gamma[c];
  multiply(kM1, rgb, xyz);
  int l = t.lstar[xyz[1]];
  int32_t fx = t.fcube[xyz[0]];
  const int32_t fy = t.fcube[xyz[1]], fz = t.fcube[xyz[2]];
  // 1544 is the offset 96 in sixteenths plus 8 for rounding.
  int b = (fy - fz + 1544) >> 4;
  if (b > 255) b = 255;
  // A b below zero cannot be stored, so the excess is moved into lightness and a. At b = -40, l
  // rises by 20 and fx falls by 240 before b is set to 0. This must come before a is computed from
  // fx.
  if (b < 0) {
    l = std::clamp(l - ((fy - fz + 1544) >> 5), 0, 255);
    fx += 6 * b;
    b = 0;
  }
  // Scales fx - fy by 3 - 1/16; 2056 is the offset 128 in sixteenths plus 8 for rounding.
  const int a = std::clamp((3 * fx - 3 * fy + 2056 - ((fx - fy) >> 4)) >> 4, 0, 255);
  out[0] = static_cast<uint8_t>(l);
  out[1] = static_cast<uint8_t>(a);
  out[2] = static_cast<uint8_t>(b);
}

// Reverse path: lightness gives linear Y, the a and b bytes shift its cube root to give X and Z,
// and the matrix, gamma and YCbCr steps follow.
void labToYcbcr(const Instance& inst, const uint8_t* p, uint8_t* out) {
  const Tables& t = tables();
  const int ylin = t.lstarInv[p[0]];
  const int fy = (t.fcube[ylin] + 8) >> 4;
  // 22282 / 65536 is about 0.34, the inverse of the factor used for a. The constant combines the
  // offset 128 with half a unit for rounding, so a = 128 adds 0 and a = 228 adds 34.
  const int xi = std::clamp(fy + ((p[1] * 22282 - 2819328) >> 16), 0, 255);
  const int zi = std::clamp(fy + 96 - p[2], 0, 255);
  const int32_t xyz[3] = {t.cubeInv[xi], ylin, t.cubeInv[zi]};
  int32_t rgb[3];
  multiply(kM2, xyz, rgb);
  for (int32_t& c : rgb) c = inst.gamma[c];
  rgbToYcbcr(t, rgb[0], rgb[1], rgb[2], out);
}

// Output order is lightness, hue, saturation.
void rgbToHls(const uint8_t* p, uint8_t* out) {
  const int r = p[0], g = p[1], b = p[2];
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  out[0] = static_cast<uint8_t>((mx + mn) >> 1);
  // Near-grays have no useful hue. Leaving here also keeps both divisors below nonzero.
  if (mx - mn <= 1) {
    out[1] = out[2] = 0;
    return;
  }
  const int s = mx + mn < 256 ? mx + mn : 510 - (mx + mn);
  out[2] = static_cast<uint8_t>(std::clamp((((mx - mn) * 510 / s) + 1) >> 1, 0, 255));
  int d = 0, k = 0;
  // The hue circle is 4096 units before the final shift. Green starts a third of the way round and
  // blue two thirds, each k including 8 for rounding. Red may go negative and wraps through the
  // mask: (255, 0, 255) gives -43, stored as 213. On ties red wins over green, and green over
  // blue.
  if (mx == r) {
    d = g - b;
    k = 8;
  } else if (mx == g) {
    d = b - r;
    k = 1373;
  } else {
    d = r - g;
    k = 2738;
  }
  const int hue = (((d * 2048) / (3 * (mx - mn))) + k) >> 4;
  out[1] = static_cast<uint8_t>(hue & 0xFF);
}

// Works in 1/64 levels: m2 is the highest component, m1r the lowest with rounding added, and t is
// close to a * s / 255.
void hlsToRgb(const uint8_t* p, uint8_t* out) {
  const int l = p[0], h = p[1], s = p[2];
  const int a = l * 64 + 16;
  const int sa = s * 64 * a;
  const int t = (sa + (sa >> 8)) >> 14;
  const int m2 = l < 128 ? a + t : s * 64 + a - t;
  const int m1r = 2 * a - m2 + 32;
  const int lo = std::clamp(m1r >> 6, 0, 255), hi = std::clamp((m2 + 32) >> 6, 0, 255);
  // h * 6 splits into a sector in the high bits and a position within it in the low byte. In odd
  // sectors the middle component falls instead of rising, so the position is reversed: h = 85 is
  // sector 1 at 254, which becomes 2.
  int f = (h * 6) & 0xFF;
  if ((h * 3) & 0x80) f = 256 - f;
  const int mid = std::clamp((m1r + (((2 * m2 - 2 * a) * f) >> 8)) >> 6, 0, 255);
  int rgb[3];
  switch ((h * 6) >> 8) {
    case 0: rgb[0] = hi, rgb[1] = mid, rgb[2] = lo; break;
    case 1: rgb[0] = mid, rgb[1] = hi, rgb[2] = lo; break;
    case 2: rgb[0] = lo, rgb[1] = hi, rgb[2] = mid; break;
    case 3: rgb[0] = lo, rgb[1] = mid, rgb[2] = hi; break;
    case 4: rgb[0] = mid, rgb[1] = lo, rgb[2] = hi; break;
    default: rgb[0] = hi, rgb[1] = lo, rgb[2] = mid; break;
  }
  for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(rgb[c]);
}

// Touches the tables so that they are built here and not during the first row.
IP_RESULT open(IP_XFORM_HANDLE* out) {
  (void)tables();
  auto* inst = new (std::nothrow) Instance();
  if (inst == nullptr) return IPR_FATAL;
  *out = inst;
  return IPR_DONE;
}

IP_RESULT setInputTraits(IP_XFORM_HANDLE h, const IP_IMAGE_TRAITS_s* t) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr || t->iPixelsPerRow <= 0 || t->iBitsPerPixel > 24 || t->iBitsPerPixel <= 0) return IPR_FATAL;
  inst->traits = *t;
  return IPR_DONE;
}

// The conversion code is only stored; convert refuses unknown ones.
IP_RESULT setSpec(IP_XFORM_HANDLE h, const IP_XFORM_SLOT_u* slots) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  inst->conversion = slots[0].dword;
  // Slot 1 is gamma in 16.16 fixed point, with 0 meaning 2.2; 131072 is 2.0. Conversion 0 raises
  // samples to that gamma, conversion 1 to its inverse, and the others get an identity table.
  const double g = slots[1].dword == 0 ? 2.2 : slots[1].dword / 65536.0;
  const double e = inst->conversion == 1 ? g : inst->conversion == 0 ? 1.0 / g : 1.0;
  for (int i = 0; i < 256; ++i)
    inst->gamma[i] = std::abs(e - 1.0) < 0.0001
                         ? static_cast<uint8_t>(i)
                         : static_cast<uint8_t>(std::clamp(roundHalfUp(255.0 * std::pow(i / 255.0, 1.0 / e)), 0, 255));
  return IPR_DONE;
}

IP_RESULT headerBufferSize(IP_XFORM_HANDLE h, uint32_t* out) {
  if (instanceOf(h) == nullptr) return IPR_FATAL;
  *out = 0;
  return IPR_DONE;
}

// The output traits equal the input traits, since no conversion changes the pixel size.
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

IP_RESULT bufferSizes(IP_XFORM_HANDLE h, uint32_t* minIn, uint32_t* minOut) {
  Instance* inst = instanceOf(h);
  if (inst == nullptr) return IPR_FATAL;
  *minIn = *minOut = inst->rowBytes;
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
  if (in == nullptr) return IPR_DONE;
  if (inAvail < inst.rowBytes || outAvail < inst.rowBytes) return IPR_FATAL;
  const uint32_t c = inst.conversion;
  // After this check the default case of the switch below can only be 100, which swaps the first
  // and third bytes. Narrower rows are tested too, although they are merely copied.
  if (c > 5 && c != 100) return IPR_FATAL;
  if (inst.traits.iBitsPerPixel < 24) {
    std::memcpy(out, in, inst.rowBytes);
  } else {
    const Tables& t = tables();
    // A partial pixel at the end of the row is copied as it is.
    const uint32_t whole = inst.rowBytes / 3 * 3;
    for (uint32_t i = 0; i < whole; i += 3) {
      const uint8_t* p = in + i;
      uint8_t* o = out + i;
      switch (c) {
        case 0: ycbcrToLab(inst, p, o); break;
        case 1: labToYcbcr(inst, p, o); break;
        case 2: {
          int32_t rgb[3];
          ycbcrToRgb(t, p[0], p[1], p[2], rgb);
          for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(rgb[k]);
          break;
        }
        case 3: rgbToYcbcr(t, p[0], p[1], p[2], o); break;
        case 4: hlsToRgb(p, o); break;
        case 5: rgbToHls(p, o); break;
        default: {
          const uint8_t r = p[0], g = p[1], b = p[2];
          o[0] = b;
          o[1] = g;
          o[2] = r;
        }
      }
    }
    // At most two bytes remain here, and none when the row size is a multiple of 3.
    std::memcpy(out + whole, in + whole, inst.rowBytes - whole);
  }
  *used = *written = inst.rowBytes;
  inst.inPos += static_cast<int32_t>(inst.rowBytes);
  inst.outPos += static_cast<int32_t>(inst.rowBytes);
  *nextPos = inst.inPos;
  return IPR_WANTS_INPUT | IPR_ROW_CONSUMED | IPR_ROW_PRODUCED;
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

}  // namespace color_space_detail

// Entries are positional and must keep the member order of IP_XFORM_TBL_s.
const IP_XFORM_TBL_s colorSpaceTbl = {
    color_space_detail::open,        color_space_detail::setInputTraits, color_space_detail::setSpec,
    color_space_detail::headerBufferSize, color_space_detail::parseHeader, color_space_detail::bufferSizes,
    color_space_detail::convert,     color_space_detail::startPage,      color_space_detail::dataInserted,
    color_space_detail::close,       color_space_detail::finalTraits,
};
