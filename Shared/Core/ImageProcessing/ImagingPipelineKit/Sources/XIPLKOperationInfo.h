// An operation of the pipeline kit: one transform type and its parameters,
// kept by name and encoded into the transform's eight parameter slots.
// Not thread-safe: built and used on the thread that runs the pipeline.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipTypes.h"

struct XIPLKRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

class XIPLKOperationInfo {
public:
  virtual ~XIPLKOperationInfo() = default;

  // Operation names by transform type ("unknown" / -1 when not in the map).
  [[nodiscard]] static std::string nameForType(int32_t type);
  [[nodiscard]] static int32_t typeForName(const std::string& name);

  // Null for an unknown name.
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> operationInfoWithName(const std::string& name);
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
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> convertBitsPerPixelsInfo(uint32_t bitsPerPixel);
  // Corners of the rectangle turned by `angle` degrees, filler 255.
  [[nodiscard]] static std::shared_ptr<XIPLKOperationInfo> rotationInfoWithRect(const XIPLKRect& rect, double angle);

  [[nodiscard]] int32_t type() const { return m_spec.eXform; }
  [[nodiscard]] std::string name() const { return nameForType(type()); }
  [[nodiscard]] virtual bool generatesRawOutput() const;
  [[nodiscard]] const IP_XFORM_SPEC_s& xFormSpec() const { return m_spec; }

  void setIntValue(int64_t value, const std::string& key) { m_parameters[key] = value; }
  [[nodiscard]] int64_t intValueForKey(const std::string& key) const;
  [[nodiscard]] const std::map<std::string, int64_t>& parameters() const { return m_parameters; }

  // "[%d %d %d %d %d %d %d %d]" of the slots' 32-bit views.
  [[nodiscard]] std::string xFormSpecStringRepresentation() const;

  // Setters of the keyed parameters; each also fills its slot.
  void setQuality(uint32_t quality);
  void setShouldAddDNL(bool add);
  void setCompressionLevel(int32_t level);
  void setCropRect(const XIPLKRect& rect);
  void setFaxEncoding(uint32_t encoding);
  void setThreshold(uint32_t threshold);
  void setOutputBitsPerPixel(uint32_t bitsPerPixel);
  void setConversion(uint32_t conversion);
  void setDestinationBitsPerPixel(uint32_t bitsPerPixel);
  void setPadding(int32_t left, int32_t right, int32_t top, int32_t bottom);
  void setRotationPoints(double ulx, double uly, double urx, double ury, double llx, double lly);
  void setScaleSize(double width, double height);
  void setUseInterpolation(bool use);
  // The filler's value slot and components-flag slot: 4 and 6 for pad, 5
  // and 6 for rotate, -1 for the others (which only record the values).
  [[nodiscard]] int padValueIndex() const;
  [[nodiscard]] int padValueAsComponentsIndex() const;
  void setFillerValue(uint32_t value);
  void setFillerValueComponents(const std::vector<uint32_t>& components);

protected:
  explicit XIPLKOperationInfo(int32_t type);

private:
  IP_XFORM_SPEC_s m_spec{};
  std::map<std::string, int64_t> m_parameters;
};
