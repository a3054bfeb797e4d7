/*
 * Helpers for the transform tests. The central one pumps a whole input through a job in chunks and
 * collects the output, final traits and row count. Around it are readers and writers for raw
 * files, PNM images and small little-endian TIFF files, a shell command runner, and a scratch
 * directory that removes itself. The image readers answer nullopt for a file they don't accept.
 */
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/testing/ipTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace iptest {

// Value initialisation leaves the table pointer and taps null and the slots zero, so a caller
// fills in only the slots its transform needs.
IP_XFORM_SPEC_s specOfType(int32_t type) {
  IP_XFORM_SPEC_s spec{};
  spec.eXform = type;
  return spec;
}

// The result tells three endings apart: done, fatal, or neither when the call limit runs out. A
// refused open or refused traits also count as fatal, with no output.
JobRun runJob(const std::vector<IP_XFORM_SPEC_s>& specs, const Bytes& input, const JobOptions& options) {
  JobRun run;
  IP_JOB_HANDLE job = nullptr;
  if (ip_open(static_cast<int>(specs.size()), specs.data(), 0, &job) != IPR_DONE) {
    run.fatal = true;
    return run;
  }
  if (options.traits && ip_set_default_input_traits(job, &*options.traits) != IPR_DONE) {
    run.fatal = true;
    ip_close(job);
    return run;
  }
  (void)ip_set_result_mask(job, IPR_DONE | IPR_NEW_PAGE | IPR_NEW_INPUT_PAGE | IPR_FATAL | IPR_INPUT_ERROR);
  Bytes out(options.outputChunk);
  size_t readPos = 0;  // next byte of input to offer
  // Bounded so that a transform that never finishes fails the test instead of hanging it.
  for (int guard = 0; guard < 10'000'000; ++guard) {
    // A transform may ask for a position past the end of the input; this gives 0 then, where a
    // plain subtraction would wrap to a huge size.
    const size_t left = readPos < input.size() ? input.size() - readPos : 0;
    const uint32_t avail = static_cast<uint32_t>(std::min<size_t>(left, options.inputChunk));
    // Null with zero bytes signals the end of input and lets the job flush.
    const uint8_t* in = avail > 0 ? input.data() + readPos : nullptr;
    uint32_t inUsed = 0, outUsed = 0;
    int32_t nextPos = 0, outPos = 0;
    const IP_RESULT r = ip_convert(job, avail, in, &inUsed, &nextPos, static_cast<uint32_t>(out.size()), out.data(),
                                   &outUsed, &outPos);
    run.lastAnswer = r;
    if (outUsed > 0) {
      // Output is placed by position, not appended: 3 bytes at position 10 grow it to 13. A
      // transform may thus go back and overwrite earlier bytes, and a skipped gap reads as zero.
      const size_t end = static_cast<size_t>(outPos) + outUsed;
      if (run.output.size() < end) run.output.resize(end);
      std::memcpy(run.output.data() + outPos, out.data(), outUsed);
    }
    // Tested before done, so an answer carrying both bits counts as fatal. Bytes delivered by the
    // fatal call are already stored.
    if ((r & IPR_FATAL) != 0) {
      run.fatal = true;
      break;
    }
    // The next read follows the position the job asks for rather than the bytes used, so it can
    // skip ahead or go back.
    readPos = static_cast<size_t>(nextPos);
    if ((r & IPR_DONE) != 0) {
      run.done = true;
      break;
    }
  }
  (void)ip_get_traits(job, &run.inTraits, &run.outTraits);
  (void)ip_get_output_row_count(job, &run.rowsProduced);
  // Closing comes last because the traits and the row count are read from the open job.
  ip_close(job);
  return run;
}

int runCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  // An exit code of 3 comes back as 3; a command ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Bytes readFile(const std::string& path) {
  // A file that can't be opened yields an empty result, not an error.
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace ip_test_support_detail {
// The PNM header's next number, skipping white space and comments.
bool nextNumber(std::istream& in, int& value) {
  // A comment runs from # to the end of its line and may stand between any two numbers. At the end
  // of the file the loop stops and the extraction fails, which returns false.
  for (;;) {
    const int c = in.peek();
    if (c == '#') {
      std::string line;
      std::getline(in, line);
    } else if (std::isspace(c)) {
      in.get();
    } else {
      break;
    }
  }
  return static_cast<bool>(in >> value);
}
}  // namespace ip_test_support_detail

// Accepts only binary gray (P5) and RGB (P6) files with a maximum value of 255, so each sample is
// one byte.
std::optional<Raster> readPNM(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  f >> magic;
  Raster r;
  if (magic == "P5") r.components = 1;
  else if (magic == "P6") r.components = 3;
  else return std::nullopt;
  int maxval = 0;
  if (!ip_test_support_detail::nextNumber(f, r.width) || !ip_test_support_detail::nextNumber(f, r.height) || !ip_test_support_detail::nextNumber(f, maxval) || maxval != 255)
    return std::nullopt;
  // Exactly one white-space byte separates the header from the pixels. Skipping more could swallow
  // pixels whose value happens to be 10 or 32.
  f.get();
  r.pixels.resize(static_cast<size_t>(r.width) * r.height * r.components);
  f.read(reinterpret_cast<char*>(r.pixels.data()), static_cast<std::streamsize>(r.pixels.size()));
  // A file with fewer pixel bytes than the header promises sets the fail bit here.
  if (!f) return std::nullopt;
  return r;
}

void writePNM(const std::string& path, const Raster& raster) {
  std::ofstream f(path, std::ios::binary);
  // Any component count other than 1 is labelled P6, so the raster must then hold three bytes per
  // pixel.
  f << (raster.components == 1 ? "P5" : "P6") << "\n" << raster.width << " " << raster.height << "\n255\n";
  f.write(reinterpret_cast<const char*>(raster.pixels.data()), static_cast<std::streamsize>(raster.pixels.size()));
}

namespace ip_test_support_detail {

// Low byte first, as the II mark of the TIFF header demands: 0x1234 becomes 34 12.
void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Reads past the end give 0, so a truncated file yields zero fields instead of an access outside
// the buffer.
uint32_t get16(const Bytes& b, size_t at) { return at + 2 <= b.size() ? b[at] | (b[at + 1] << 8) : 0; }
uint32_t get32(const Bytes& b, size_t at) { return get16(b, at) | (get16(b, at + 2) << 16); }

}  // namespace ip_test_support_detail

// Lays the file out as an 8-byte header, one directory and then a single strip holding all rows.
void writeTiff(const std::string& path, const TiffImage& image) {
  using namespace ip_test_support_detail;
  struct Entry {
    uint16_t tag;
    uint32_t value;
  };
  // The strip offset (273) starts as 0 because it depends on the number of entries, which the
  // optional tags below can still change.
  std::vector<Entry> entries = {
      {256, static_cast<uint32_t>(image.width)},  {257, static_cast<uint32_t>(image.height)},
      {258, static_cast<uint32_t>(image.bitsPerSample)}, {259, static_cast<uint32_t>(image.compression)},
      {262, static_cast<uint32_t>(image.photometric)},   {273, 0},
      {277, 1},                                          {278, static_cast<uint32_t>(image.height)},
      {279, static_cast<uint32_t>(image.strip.size())},
  };
  if (image.hasT4Options) entries.push_back({292, image.t4Options});
  if (image.hasT6Options) entries.push_back({293, image.t6Options});
  // TIFF wants directory entries in ascending tag order, and the optional tags were appended at
  // the end.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  // A 2-byte count, 12 bytes per entry and a 4-byte link. Nine entries make 114 bytes, which puts
  // the strip at 122.
  const uint32_t ifdSize = 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
  const uint32_t stripAt = 8 + ifdSize;
  Bytes b = {'I', 'I', 42, 0};
  put32(b, 8);
  put16(b, static_cast<uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    put16(b, e.tag);
    put16(b, 4);  // LONG
    put32(b, 1);
    put32(b, e.tag == 273 ? stripAt : e.value);
  }
  // A zero link marks this as the last directory.
  put32(b, 0);
  b.insert(b.end(), image.strip.begin(), image.strip.end());
  writeFile(path, b);
}

std::optional<TiffImage> readTiff(const std::string& path) {
  using namespace ip_test_support_detail;
  const Bytes b = readFile(path);
  if (b.size() < 8 || b[0] != 'I' || b[1] != 'I') return std::nullopt;
  const uint32_t ifd = get32(b, 4);
  const uint32_t count = get16(b, ifd);
  TiffImage image;
  std::vector<uint32_t> offsets, sizes;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t e = ifd + 2 + 12 * i;
    const uint32_t tag = get16(b, e), type = get16(b, e + 2), n = get32(b, e + 4);
    const uint32_t unit = type == 3 ? 2 : 4;
    // Up to four bytes of values sit in the entry itself, otherwise the field holds their offset:
    // two 2-byte values are inline, two 4-byte ones are not.
    const size_t at = n * unit <= 4 ? e + 8 : get32(b, e + 8);
    std::vector<uint32_t> values;
    for (uint32_t k = 0; k < n; ++k) values.push_back(unit == 2 ? get16(b, at + 2 * k) : get32(b, at + 4 * k));
    if (values.empty()) continue;
    switch (tag) {
      case 256: image.width = static_cast<int>(values[0]); break;
      case 257: image.height = static_cast<int>(values[0]); break;
      case 258: image.bitsPerSample = static_cast<int>(values[0]); break;
      case 259: image.compression = static_cast<int>(values[0]); break;
      case 262: image.photometric = static_cast<int>(values[0]); break;
      case 273: offsets = values; break;
      case 279: sizes = values; break;
      case 292: image.t4Options = values[0]; image.hasT4Options = true; break;
      case 293: image.t6Options = values[0]; image.hasT6Options = true; break;
      default: break;
    }
  }
  // Offsets and sizes are paired by index, so their counts must match.
  if (offsets.size() != sizes.size()) return std::nullopt;
  // Strips are joined in table order, so a file with several reads back as one.
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (offsets[i] + sizes[i] > b.size()) return std::nullopt;
    image.strip.insert(image.strip.end(), b.begin() + offsets[i], b.begin() + offsets[i] + sizes[i]);
  }
  return image;
}

ScratchDir::ScratchDir() {
  // mkdtemp replaces the six X characters in place, so it needs this writable string.
  std::string templ = (std::filesystem::temp_directory_path() / "ipltest-XXXXXX").string();
  char* made = mkdtemp(templ.data());
  // An empty path records the failure, and the destructor then removes nothing.
  m_path = made ? made : "";
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code form reports a failed removal through ec instead of throwing from a destructor.
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

}  // namespace iptest
