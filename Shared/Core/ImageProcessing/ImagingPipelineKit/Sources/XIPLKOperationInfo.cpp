/*
 * Builds pipeline operations and translates their named parameters into the numeric slots of a
 * transform specification. A factory picks the type and the class, then calls setters, which
 * record the value in the parameter dictionary and write its encoded form to a slot. The getters
 * read the dictionary, not the slots, so they give back what was recorded even where the slot
 * holds a truncated or packed form. What a slot means depends on the type, and several setters
 * write their slot without checking it, so a setter should be called only on an operation of its
 * own kind. Some slots point at memory inside the operation, which therefore has to outlive any
 * use of its specification.
 */
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/XIPLKOperationInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <utility>

namespace operation_info_detail {

// The index is the transform type, so the order must follow the type constants. A new type needs
// an entry at its own index: an entry left out would be a null pointer, from which nameForType
// would try to build a string.
const char* const kNames[kIPXformTypeCount] = {
    "fax-encode", "fax-decode", "icaraw-encode", "jpg-encode", "jpg-decode", "jpg-fix",
    "gray-2-bi",  "bi-2-gray",  "color-space",   "crop",       "rotate",     "pad",
    "bpp",        "pass-throught", "lzw-encode", "rle-encode", "rle-decode",
};

// A rectangle extent as a slot value: negative values give 0.
uint32_t unsignedOf(double v) { return v <= 0 ? 0u : static_cast<uint32_t>(v); }

// Gives the protected base constructor a public way in, which make_shared needs.
class Operation : public XIPLKOperationInfo {
public:
  explicit Operation(int32_t type) : XIPLKOperationInfo(type) {}
};

// Crop, rotate and colour-space operations always hand out raw rows.
class RawOperation : public XIPLKOperationInfo {
public:
  explicit RawOperation(int32_t type) : XIPLKOperationInfo(type) {}
  [[nodiscard]] bool generatesRawOutput() const override { return true; }
};

// Used when an operation is made by name. It must list the same types for which the factories
// build a RawOperation, or the two ways of making an operation would disagree on
// generatesRawOutput.
bool isRawType(int32_t type) { return type == X_CROP || type == X_ROTATE || type == X_COLOR_SPACE; }

// Truncated to integers, packed as x << 16 | y (low 16 bits of y).
uint32_t packPoint(double x, double y) {
  // Going through a signed integer keeps negative coordinates defined, since converting a negative
  // double straight to unsigned is not. The mask stops a negative y from overwriting x: (-1, 2)
  // gives 0xFFFF0002. Only 16 bits of each coordinate survive.
  const auto xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
  return (static_cast<uint32_t>(xi) << 16) | (static_cast<uint32_t>(yi) & 0xFFFF);
}

// The classes of the types, as descriptions name them.
const char* const kClassNames[kIPXformTypeCount] = {
    "XIPLKFaxOperationInfo",        "XIPLKFaxOperationInfo",        "XIPLKICARAWEncodeOperationInfo",
    "XIPLKJPEGEncodeOperationInfo", "XIPLKOperationInfo",           "XIPLKJPEGFixOperationInfo",
    "XIPLKGray2BIOperationInfo",    "XIPLKBI2GrayOperationInfo",    "XIPLKColorSpaceConversionOperationInfo",
    "XIPCropOperationInfo",         "XIPRotateOperationInfo",       "XIPLKPadOperationInfo",
    "XIPLKConvertBPPOperationInfo", "XIPLKOperationInfo",           "XIPLKLZWEncodeOperationInfo",
    "XIPLKOperationInfo",           "XIPLKOperationInfo",
};

// Dictionary representations of points, sizes and rectangles.
platform::Value pointValue(const XIPLKPoint& p) {
  // The key names must match those read back by pointForKey and cropRect.
  return platform::Value::dictionary({{"X", p.x}, {"Y", p.y}});
}

// Gives 0 for a value that is not a dictionary as well as for a missing key, which is why the
// getters return zeros for a parameter that was never set.
double member(const platform::Value& dictionary, const char* key) {
  const auto* d = dictionary.asDictionary();
  if (!d) return 0;
  const auto found = d->find(key);
  return found == d->end() ? 0 : found->second.realValue();
}

}  // namespace operation_info_detail

using namespace operation_info_detail;

// The slots are already zeroed by the member initialiser, so a factory that calls no setter hands
// out a specification with only the type filled in.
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
  // The class must be chosen at creation, because generatesRawOutput is virtual and the type does
  // not change afterwards. No defaults are applied here: "jpg-encode" made by name has quality
  // slot 0, while JPGEncodeOperationInfo sets it to 1.
  if (isRawType(type)) return std::make_shared<RawOperation>(type);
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
  // Starts from the plain encoder, so slot 0 keeps its quality and only slot 4 is added.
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
  // Needed because a zeroed slot would read as level 0, which is a valid level of its own.
  op->setCompressionLevel(-1);
  return op;
}

std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::cropInfoWithRect(const XIPLKRect& rect) {
  auto op = std::make_shared<RawOperation>(X_CROP);
  op->setCropRect(rect);
  return op;
}

std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::faxEncodeOperationInfo() {
  auto op = std::make_shared<Operation>(X_FAX_ENCODE);
  // Also records the encoding in the dictionary, so that intValueForKey agrees with the slot.
  op->setFaxEncoding(2);
  return op;
}

std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::faxDecodeOperationInfo() {
  auto op = std::make_shared<Operation>(X_FAX_DECODE);
  op->setFaxEncoding(2);
  return op;
}

std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::gray2BIOperationInfo() {
  auto op = std::make_shared<Operation>(X_GRAY_2_BI);
  op->setThreshold(127);
  return op;
}

std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::BI2GrayOperationInfo() {
  auto op = std::make_shared<Operation>(X_BI_2_GRAY);
  op->setOutputBitsPerPixel(8);
  return op;
}

std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::convertColorSpaceInfo(uint32_t conversion) {
  auto op = std::make_shared<RawOperation>(X_COLOR_SPACE);
  op->setConversion(conversion);
  return op;
}

std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::padInfo() { return std::make_shared<Operation>(X_PAD); }

std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::convertBitsPerPixelsInfo(uint32_t bitsPerPixel) {
  auto op = std::make_shared<Operation>(X_CNV_BPP);
  op->setDestinationBitsPerPixel(bitsPerPixel);
  return op;
}

// Turns the four corners by the angle, takes the upright box around them, and turns three corners
// of that box back into source coordinates. For {10, 20, 100, 50} at 90 degrees the box runs from
// (-70, 10) to (-20, 110), and the points come back as upper left (10, 70), upper right (10, 20)
// and lower left (110, 70).
std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::rotationInfoWithRect(const XIPLKRect& rect, double angle) {
  auto op = std::make_shared<RawOperation>(X_ROTATE);
  op->setFillerValue(255);
  // The bounding box of the turned rectangle, its corners turned back.
  const double a = angle * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
  // Start values beyond any real coordinate, so the first corner replaces all four.
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const auto& [px, py] : {std::pair{rect.x, rect.y}, std::pair{rect.x + rect.width, rect.y},
                               std::pair{rect.x, rect.y + rect.height},
                               std::pair{rect.x + rect.width, rect.y + rect.height}}) {
    const double tx = c * px - s * py, ty = s * px + c * py;
    minX = std::min(minX, tx);
    minY = std::min(minY, ty);
    maxX = std::max(maxX, tx);
    maxY = std::max(maxY, ty);
  }
  // Rounded to the nearest integer, halves away from zero.
  auto back = [&](double x, double y) {
    // This is the inverse of the turn above. Rounding matters because packPoint truncates: the
    // cosine of 90 degrees is not exactly 0 in floating point, and a result just under 20 would
    // otherwise be packed as 19.
    return std::pair{static_cast<double>(std::lround(c * x + s * y)), static_cast<double>(std::lround(-s * x + c * y))};
  };
  // Three corners are enough, since the fourth follows from them.
  const auto ul = back(minX, minY), ur = back(maxX, minY), ll = back(minX, maxY);
  op->setRotationPoints(ul.first, ul.second, ur.first, ur.second, ll.first, ll.second);
  return op;
}

std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::ICARAWEncodeInfoWithColorSpace(
    std::shared_ptr<const platform::ColorSpace> colorSpace, const std::optional<std::string>& colorSyncMode) {
  auto op = std::make_shared<Operation>(X_ICARAW_ENCODE);
  // Fills slot 0, and the mode below fills slot 2. A mode of nullopt leaves slot 2 zeroed.
  op->setColorSpace(std::move(colorSpace));
  op->setColorSyncMode(colorSyncMode);
  return op;
}

void XIPLKOperationInfo::setOrientation(int32_t orientation) {
  setIntValue(orientation, "orientation");
  // Slot 1 is written only for these two types because others use it differently; in a crop it
  // holds the width and in a pad the right padding.
  if (type() == X_JPG_FIX) {
    m_spec.aXformInfo[0].dword = 1;
    m_spec.aXformInfo[1].dword = static_cast<uint32_t>(orientation);
  } else if (type() == X_ICARAW_ENCODE) {
    m_spec.aXformInfo[1].dword = static_cast<uint32_t>(orientation);
  }
}

void XIPLKOperationInfo::setColorSpace(std::shared_ptr<const platform::ColorSpace> colorSpace) {
  if (type() == X_ICARAW_ENCODE) {
    if (!colorSpace) {
      m_spec.aXformInfo[0].dword = static_cast<uint32_t>(-1);
      // Leaves before the store at the end, so colorSpace() goes on returning the space set
      // earlier.
      return;
    }
    const int components = colorSpace->numberOfComponents();
    // A four-component space, for example, gives -1, held in the slot as 0xFFFFFFFF.
    m_spec.aXformInfo[0].dword = static_cast<uint32_t>(components == 1 ? 0 : components == 3 ? 1 : -1);
  } else if (type() == X_JPG_FIX) {
    if (!colorSpace) {
      // The bytes and the pointer to them are dropped together, so that slot 3 never points at a
      // released profile.
      m_iccProfile.clear();
      m_spec.aXformInfo[2].dword = 0;
      m_spec.aXformInfo[3].pvoid = nullptr;
    } else if (platform::Data profile = colorSpace->iccProfile(); !profile.empty()) {
      // The profile is moved into the member before its address is taken, because the local copy
      // ends with this block. A space with an empty profile does not get here, so an earlier
      // profile and its slots stay in place.
      m_iccProfile = std::move(profile);
      m_spec.aXformInfo[2].dword = static_cast<uint32_t>(m_iccProfile.size());
      m_spec.aXformInfo[3].pvoid = m_iccProfile.data();
    }
  }
  m_colorSpace = std::move(colorSpace);
}

void XIPLKOperationInfo::setColorSyncMode(const std::optional<std::string>& mode) {
  if (!mode) return;
  m_colorSyncMode = mode;
  m_parameters["colorSyncMode"] = *mode;
  // One byte is held back for the terminator. A mode of 70 characters is cut to 63 in the buffer,
  // while the dictionary and colorSyncMode() keep all of it.
  const std::size_t length = std::min<std::size_t>(mode->size(), sizeof m_colorSyncModeText - 1);
  std::memcpy(m_colorSyncModeText, mode->data(), length);
  m_colorSyncModeText[length] = '\0';
  // The pointer leads into this object, so it is valid only while the operation lives. Later calls
  // reuse the same buffer and change the text behind a pointer already handed out.
  if (type() == X_ICARAW_ENCODE) m_spec.aXformInfo[2].pvoid = m_colorSyncModeText;
}

void XIPLKOperationInfo::setFaxEncoding(uint32_t encoding) {
  setIntValue(encoding, "faxEncoding");
  // Written whatever the type is; on a crop this would overwrite x, and the two lines below the
  // width and y.
  m_spec.aXformInfo[0].dword = encoding;
  m_spec.aXformInfo[1].dword = 0;
  m_spec.aXformInfo[2].dword = 0;
}

void XIPLKOperationInfo::setThreshold(uint32_t threshold) {
  setIntValue(threshold, "threshold");
  m_spec.aXformInfo[0].dword = threshold;
}

void XIPLKOperationInfo::setOutputBitsPerPixel(uint32_t bitsPerPixel) {
  // Only 24 is kept and anything else becomes 8, so 16 is both recorded and encoded as 8.
  const uint32_t bpp = bitsPerPixel == 24 ? 24 : 8;
  setIntValue(bpp, "outputBitsPerPixel");
  m_spec.aXformInfo[0].dword = bpp;
  // The whole value is cleared first because the loop sets only three bytes, and the remaining
  // bits would otherwise keep what was there before.
  m_spec.aXformInfo[1].dword = 0;
  m_spec.aXformInfo[2].dword = 0;
  for (int i = 0; i < 3; ++i) {
    m_spec.aXformInfo[1].rgb[i] = 255;
    m_spec.aXformInfo[2].rgb[i] = 0;
  }
}

void XIPLKOperationInfo::setConversion(uint32_t conversion) {
  setIntValue(conversion, "conversion");
  m_spec.aXformInfo[0].dword = conversion;
}

void XIPLKOperationInfo::setDestinationBitsPerPixel(uint32_t bitsPerPixel) {
  setIntValue(bitsPerPixel, "destinationBitsPerPixel");
  m_spec.aXformInfo[0].dword = bitsPerPixel;
}

void XIPLKOperationInfo::setPadding(int32_t left, int32_t right, int32_t top, int32_t bottom) {
  const int32_t values[4] = {left, right, top, bottom};
  // The order of the keys is the order of the slots: left 0, right 1, top 2, bottom 3. The two
  // arrays must stay in step.
  const char* keys[4] = {"leftPadding", "rightPadding", "topPadding", "bottomPadding"};
  for (int i = 0; i < 4; ++i) {
    setIntValue(values[i], keys[i]);
    m_spec.aXformInfo[i].dword = static_cast<uint32_t>(values[i]);
  }
}

void XIPLKOperationInfo::setRotationPoint(int slot, const char* key, const XIPLKPoint& point) {
  // The slot gets whole numbers while the dictionary keeps the point as given, so (10.7, 20.2) is
  // encoded as 10 and 20 but read back with its fractions.
  m_spec.aXformInfo[slot].dword = packPoint(point.x, point.y);
  m_parameters[key] = pointValue(point);
}

void XIPLKOperationInfo::setRotationUpperLeftPoint(const XIPLKPoint& point) {
  setRotationPoint(0, "rotationUpperLeftPoint", point);
}
void XIPLKOperationInfo::setRotationUpperRightPoint(const XIPLKPoint& point) {
  setRotationPoint(1, "rotationUpperRightPoint", point);
}
void XIPLKOperationInfo::setRotationLowerLeftPoint(const XIPLKPoint& point) {
  setRotationPoint(2, "rotationLowerLeftPoint", point);
}

void XIPLKOperationInfo::setRotationPoints(double ulx, double uly, double urx, double ury, double llx, double lly) {
  setRotationUpperLeftPoint({ulx, uly});
  setRotationUpperRightPoint({urx, ury});
  setRotationLowerLeftPoint({llx, lly});
}

void XIPLKOperationInfo::setScaleSize(double width, double height) {
  // Packed like a point, with the width in the high half and fractions cut off.
  m_spec.aXformInfo[3].dword = packPoint(width, height);
  m_parameters["scaleSize"] = platform::Value::dictionary({{"Width", width}, {"Height", height}});
}

void XIPLKOperationInfo::setUseInterpolation(bool use) {
  m_parameters["useInterpolation"] = use;
  // The slot is inverted: 0 means interpolation is on. An untouched zero slot thus agrees with
  // useInterpolation(), which answers true when nothing was set.
  m_spec.aXformInfo[4].dword = use ? 0 : 1;
}

XIPLKPoint XIPLKOperationInfo::pointForKey(const char* key) const {
  const platform::Value value = valueForKey(key);
  return {member(value, "X"), member(value, "Y")};
}

XIPLKPoint XIPLKOperationInfo::rotationUpperLeftPoint() const { return pointForKey("rotationUpperLeftPoint"); }
XIPLKPoint XIPLKOperationInfo::rotationUpperRightPoint() const { return pointForKey("rotationUpperRightPoint"); }
XIPLKPoint XIPLKOperationInfo::rotationLowerLeftPoint() const { return pointForKey("rotationLowerLeftPoint"); }

XIPLKSize XIPLKOperationInfo::scaleSize() const {
  const platform::Value value = valueForKey("scaleSize");
  return {member(value, "Width"), member(value, "Height")};
}

XIPLKRect XIPLKOperationInfo::cropRect() const {
  const platform::Value value = valueForKey("cropRect");
  return {member(value, "X"), member(value, "Y"), member(value, "Width"), member(value, "Height")};
}

bool XIPLKOperationInfo::useInterpolation() const {
  const platform::Value value = valueForKey("useInterpolation");
  return value.isNull() ? true : value.boolValue();
}

// Pad uses slots 0 to 3 for its paddings, and rotate uses 0 to 4 for its points, scale and
// interpolation, so the filler comes directly after them.
int XIPLKOperationInfo::padValueIndex() const { return type() == X_PAD ? 4 : type() == X_ROTATE ? 5 : -1; }
int XIPLKOperationInfo::padValueAsComponentsIndex() const { return type() == X_PAD || type() == X_ROTATE ? 6 : -1; }

void XIPLKOperationInfo::setFillerValue(uint32_t value) {
  setIntValue(value, "fillerValue");
  // Without this return the index of -1 would reach in front of the slot array.
  if (padValueIndex() < 0) return;
  m_spec.aXformInfo[padValueIndex()].dword = value;
  // Marks the filler as a single value, undoing an earlier call with components. The older
  // components stay in the dictionary, so the flag, not the presence of a key, tells which form
  // the slots hold.
  m_spec.aXformInfo[padValueAsComponentsIndex()].dword = 0;
}

void XIPLKOperationInfo::setFillerValueComponents(const std::vector<uint32_t>& components) {
  if (components.size() == 1) {
    setFillerValue(components[0]);
    return;
  }
  // An empty list, two components or more than three change nothing, neither the dictionary nor
  // the slots.
  if (components.size() != 3) return;
  m_parameters["fillerColorComponents"] = platform::Value::array({components[0], components[1], components[2]});
  if (padValueIndex() < 0) return;
  m_spec.aXformInfo[padValueIndex()].dword = 0;
  // Only the low 8 bits reach the slot: 300 would be encoded as 44, while the dictionary keeps
  // 300.
  for (int i = 0; i < 3; ++i) m_spec.aXformInfo[padValueIndex()].rgb[i] = static_cast<uint8_t>(components[i]);
  m_spec.aXformInfo[padValueAsComponentsIndex()].dword = 1;
}

// Covers the one raw type built as a plain Operation; the other raw types answer through their
// override.
bool XIPLKOperationInfo::generatesRawOutput() const { return type() == X_JPG_DECODE; }

int64_t XIPLKOperationInfo::intValueForKey(const std::string& key) const {
  auto it = m_parameters.find(key);
  // An absent key and a stored 0 look the same here; valueForKey tells them apart, as it returns a
  // null value for an absent key.
  return it == m_parameters.end() ? 0 : it->second.integerValue();
}

platform::Value XIPLKOperationInfo::valueForKey(const std::string& key) const {
  auto it = m_parameters.find(key);
  return it == m_parameters.end() ? platform::Value() : it->second;
}

std::string XIPLKOperationInfo::className() const {
  return type() >= 0 && type() < kIPXformTypeCount ? kClassNames[type()] : "XIPLKOperationInfo";
}

std::string XIPLKOperationInfo::xFormSpecStringRepresentation() const {
  // Eight numbers of at most 11 characters, with spaces, brackets and terminator, need 98 bytes,
  // so the text always fits.
  char text[160];
  const IP_XFORM_SLOT_u* s = m_spec.aXformInfo;
  // Printed as signed, so a slot set to -1 shows as -1 and not as 4294967295. A slot holding a
  // pointer shows only its 32-bit view.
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

void XIPLKOperationInfo::setDestination(uint32_t destination) {
  setIntValue(destination, "destination");
  m_spec.aXformInfo[5].dword = destination;
}

void XIPLKOperationInfo::setShouldAddDNL(bool add) {
  setIntValue(add ? 1 : 0, "shouldAddDNL");
  m_spec.aXformInfo[4].dword = add ? 1 : 0;
}

void XIPLKOperationInfo::setCompressionLevel(int32_t level) {
  // Runs before the value is recorded, so the dictionary and the slot both hold -1 for a level
  // such as 10.
  if (level < -1 || level > 9) level = -1;
  setIntValue(level, "compressionLevel");
  m_spec.aXformInfo[0].dword = static_cast<uint32_t>(level);
}

void XIPLKOperationInfo::setCropRect(const XIPLKRect& rect) {
  // Standardised extents: a negative width or height turns the rectangle round.
  XIPLKRect r = rect;
  // An x of 50 with a width of -20 becomes x 30 and width 20, the same area measured from its left
  // edge.
  if (r.width < 0) {
    r.x += r.width;
    r.width = -r.width;
  }
  if (r.height < 0) {
    r.y += r.height;
    r.height = -r.height;
  }
  // Keeps the rectangle as it was passed, so cropRect() can return a negative width although the
  // slots hold the turned one.
  m_parameters["cropRect"] =
      platform::Value::dictionary({{"X", rect.x}, {"Y", rect.y}, {"Width", rect.width}, {"Height", rect.height}});
  // Each position is followed by its extent, so the width comes before y. Fractions are cut off:
  // {10.7, 20.2, 100.9, 50.5} gives 10, 100, 20, 50.
  m_spec.aXformInfo[0].dword = unsignedOf(r.x);
  m_spec.aXformInfo[1].dword = unsignedOf(r.width);
  m_spec.aXformInfo[2].dword = unsignedOf(r.y);
  m_spec.aXformInfo[3].dword = unsignedOf(r.height);
  m_spec.aXformInfo[4].dword = 1;
}
