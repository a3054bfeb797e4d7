// An operation of the pipeline kit: one transform type and its parameters,
// kept by name and encoded into the transform's eight parameter slots.
// The type decides the operation's class (its name in descriptions) and
// which keys it takes: "faxEncoding" (fax), "conversion" (colour space),
// "threshold" (gray to bilevel), "outputBitsPerPixel" (bilevel to gray),
// "quality", "shouldAddDNL", "destination" (JPEG encode), the four
// paddings (pad), "destinationBitsPerPixel" (bpp), "compressionLevel"
// (LZW), "orientation" and "colorSyncMode" (ICA raw), "orientation" (JPEG
// fix), "cropRect" (crop), the three rotation points, "scaleSize" and
// "useInterpolation" (rotate), and "fillerValue" and
// "fillerColorComponents" (all). Rectangles, points and sizes are kept as
// dictionaries {"X", "Y", "Width", "Height"}.
// Not thread-safe: built and used on the thread that runs the pipeline.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipTypes.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/ColorSpace.h"

struct XIPLKRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct XIPLKPoint {
  double x = 0;
  double y = 0;
};

struct XIPLKSize {
  double width = 0;
  double height = 0;
};

class XIPLKOperationInfo {
public:
  virtual ~XIPLKOperationInfo() = default;
  // The slots may point into the object (profile bytes, mode text).
  XIPLKOperationInfo(const XIPLKOperationInfo&) = delete;
  XIPLKOperationInfo& operator=(const XIPLKOperationInfo&) = delete;

  // Operation names by transform type ("unknown" / -1 when not in the map).
  [[nodiscard]] static std::string nameForType(int32_t type);
  [[nodiscard]] static int32_t typeForName(const std::string& name);

  // Null for an unknown name.
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> operationInfoWithName(const std::string& name);
  // Each key of `parameters` (a dictionary) goes through setValueForKey;
  // keys the operation does not take are ignored. Null for an unknown name.
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> operationInfoWithName(const std::string& name,
                                                                                 const platform::Value& parameters);
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> JPGDecodeOperationInfo();
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> JPGEncodeOperationInfo();
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> JPGWithDNLEncodeOperationInfo();
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> JPGFixOperationInfo();
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> RLEEncodeOperationInfo();
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> RLEDecodeOperationInfo();
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> LZWEncodeOperationInfo();
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> passThroughOperationInfo();
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> cropInfoWithRect(const XIPLKRect& rect);
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> faxEncodeOperationInfo();
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> faxDecodeOperationInfo();
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> gray2BIOperationInfo();
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> BI2GrayOperationInfo();
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> convertColorSpaceInfo(uint32_t conversion);
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> padInfo();
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> ICARAWEncodeInfoWithColorSpace(
      std::shared_ptr<const platform::ColorSpace> colorSpace, const std::optional<std::string>& colorSyncMode);
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> convertBitsPerPixelsInfo(uint32_t bitsPerPixel);
  // Corners of the rectangle turned by `angle` degrees, filler 255.
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> rotationInfoWithRect(const XIPLKRect& rect, double angle);

  [[nodiscard]] int32_t type() const { return m_spec.eXform; }
  [[nodiscard]] std::string name() const { return nameForType(type()); }
  [[nodiscard]] virtual bool generatesRawOutput() const;
  [[nodiscard]] const IP_XFORM_SPEC_s& xFormSpec() const { return m_spec; }

  void setIntValue(int64_t value, const std::string& key) { m_parameters[key] = value; }
  // 0 when absent.
  [[nodiscard]] int64_t intValueForKey(const std::string& key) const;
  [[nodiscard]] const platform::Value::Dictionary& parameters() const { return m_parameters; }

  // The setter of that key, with the value converted to its type; false
  // (and nothing changed) for a key this operation does not take or a
  // value of the wrong kind.
  bool setValueForKey(const platform::Value& value, const std::string& key);
  // The kept parameter; null for a key not set.
  [[nodiscard]] platform::Value valueForKey(const std::string& key) const;

  // The class of the operation's type: "XIPLKPadOperationInfo",
  // "XIPCropOperationInfo", … ("XIPLKOperationInfo" for the operations
  // without parameters).
  [[nodiscard]] std::string className() const;
  // "[%d %d %d %d %d %d %d %d]" of the slots' 32-bit views.
  [[nodiscard]] std::string xFormSpecStringRepresentation() const;
  // "<class: address> - name operation: parameters, xFormInfo: slots"; the
  // JPEG fixer's reads "<class: decimal address - …" and shows its profile
  // as "<icc profile data, length: N>".
  [[nodiscard]] std::string description() const;

  // Setters of the keyed parameters; each also fills its slot.
  void setQuality(uint32_t quality);
  void setShouldAddDNL(bool add);
  void setDestination(uint32_t destination);
  void setCompressionLevel(int32_t level);
  void setCropRect(const XIPLKRect& rect);
  void setFaxEncoding(uint32_t encoding);
  void setThreshold(uint32_t threshold);
  void setOutputBitsPerPixel(uint32_t bitsPerPixel);
  void setConversion(uint32_t conversion);
  void setDestinationBitsPerPixel(uint32_t bitsPerPixel);
  void setPadding(int32_t left, int32_t right, int32_t top, int32_t bottom);
  // Each point is packed into its slot with its coordinates truncated.
  void setRotationUpperLeftPoint(const XIPLKPoint& point);
  void setRotationUpperRightPoint(const XIPLKPoint& point);
  void setRotationLowerLeftPoint(const XIPLKPoint& point);
  void setRotationPoints(double ulx, double uly, double urx, double ury, double llx, double lly);
  void setScaleSize(double width, double height);
  void setUseInterpolation(bool use);

  // Read back from the parameters (zero when absent).
  [[nodiscard]] XIPLKRect cropRect() const;
  [[nodiscard]] XIPLKPoint rotationUpperLeftPoint() const;
  [[nodiscard]] XIPLKPoint rotationUpperRightPoint() const;
  [[nodiscard]] XIPLKPoint rotationLowerLeftPoint() const;
  [[nodiscard]] XIPLKSize scaleSize() const;
  // The value last set; true when none was.
  [[nodiscard]] bool useInterpolation() const;
  // "jpg-fix": slot 0 = 1 and slot 1 = the orientation; "icaraw-encode":
  // slot 1 = the orientation; others only record it.
  void setOrientation(int32_t orientation);
  // "jpg-fix": the space's ICC profile is kept under "icc-profile-data",
  // slot 2 gets its length and slot 3 a pointer to the kept bytes; a space
  // without profile changes only the space; null drops both and zeroes the
  // slots. "icaraw-encode": slot 0 gets the colour-space model number (0 for
  // one component, 1 for three, -1 otherwise); null puts -1 and changes
  // nothing else. Others only record the space.
  void setColorSpace(std::shared_ptr<const platform::ColorSpace> colorSpace);
  [[nodiscard]] const std::shared_ptr<const platform::ColorSpace>& colorSpace() const { return m_colorSpace; }
  // Empty when no profile is kept.
  [[nodiscard]] const platform::Data& iccProfileData() const { return m_iccProfile; }
  // "icaraw-encode": slot 2 points at the first 63 bytes of the text, kept
  // in the object; nullopt changes nothing.
  void setColorSyncMode(const std::optional<std::string>& mode);
  [[nodiscard]] const std::optional<std::string>& colorSyncMode() const { return m_colorSyncMode; }
  // The filler's value slot and components-flag slot: 4 and 6 for pad, 5
  // and 6 for rotate, -1 for the others (which only record the values).
  [[nodiscard]] int padValueIndex() const;
  [[nodiscard]] int padValueAsComponentsIndex() const;
  void setFillerValue(uint32_t value);
  void setFillerValueComponents(const std::vector<uint32_t>& components);
  [[nodiscard]] platform::Value fillerValue() const { return valueForKey("fillerValue"); }
  [[nodiscard]] platform::Value fillerValueComponents() const { return valueForKey("fillerColorComponents"); }

protected:
  explicit XIPLKOperationInfo(int32_t type);

private:
  IP_XFORM_SPEC_s m_spec{};
  [[nodiscard]] XIPLKPoint pointForKey(const char* key) const;
  void setRotationPoint(int slot, const char* key, const XIPLKPoint& point);
  // Whether this operation's class takes the key.
  [[nodiscard]] bool takesKey(const std::string& key) const;

  platform::Value::Dictionary m_parameters;
  std::shared_ptr<const platform::ColorSpace> m_colorSpace;
  platform::Data m_iccProfile;
  std::optional<std::string> m_colorSyncMode;
  char m_colorSyncModeText[64] = {};
};
