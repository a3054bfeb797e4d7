// Test helpers for the pipeline kit: drive a job over bytes in memory the
// way the image pipeline does, and run the reference command-line tools.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"

namespace iptest {

using Bytes = std::vector<uint8_t>;

struct JobRun {
  IP_RESULT lastAnswer = 0;
  bool fatal = false;
  bool done = false;
  Bytes output;  // rewrites at earlier positions are applied in place
  IP_IMAGE_TRAITS_s inTraits{};
  IP_IMAGE_TRAITS_s outTraits{};
  int32_t rowsProduced = 0;
};

struct JobOptions {
  std::optional<IP_IMAGE_TRAITS_s> traits;
  uint32_t inputChunk = 8192;
  uint32_t outputChunk = 8192;
};

// Runs specs over `input`: input in chunks, seeks followed, output gathered.
[[nodiscard]] JobRun runJob(const std::vector<IP_XFORM_SPEC_s>& specs, const Bytes& input,
                            const JobOptions& options = {});

[[nodiscard]] IP_XFORM_SPEC_s specOfType(int32_t type);

// Runs a shell command; answers its exit status.
[[nodiscard]] int runCommand(const std::string& command);
[[nodiscard]] Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);

struct Raster {
  int width = 0;
  int height = 0;
  int components = 0;  // 1 gray, 3 RGB
  Bytes pixels;
};
// Binary PGM (P5) or PPM (P6) with maxval 255.
[[nodiscard]] std::optional<Raster> readPNM(const std::string& path);
void writePNM(const std::string& path, const Raster& raster);

// A minimal little-endian TIFF: one strip of 8-bit gray (or 1-bit) rows.
struct TiffImage {
  int width = 0;
  int height = 0;
  int bitsPerSample = 8;
  int compression = 1;
  int photometric = 1;  // 1: 0 is black; 0: 0 is white
  uint32_t t4Options = 0;
  uint32_t t6Options = 0;
  bool hasT4Options = false;
  bool hasT6Options = false;
  Bytes strip;  // all strips, in order
};
void writeTiff(const std::string& path, const TiffImage& image);
[[nodiscard]] std::optional<TiffImage> readTiff(const std::string& path);

// A scratch folder removed with its contents.
class ScratchDir {
public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  [[nodiscard]] std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
  std::string m_path;
};

}  // namespace iptest
