// The operations' key-value setters and their description texts.

#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/XIPLKOperationInfo.h"

namespace operation_info_coding_detail {

// Turns string keys with loosely typed values into calls of an operation's typed setters, and
// renders an operation as text. A factory call makes the operation by name and hands each
// dictionary entry to setValueForKey. That asks takesKey whether the operation's type accepts the
// key, checks the shape of the value and only then calls the setter. The free helpers compare keys
// and read numbers out of dictionaries. The description is built from the stored parameters, the
// colour space, the ICC profile and the transform slots.
bool isOneOf(std::string_view key, std::initializer_list<std::string_view> keys) {
  for (std::string_view k : keys)
    if (k == key) return true;
  return false;
}

// A missing key reads as 0, which can't be told from a stored 0, so callers check the dictionary
// with numbersDictionary first.
double member(const platform::Value::Dictionary& d, const char* key) {
  const auto found = d.find(key);
  return found == d.end() ? 0 : found->second.realValue();
}

// A dictionary holding numbers under every one of `keys`.
const platform::Value::Dictionary* numbersDictionary(const platform::Value& value,
                                                     std::initializer_list<const char*> keys) {
  const auto* d = value.asDictionary();
  if (!d) return nullptr;
  for (const char* key : keys) {
    const auto found = d->find(key);
    // One missing or non-numeric entry rejects the whole dictionary, so no setter gets a
    // half-filled rectangle. Extra keys are ignored.
    if (found == d->end() || !found->second.isNumber()) return nullptr;
  }
  return d;
}

}  // namespace operation_info_coding_detail

// setValueForKey relies on this list: its last branch treats whatever key is left over as a
// padding. A key added here needs its own branch there too.
bool XIPLKOperationInfo::takesKey(const std::string& key) const {
  using operation_info_coding_detail::isOneOf;
  // Filler keys are accepted whatever the type, even by operations with no slots for them, such as
  // crop.
  if (isOneOf(key, {"fillerValue", "fillerColorComponents"})) return true;
  switch (type()) {
    case X_FAX_ENCODE:
    case X_FAX_DECODE: return key == "faxEncoding";
    case X_COLOR_SPACE: return key == "conversion";
    case X_GRAY_2_BI: return key == "threshold";
    case X_BI_2_GRAY: return key == "outputBitsPerPixel";
    case X_JPG_ENCODE: return isOneOf(key, {"quality", "shouldAddDNL", "destination"});
    case X_PAD: return isOneOf(key, {"leftPadding", "rightPadding", "topPadding", "bottomPadding"});
    case X_CNV_BPP: return key == "destinationBitsPerPixel";
    case X_LZW_ENCODE: return key == "compressionLevel";
    case X_ICARAW_ENCODE: return isOneOf(key, {"orientation", "colorSyncMode"});
    case X_JPG_FIX: return key == "orientation";
    case X_CROP: return key == "cropRect";
    case X_ROTATE:
      return isOneOf(key, {"rotationUpperLeftPoint", "rotationUpperRightPoint", "rotationLowerLeftPoint", "scaleSize",
                           "useInterpolation"});
    default: return false;
  }
}

// False means that the key or the kind of value was refused before a setter ran, so the operation
// is unchanged. True means only that the setter was called, which may still adjust the number: a
// compressionLevel of 10 ends up as -1 in the slot.
bool XIPLKOperationInfo::setValueForKey(const platform::Value& value, const std::string& key) {
  using operation_info_coding_detail::member;
  using operation_info_coding_detail::numbersDictionary;
  if (!takesKey(key)) return false;
  if (key == "colorSyncMode") {
    if (!value.isString()) return false;
    setColorSyncMode(*value.asString());
    return true;
  }
  if (key == "fillerColorComponents") {
    const auto* items = value.asArray();
    if (!items) return false;
    // Components are collected before the setter is called, so a non-number halfway through leaves
    // the old filler in place.
    std::vector<uint32_t> components;
    for (const auto& item : *items) {
      if (!item.isNumber()) return false;
      components.push_back(static_cast<uint32_t>(item.integerValue()));
    }
    setFillerValueComponents(components);
    return true;
  }
  if (key == "cropRect") {
    const auto* d = numbersDictionary(value, {"X", "Y", "Width", "Height"});
    if (!d) return false;
    setCropRect({member(*d, "X"), member(*d, "Y"), member(*d, "Width"), member(*d, "Height")});
    return true;
  }
  if (key == "scaleSize") {
    const auto* d = numbersDictionary(value, {"Width", "Height"});
    if (!d) return false;
    setScaleSize(member(*d, "Width"), member(*d, "Height"));
    return true;
  }
  if (key == "rotationUpperLeftPoint" || key == "rotationUpperRightPoint" || key == "rotationLowerLeftPoint") {
    const auto* d = numbersDictionary(value, {"X", "Y"});
    if (!d) return false;
    // One conversion serves all three corners; the key then picks the setter. Fractions are passed
    // on whole.
    const XIPLKPoint point{member(*d, "X"), member(*d, "Y")};
    if (key == "rotationUpperLeftPoint")
      setRotationUpperLeftPoint(point);
    else if (key == "rotationUpperRightPoint")
      setRotationUpperRightPoint(point);
    else
      setRotationLowerLeftPoint(point);
    return true;
  }

  // The rest take one number.
  if (!value.isNumber()) return false;
  // Both casts start from the same integer: -1 becomes 4294967295 in u and stays -1 in i. The
  // settings that go through i are compressionLevel and orientation.
  const int64_t number = value.integerValue();
  const auto u = static_cast<uint32_t>(number);
  const auto i = static_cast<int32_t>(number);
  if (key == "faxEncoding") setFaxEncoding(u);
  else if (key == "conversion") setConversion(u);
  else if (key == "threshold") setThreshold(u);
  else if (key == "outputBitsPerPixel") setOutputBitsPerPixel(u);
  else if (key == "quality") setQuality(u);
  else if (key == "shouldAddDNL") setShouldAddDNL(value.boolValue());
  else if (key == "destination") setDestination(u);
  else if (key == "destinationBitsPerPixel") setDestinationBitsPerPixel(u);
  else if (key == "compressionLevel") setCompressionLevel(i);
  else if (key == "orientation") setOrientation(i);
  else if (key == "useInterpolation") setUseInterpolation(value.boolValue());
  else if (key == "fillerValue") setFillerValue(u);
  else {
    // One of the four paddings: each keeps the other three.
    const int64_t left = key == "leftPadding" ? number : intValueForKey("leftPadding");
    const int64_t right = key == "rightPadding" ? number : intValueForKey("rightPadding");
    const int64_t top = key == "topPadding" ? number : intValueForKey("topPadding");
    const int64_t bottom = key == "bottomPadding" ? number : intValueForKey("bottomPadding");
    // setPadding takes all four sides at once, so the untouched ones are read back first. With
    // left at 3 and the others at 0, topPadding = 5 calls setPadding(3, 0, 5, 0), and the order in
    // which the sides arrive doesn't matter.
    setPadding(static_cast<int32_t>(left), static_cast<int32_t>(right), static_cast<int32_t>(top),
               static_cast<int32_t>(bottom));
  }
  return true;
}

// Gives null only when the name yields no operation. Parameters that aren't a dictionary are
// ignored, and a refused entry is skipped while the others still apply, so callers don't learn
// which keys were dropped.
std::shared_ptr<XIPLKOperationInfo> XIPLKOperationInfo::operationInfoWithName(const std::string& name,
                                                                              const platform::Value& parameters) {
  auto operation = operationInfoWithName(name);
  if (!operation) return nullptr;
  if (const auto* d = parameters.asDictionary())
    for (const auto& [key, value] : *d) (void)operation->setValueForKey(value, key);
  return operation;
}

std::string XIPLKOperationInfo::description() const {
  // Works on a copy, because the colour space name and the profile text added below are for
  // display and must not become stored parameters.
  platform::Value::Dictionary shown = m_parameters;
  if (m_colorSpace) shown["colorSpace"] = m_colorSpace->name();
  const bool fixer = type() == X_JPG_FIX;
  if (fixer && !m_iccProfile.empty())
    shown["icc-profile-data"] = "<icc profile data, length: " + std::to_string(m_iccProfile.size()) + ">";
  const std::string operation =
      name() + " operation: " + platform::Value(shown).description() + ", xFormInfo: " + xFormSpecStringRepresentation();
  // Only the class name and address go through this buffer, and snprintf cuts them to fit. The
  // operation text has no fixed length and is appended as a string.
  char head[128];
  // jpg-fix prints its address in decimal with no bracket after it, the others as a pointer
  // followed by a bracket. The tests match both forms exactly.
  if (fixer)
    std::snprintf(head, sizeof head, "<%s: %ld - ", className().c_str(),
                  static_cast<long>(reinterpret_cast<std::uintptr_t>(this)));
  else
    std::snprintf(head, sizeof head, "<%s: %p> - ", className().c_str(), static_cast<const void*>(this));
  return head + operation;
}
