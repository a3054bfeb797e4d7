// Figures of the pipeline kit on one letter page at 300 dpi, each beside its
// reference in the same run: JPEG decoding against djpeg, JPEG encoding
// against cjpeg (processor time of the tool, its start-up included), and
// T.6 coding and decoding against libtiff's Group 4 coder writing to and
// reading from memory-backed files.
// Goals: within 3x of djpeg and cjpeg, within 1.5x of libtiff.

#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"
#include "bench/support/Stopwatch.h"

namespace pipeline_bench {

using Bytes = std::vector<uint8_t>;
// Generates a colour page and a text-like bilevel page and measures coding and decoding them in
// processor seconds. runJob pushes a whole buffer through one transform of the kit. The JPEG tools
// are separate processes, so their cost comes from the usage of finished children, while libtiff
// runs in this process under the same Stopwatch as runJob. Files tie the steps together: the PPM
// has to exist before cjpeg runs, cjpeg's output feeds both JPEG decoders, and libtiffG4 has to
// write its TIFF before libtiffG4Read opens it.
constexpr int kWidth = 2480, kHeight = 3300;

double childrenCPUSeconds() {
  rusage usage{};
  // Covers only children that have ended and been waited for, so a command's share can be read
  // only after it returns.
  getrusage(RUSAGE_CHILDREN, &usage);
  auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return s(usage.ru_utime) + s(usage.ru_stime);
}

// Processor time of a shell command.
double runTimed(const std::string& command) {
  const double before = childrenCPUSeconds();
  // system waits for the shell, which puts the command's cost into the children's totals. A
  // failure is reported, but its time is still returned.
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return childrenCPUSeconds() - before;
}

Bytes photoRows() {
  Bytes b(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = b.data() + (static_cast<size_t>(y) * kWidth + x) * 3;
      // Swings between 28 and 228, so the cast to a byte never wraps.
      p[0] = static_cast<uint8_t>(128 + 100 * std::sin(x / 40.0));
      p[1] = static_cast<uint8_t>(y * 255 / kHeight);
      // The exclusive or adds fine detail beside the two smooth channels: x 5, y 8 gives 13,
      // shifted to 3.
      p[2] = static_cast<uint8_t>(((x ^ y) >> 2) & 255);
    }
  return b;
}

Bytes textBitmap() {
  // Rounds up to whole bytes; 2480 pixels take 310.
  const int rowBytes = (kWidth + 7) / 8;
  Bytes b(static_cast<size_t>(rowBytes) * kHeight, 0);
  for (int y = 0; y < kHeight; ++y) {
    // Draws 27 rows of each 50, those with remainder 10 to 36, and leaves the rest white like the
    // space between lines of text.
    if (y % 50 < 10 || y % 50 > 36) continue;
    // Strokes are three pixels wide and shift every four rows, with a 40-pixel gap in each 240.
    // The leftmost pixel is the high bit: x 100, y 10 is black and sets 0x08 in byte 12 of its
    // row.
    for (int x = 100; x < kWidth - 100; ++x)
      if ((x / 3 + y / 4) % 5 == 0 && (x / 40) % 6 != 5) b[static_cast<size_t>(y) * rowBytes + x / 8] |= 0x80 >> (x % 8);
  }
  return b;
}

// Runs one transform over `input` in memory, output kept in `kept` when
// given; answers processor seconds.
double runJob(int32_t type, const Bytes& input, const IP_IMAGE_TRAITS_s* traits, uint32_t slot0, size_t* outBytes,
              Bytes* kept = nullptr) {
  IP_XFORM_SPEC_s spec{};
  spec.eXform = type;
  spec.aXformInfo[0].dword = slot0;
  // Started before the job is opened, so opening, closing and any copying into kept are part of
  // the figure.
  benchsupport::Stopwatch watch;
  IP_JOB_HANDLE job = nullptr;
  if (ip_open(1, &spec, 0, &job) != IPR_DONE) return -1;
  if (traits != nullptr) (void)ip_set_default_input_traits(job, traits);
  Bytes out(65536);
  size_t pos = 0, produced = 0;
  for (;;) {
    // The inner min keeps the unsigned subtraction from wrapping if the job asks for a position
    // past the end; left is then 0.
    const size_t left = input.size() - std::min(pos, input.size());
    // Input goes in pieces of at most 64 KiB. For 100,000 bytes read straight through, the pieces
    // are 65,536 and 34,464, and later calls pass 0 bytes and a null pointer until the job ends.
    const uint32_t avail = static_cast<uint32_t>(std::min<size_t>(left, 65536));
    uint32_t used = 0, written = 0;
    int32_t next = 0, outPos = 0;
    const IP_RESULT r = ip_convert(job, avail, avail ? input.data() + pos : nullptr, &used, &next,
                                   static_cast<uint32_t>(out.size()), out.data(), &written, &outPos);
    produced += written;
    // The output buffer is reused by the next call, so its bytes have to be saved now.
    if (kept != nullptr) kept->insert(kept->end(), out.data(), out.data() + written);
    // The job names the offset it wants next, and that is followed instead of adding used to pos.
    pos = static_cast<size_t>(next);
    // A fatal result ends the loop as well, so a failing job cannot spin here.
    if (r & (IPR_DONE | IPR_FATAL)) break;
  }
  (void)ip_close(job);
  if (outBytes) *outBytes = produced;
  return watch.elapsed().cpuSeconds;
}

double libtiffG4(const Bytes& bitmap, const std::string& path) {
  benchsupport::Stopwatch watch;
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) return -1;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  // Zero bits mean white, which matches textBitmap, where set bits are the ink.
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  // The whole page forms one strip, so the coder does not start afresh partway down.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
  const int rowBytes = (kWidth + 7) / 8;
  Bytes row(static_cast<size_t>(rowBytes));
  for (int y = 0; y < kHeight; ++y) {
    // TIFFWriteScanline takes a non-const buffer, so each row is copied out of the const bitmap;
    // the copy is inside the timed span.
    std::copy_n(bitmap.begin() + static_cast<long>(y) * rowBytes, rowBytes, row.begin());
    TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
  }
  // Closing writes out what is still buffered along with the directory, so it has to happen before
  // the watch is read.
  TIFFClose(tif);
  return watch.elapsed().cpuSeconds;
}

// Reads back the G4 file libtiffG4 wrote, row by row.
double libtiffG4Read(const std::string& path) {
  benchsupport::Stopwatch watch;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return -1;
  Bytes row(static_cast<size_t>(TIFFScanlineSize(tif)));
  for (int y = 0; y < kHeight; ++y) TIFFReadScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
  TIFFClose(tif);
  return watch.elapsed().cpuSeconds;
}

void line(const char* what, double ours, double reference, const char* referenceName, double goal) {
  std::printf("%-34s ours %7.3f s   %-14s %7.3f s   ratio %5.2f (goal <= %.1f)\n", what, ours, referenceName,
              reference, ours / reference, goal);
}

}  // namespace pipeline_bench

int main() {
  using namespace pipeline_bench;
  const std::string dir = "/dev/shm";
  const std::string ppm = dir + "/steward-bench.ppm", jpg = dir + "/steward-bench.jpg";
  const Bytes rows = photoRows();
  {
    // The enclosing braces close the stream, so the PPM is fully written before cjpeg reads it.
    std::ofstream f(ppm, std::ios::binary);
    f << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    f.write(reinterpret_cast<const char*>(rows.data()), static_cast<std::streamsize>(rows.size()));
  }
  IP_IMAGE_TRAITS_s rgb{kWidth, 24, 3, 300, 300, kHeight, 1, 0};

  // Encoding: ours from rows in memory (quality word 0: the Annex K tables), cjpeg from the PPM file.
  double encOurs = 1e9, encRef = 1e9, decOurs = 1e9, decRef = 1e9;
  size_t encoded = 0;
  for (int round = 0; round < 2; ++round) {
    encOurs = std::min(encOurs, runJob(X_JPG_ENCODE, rows, &rgb, 0, &encoded));
    encRef = std::min(encRef, runTimed("cjpeg -quality 50 -outfile " + jpg + " " + ppm));
  }
  std::ifstream in(jpg, std::ios::binary);
  // Both decoders get cjpeg's file, not the one our encoder made, so they work on the same bytes.
  const Bytes jpeg((std::istreambuf_iterator<char>(in)), {});
  for (int round = 0; round < 2; ++round) {
    decOurs = std::min(decOurs, runJob(X_JPG_DECODE, jpeg, nullptr, 0, nullptr));
    decRef = std::min(decRef, runTimed("djpeg -dct int -nosmooth -outfile /dev/null " + jpg));
  }
  std::printf("JPEG, %d x %d RGB 4:2:0 (our file %zu bytes, cjpeg's %zu)\n", kWidth, kHeight, encoded, jpeg.size());
  line("decode", decOurs, decRef, "djpeg", 3.0);
  line("encode", encOurs, encRef, "cjpeg", 3.0);

  const Bytes bitmap = textBitmap();
  IP_IMAGE_TRAITS_s bilevel{kWidth, 1, 1, 300, 300, kHeight, 1, 0};
  double t6Ours = 1e9, t6Ref = 1e9, t6DecOurs = 1e9, t6DecRef = 1e9;
  size_t t6Bytes = 0;
  // Filled by one untimed run and then used as input for our decoding rounds; libtiff decodes its
  // own file instead.
  Bytes t6;
  (void)runJob(X_FAX_ENCODE, bitmap, &bilevel, 2, &t6Bytes, &t6);
  // A page codes in milliseconds, near the clock's step: each figure is the
  // best of three rounds of ten pages, the two sides taking turns.
  constexpr int kPages = 10;
  for (int round = 0; round < 3; ++round) {
    double encOursRound = 0, encRefRound = 0, decOursRound = 0, decRefRound = 0;
    for (int page = 0; page < kPages; ++page) {
      // Passes no kept buffer, so the timed runs do not pay for collecting the output.
      encOursRound += runJob(X_FAX_ENCODE, bitmap, &bilevel, 2, &t6Bytes);
      encRefRound += libtiffG4(bitmap, dir + "/steward-bench.tif");
      decOursRound += runJob(X_FAX_DECODE, t6, &bilevel, 2, nullptr);
      // Reads the file that libtiffG4 wrote earlier in this same pass, so that call has to come
      // first.
      decRefRound += libtiffG4Read(dir + "/steward-bench.tif");
    }
    // Each sum covers ten pages, so a round total of 0.050 s counts as 0.005 s a page.
    t6Ours = std::min(t6Ours, encOursRound / kPages);
    t6Ref = std::min(t6Ref, encRefRound / kPages);
    t6DecOurs = std::min(t6DecOurs, decOursRound / kPages);
    t6DecRef = std::min(t6DecRef, decRefRound / kPages);
  }
  std::printf("T.6, %d x %d text page (%zu bytes)\n", kWidth, kHeight, t6Bytes);
  line("encode", t6Ours, t6Ref, "libtiff G4", 1.5);
  line("decode", t6DecOurs, t6DecRef, "libtiff G4", 1.5);
  std::remove(ppm.c_str());
  std::remove(jpg.c_str());
  std::remove((dir + "/steward-bench.tif").c_str());
  return 0;
}
