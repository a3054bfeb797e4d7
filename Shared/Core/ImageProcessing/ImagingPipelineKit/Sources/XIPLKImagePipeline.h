// The object face of the pipeline kit: a provider's bytes through a chain of
// operations into a consumer. Runs entirely on the calling thread; one
// pipeline is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/XIPLKDataIO.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/XIPLKOperationInfo.h"
#include "platform/foundation/Error.h"

inline constexpr const char* kXIPLKImagePipelineErrorDomain = "image.pipeline.domain";

enum XIPLKImagePipelineError : int64_t {
  XIPLKImagePipelineErrorProcessing = 1,       // a transform failed while processing
  XIPLKImagePipelineErrorHeaderDetection = 2,  // a transform failed while the header was detected
  XIPLKImagePipelineErrorRead = 3,             // the provider failed; its error is underlying
  XIPLKImagePipelineErrorWrite = 4,            // the consumer failed to take or rewrite output
  XIPLKImagePipelineErrorOpen = 32,            // the job could not be opened
};

class XIPLKImageTraits {
public:
  XIPLKImageTraits() { m_traits.iNumPages = 1; }
  explicit XIPLKImageTraits(const IP_IMAGE_TRAITS_s& traits) : m_traits(traits) {}
  [[nodiscard]] static XIPLKImageTraits traitsWithWidth(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                                        uint32_t componentsPerPixel);
  [[nodiscard]] static XIPLKImageTraits RGB24BitTraitsWithSize(double width, double height);
  // 1 bit per pixel, 1 component; the size truncated to whole pixels.
  [[nodiscard]] static XIPLKImageTraits singleBitTraitsWithSize(double width, double height);

  [[nodiscard]] uint32_t width() const { return static_cast<uint32_t>(m_traits.iPixelsPerRow); }
  [[nodiscard]] uint32_t height() const { return static_cast<uint32_t>(m_traits.lNumRows); }
  [[nodiscard]] uint32_t bitsPerPixel() const { return static_cast<uint32_t>(m_traits.iBitsPerPixel); }
  [[nodiscard]] uint32_t componentsPerPixel() const { return static_cast<uint32_t>(m_traits.iComponentsPerPixel); }
  [[nodiscard]] const IP_IMAGE_TRAITS_s& IPTraits() const { return m_traits; }
  // Horizontal and vertical resolution: the record's 16.16 values / 65536;
  // setting multiplies by 65536 and truncates.
  [[nodiscard]] XIPLKSize DPI() const;
  void setDPI(const XIPLKSize& dpi);
  // "traits: { width: %d, height: %d, bitsPerPixel: %d, componentsPerPixel:
  // %d, DPI: %@}" with the resolution as a size dictionary.
  [[nodiscard]] std::string description() const;

private:
  IP_IMAGE_TRAITS_s m_traits{};
};

class IIPLKProcessingObserver {
public:
  virtual ~IIPLKProcessingObserver() = default;
  virtual void imagePipelineDidGenerateOutput(const uint8_t* bytes, size_t length, uint32_t numberOfRows) = 0;
};

class XIPLKImagePipeline {
public:
  // Null without a provider. Without traits they are detected by a dry run.
  [[nodiscard]] static std::unique_ptr<XIPLKImagePipeline> pipelineForDataProvider(
      std::shared_ptr<IIPLKDataProvider> provider, std::optional<XIPLKImageTraits> traits,
      std::vector<std::shared_ptr<XIPLKOperationInfo>> operations);
  // Over the bytes in memory.
  [[nodiscard]] static std::unique_ptr<XIPLKImagePipeline> pipelineForData(
      platform::Data data, std::optional<XIPLKImageTraits> traits,
      std::vector<std::shared_ptr<XIPLKOperationInfo>> operations);
  ~XIPLKImagePipeline();
  XIPLKImagePipeline(const XIPLKImagePipeline&) = delete;
  XIPLKImagePipeline& operator=(const XIPLKImagePipeline&) = delete;

  // Opens, processes into the consumer (null: only runs) and closes.
  [[nodiscard]] std::optional<platform::Error> runWithConsumer(IIPLKDataConsumer* consumer);
  [[nodiscard]] std::optional<platform::Error> openPipeline(bool* opened);
  [[nodiscard]] std::optional<platform::Error> processWithConsumer(IIPLKDataConsumer* consumer, bool* ok);
  void close();
  [[nodiscard]] bool isOpened() const { return m_job != nullptr; }

  [[nodiscard]] const std::optional<XIPLKImageTraits>& inputTraits() const { return m_inputTraits; }
  [[nodiscard]] const std::optional<XIPLKImageTraits>& outputTraits() const { return m_outputTraits; }
  [[nodiscard]] uint32_t outputBytesPerRow() const;
  [[nodiscard]] bool generatesRawOutput() const;
  [[nodiscard]] uint32_t dataChunkLength() const;
  [[nodiscard]] bool headerWasRewritten() const { return m_headerWasRewritten; }
  [[nodiscard]] const std::vector<std::shared_ptr<XIPLKOperationInfo>>& operations() const { return m_operations; }
  // The operations whose name matches `pattern` ('*' any run of
  // characters, '?' one character, case ignored).
  [[nodiscard]] std::vector<std::shared_ptr<XIPLKOperationInfo>> operationsWithName(const std::string& pattern) const;
  void setObserver(IIPLKProcessingObserver* observer) { m_observer = observer; }  // not owned

private:
  XIPLKImagePipeline(std::shared_ptr<IIPLKDataProvider> provider, std::optional<XIPLKImageTraits> traits,
                     std::vector<std::shared_ptr<XIPLKOperationInfo>> operations);
  [[nodiscard]] bool openJob();
  [[nodiscard]] std::optional<platform::Error> detectHeader(bool* ok);
  void refreshOutputTraits();

  std::shared_ptr<IIPLKDataProvider> m_provider;
  std::vector<std::shared_ptr<XIPLKOperationInfo>> m_operations;
  std::vector<IP_XFORM_SPEC_s> m_specs;
  IP_JOB_HANDLE m_job = nullptr;
  std::optional<XIPLKImageTraits> m_givenTraits;
  std::optional<XIPLKImageTraits> m_inputTraits;
  std::optional<XIPLKImageTraits> m_outputTraits;
  bool m_headerWasRewritten = false;
  platform::Data m_buffer;
  uint32_t m_fill = 0;
  platform::Data m_leftover;
  int32_t m_numberOfGeneratedRows = 0;
  IIPLKProcessingObserver* m_observer = nullptr;
};
