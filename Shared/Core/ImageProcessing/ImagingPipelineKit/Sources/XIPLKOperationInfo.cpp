#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/XIPLKOperationInfo.h"

#include <cmath>
#include <cstdio>

namespace operation_info_detail {

const char* const kNames[kIPXformTypeCount] = {
    "fax-encode", "fax-decode", "icaraw-encode", "jpg-encode", "jpg-decode", "jpg-fix",
    "gray-2-bi",  "bi-2-gray",  "color-space",   "crop",       "rotate",     "pad",
    "bpp",        "pass-throught", "lzw-encode", "rle-encode", "rle-decode",
};

// A rectangle extent as a slot value: negative values give 0.
uint32_t unsignedOf(double v) { return v <= 0 ? 0u : static_cast<uint32_t>(v); }

class Operation : public XIPLKOperationInfo {
public:
  explicit Operation(int32_t type) : XIPLKOperationInfo(type) {}
};

class CropOperation : public XIPLKOperationInfo {
public:
  CropOperation() : XIPLKOperationInfo(X_CROP) {}
  [[nodiscard]] bool generatesRawOutput() const override { return true; }
};

}  // namespace operation_info_detail

using namespace operation_info_detail;

XIPLKOperationInfo::XIPLKOperationInfo(int32_t type) { m_spec.eXform = type; }

std::string XIPLKOperationInfo::nameForType(int32_t type) {
  return type >= 0 && type < kIPXformTypeCount ? kNames[type] : "unknown";
}

int32_t XIPLKOperationInfo::typeForName(const std::string& name) {
  for (int32_t t = 0; t < kIPXformTypeCount; ++t)
    if (name == kNames[t]) return t;
  return -1;
}

std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::operationInfoWithName(const std::string& name) {
  const int32_t type = typeForName(name);
  if (type < 0) return nullptr;
  if (type == X_CROP) return std::make_shared<CropOperation>();
  return std::make_shared<Operation>(type);
}

std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::JPGDecodeOperationInfo() {
  return std::make_shared<Operation>(X_JPG_DECODE);
}

std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::JPGEncodeOperationInfo() {
  auto op = std::make_shared<Operation>(X_JPG_ENCODE);
  op->setQuality(1);
  return op;
}

std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::JPGWithDNLEncodeOperationInfo() {
  auto op = JPGEncodeOperationInfo();
  op->setShouldAddDNL(true);
  return op;
}

std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::JPGFixOperationInfo() {
  return std::make_shared<Operation>(X_JPG_FIX);
}
std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::RLEEncodeOperationInfo() {
  return std::make_shared<Operation>(X_RLE_ENCODE);
}
std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::RLEDecodeOperationInfo() {
  return std::make_shared<Operation>(X_RLE_DECODE);
}
std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::passThroughOperationInfo() {
  return std::make_shared<Operation>(X_PASS_THROUGHT);
}

std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::LZWEncodeOperationInfo() {
  auto op = std::make_shared<Operation>(X_LZW_ENCODE);
  op->setCompressionLevel(-1);
  return op;
}

std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::cropInfoWithRect(const XIPLKRect& rect) {
  auto op = std::make_shared<CropOperation>();
  op->setCropRect(rect);
  return op;
}

bool XIPLKOperationInfo::generatesRawOutput() const { return type() == X_JPG_DECODE; }

int64_t XIPLKOperationInfo::intValueForKey(const std::string& key) const {
  auto it = m_parameters.find(key);
  return it == m_parameters.end() ? 0 : it->second;
}

std::string XIPLKOperationInfo::xFormSpecStringRepresentation() const {
  char text[160];
  const IP_XFORM_SLOT_u* s = m_spec.aXformInfo;
  std::snprintf(text, sizeof text, "[%d %d %d %d %d %d %d %d]", static_cast<int32_t>(s[0].dword),
                static_cast<int32_t>(s[1].dword), static_cast<int32_t>(s[2].dword), static_cast<int32_t>(s[3].dword),
                static_cast<int32_t>(s[4].dword), static_cast<int32_t>(s[5].dword), static_cast<int32_t>(s[6].dword),
                static_cast<int32_t>(s[7].dword));
  return text;
}

void XIPLKOperationInfo::setQuality(uint32_t quality) {
  setIntValue(quality, "quality");
  m_spec.aXformInfo[0].dword = quality;
}

void XIPLKOperationInfo::setShouldAddDNL(bool add) {
  setIntValue(add ? 1 : 0, "shouldAddDNL");
  m_spec.aXformInfo[4].dword = add ? 1 : 0;
}

void XIPLKOperationInfo::setCompressionLevel(int32_t level) {
  if (level < -1 || level > 9) level = -1;
  setIntValue(level, "compressionLevel");
  m_spec.aXformInfo[0].dword = static_cast<uint32_t>(level);
}

void XIPLKOperationInfo::setCropRect(const XIPLKRect& rect) {
  // Standardised extents: a negative width or height turns the rectangle round.
  XIPLKRect r = rect;
  if (r.width < 0) {
    r.x += r.width;
    r.width = -r.width;
  }
  if (r.height < 0) {
    r.y += r.height;
    r.height = -r.height;
  }
  setIntValue(static_cast<int64_t>(r.x), "cropRect.x");
  setIntValue(static_cast<int64_t>(r.y), "cropRect.y");
  setIntValue(static_cast<int64_t>(r.width), "cropRect.width");
  setIntValue(static_cast<int64_t>(r.height), "cropRect.height");
  m_spec.aXformInfo[0].dword = unsignedOf(r.x);
  m_spec.aXformInfo[1].dword = unsignedOf(r.width);
  m_spec.aXformInfo[2].dword = unsignedOf(r.y);
  m_spec.aXformInfo[3].dword = unsignedOf(r.height);
  m_spec.aXformInfo[4].dword = 1;
}
