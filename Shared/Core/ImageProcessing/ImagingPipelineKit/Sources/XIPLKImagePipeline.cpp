/*
 * Drives a job of chained transforms: input chunks from a provider go through ip_convert, and the
 * output goes to a consumer. When no traits are given, openPipeline first runs a throwaway job
 * over the header to learn them, rewinds the provider and opens a fresh job. processWithConsumer
 * then needs that open job and loops until it reports done, carrying partial raw rows from one
 * call to the next. close drops the job and its buffers but keeps the last known output traits, so
 * they can still be read after a run.
 */
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/XIPLKImagePipeline.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace image_pipeline_detail {

// Detection also asks for IPR_HEADER_PARSED so that ip_convert returns as soon as the header is
// known; processing leaves it out.
constexpr IP_RESULT kDetectionMask =
    IPR_DONE | IPR_NEW_PAGE | IPR_NEW_INPUT_PAGE | IPR_FATAL | IPR_INPUT_ERROR | IPR_HEADER_PARSED;
constexpr IP_RESULT kProcessingMask = IPR_DONE | IPR_NEW_PAGE | IPR_NEW_INPUT_PAGE | IPR_FATAL | IPR_INPUT_ERROR;

platform::Error pipelineError(int64_t code) { return platform::Error(kXIPLKImagePipelineErrorDomain, code); }

// The current input chunk and how much of it is left.
struct InputChunk {
  platform::Data bytes;
  size_t offset = 0;
  bool ended = false;
  [[nodiscard]] size_t remaining() const { return bytes.size() - offset; }
  // Null stands for the end of the input and is passed only once an empty read was seen and
  // nothing is left.
  [[nodiscard]] const uint8_t* pointer() const { return ended && remaining() == 0 ? nullptr : bytes.data() + offset; }
};

}  // namespace image_pipeline_detail

using namespace image_pipeline_detail;

XIPLKImageTraits XIPLKImageTraits::traitsWithWidth(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                                   uint32_t componentsPerPixel) {
  // The default constructor sets one page; fields not given here, the resolution among them, stay
  // zero.
  XIPLKImageTraits t;
  t.m_traits.iPixelsPerRow = static_cast<int32_t>(width);
  t.m_traits.lNumRows = static_cast<int32_t>(height);
  t.m_traits.iBitsPerPixel = static_cast<int32_t>(bitsPerPixel);
  t.m_traits.iComponentsPerPixel = static_cast<int32_t>(componentsPerPixel);
  return t;
}

XIPLKImageTraits XIPLKImageTraits::RGB24BitTraitsWithSize(double width, double height) {
  return traitsWithWidth(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24, 3);
}

XIPLKImageTraits XIPLKImageTraits::singleBitTraitsWithSize(double width, double height) {
  return traitsWithWidth(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, 1);
}

XIPLKSize XIPLKImageTraits::DPI() const {
  return {m_traits.lHorizDPI / 65536.0, m_traits.lVertDPI / 65536.0};
}

void XIPLKImageTraits::setDPI(const XIPLKSize& dpi) {
  // 300 dpi is stored as 300 * 65536 = 19660800.
  m_traits.lHorizDPI = static_cast<int32_t>(dpi.width * 65536.0);
  m_traits.lVertDPI = static_cast<int32_t>(dpi.height * 65536.0);
}

std::string XIPLKImageTraits::description() const {
  const XIPLKSize dpi = DPI();
  // The fixed text is 72 characters and four ints need at most 11 each, so the 116 fit.
  char text[160];
  std::snprintf(text, sizeof text, "traits: { width: %d, height: %d, bitsPerPixel: %d, componentsPerPixel: %d, DPI: ",
                m_traits.iPixelsPerRow, m_traits.lNumRows, m_traits.iBitsPerPixel, m_traits.iComponentsPerPixel);
  return text + platform::Value::dictionary({{"Width", dpi.width}, {"Height", dpi.height}}).description() + "}";
}

std::unique_ptr<XIPLKImagePipeline> XIPLKImagePipeline::pipelineForData(
    platform::Data data, std::optional<XIPLKImageTraits> traits,
    std::vector<std::shared_ptr<XIPLKOperationInfo>> operations) {
  return pipelineForDataProvider(std::make_shared<XIPLKMemoryDataProvider>(std::move(data)), std::move(traits),
                                 std::move(operations));
}

std::vector<std::shared_ptr<XIPLKOperationInfo>> XIPLKImagePipeline::operationsWithName(
    const std::string& pattern) const {
  std::vector<std::shared_ptr<XIPLKOperationInfo>> found;
  // Matches keep their order in the chain and null entries are skipped. fnmatch also gives
  // brackets and backslashes a special meaning.
  for (const auto& operation : m_operations)
    if (operation && fnmatch(pattern.c_str(), operation->name().c_str(), FNM_CASEFOLD) == 0)
      found.push_back(operation);
  return found;
}

std::unique_ptr<XIPLKImagePipeline> XIPLKImagePipeline::pipelineForDataProvider(
    std::shared_ptr<IIPLKDataProvider> provider, std::optional<XIPLKImageTraits> traits,
    std::vector<std::shared_ptr<XIPLKOperationInfo>> operations) {
  if (!provider) return nullptr;
  return std::unique_ptr<XIPLKImagePipeline>(
      new XIPLKImagePipeline(std::move(provider), std::move(traits), std::move(operations)));
}

XIPLKImagePipeline::XIPLKImagePipeline(std::shared_ptr<IIPLKDataProvider> provider,
                                       std::optional<XIPLKImageTraits> traits,
                                       std::vector<std::shared_ptr<XIPLKOperationInfo>> operations)
    : m_provider(std::move(provider)), m_operations(std::move(operations)), m_givenTraits(std::move(traits)) {
  // Given traits count as the input traits at once; otherwise these stay empty until openPipeline
  // has detected them.
  if (m_givenTraits) m_inputTraits = m_givenTraits;
}

XIPLKImagePipeline::~XIPLKImagePipeline() { close(); }

uint32_t XIPLKImagePipeline::dataChunkLength() const {
  const uint32_t n = m_provider->defaultDataChunkLength();
  // A chunk length of 0 would make each read come back empty, which the loops take for the end of
  // the input.
  return n == 0 ? 8192 : n;
}

uint32_t XIPLKImagePipeline::outputBytesPerRow() const {
  // 0 means that the row size is not known yet; processWithConsumer then does not split the output
  // into rows.
  if (!m_outputTraits) return 0;
  return m_outputTraits->width() * m_outputTraits->bitsPerPixel() / 8;
}

bool XIPLKImagePipeline::generatesRawOutput() const {
  // The last operation that is not a pass-through decides the output format, so walk the chain
  // backwards. An empty chain, or one of pass-throughs only, counts as not raw.
  for (auto it = m_operations.rbegin(); it != m_operations.rend(); ++it)
    if ((*it)->type() != X_PASS_THROUGHT) return (*it)->generatesRawOutput();
  return false;
}

bool XIPLKImagePipeline::openJob() {
  m_specs.clear();
  for (const auto& op : m_operations) m_specs.push_back(op->xFormSpec());
  return ip_open(static_cast<int>(m_specs.size()), m_specs.data(), 0, &m_job) == IPR_DONE;
}

void XIPLKImagePipeline::refreshOutputTraits() {
  IP_IMAGE_TRAITS_s out{};
  // Without a job, or when the call fails, the earlier traits stay in place.
  if (m_job != nullptr && ip_get_traits(m_job, nullptr, &out) == IPR_DONE) m_outputTraits = XIPLKImageTraits(out);
}

void XIPLKImagePipeline::close() {
  if (m_job != nullptr) {
    // The traits must be fetched before ip_close, since they come from the job. A repeated close
    // finds a null handle and skips both.
    refreshOutputTraits();
    ip_close(m_job);
  }
  m_job = nullptr;
  m_specs.clear();
  m_buffer.clear();
  m_fill = 0;
  m_leftover.clear();
}

// Leaves a job open and ready for processWithConsumer. Any job still open is closed first, and
// `opened` is true only on success.
std::optional<platform::Error> XIPLKImagePipeline::openPipeline(bool* opened) {
  *opened = false;
  close();
  if (!openJob()) return pipelineError(XIPLKImagePipelineErrorOpen);
  // Given traits make the dry run unnecessary. The provider is not rewound on this path, so
  // processing starts at its current position.
  if (m_givenTraits) {
    if (ip_set_default_input_traits(m_job, &m_givenTraits->IPTraits()) != IPR_DONE) {
      close();
      return pipelineError(XIPLKImagePipelineErrorOpen);
    }
    *opened = true;
    return std::nullopt;
  }
  bool detected = false;
  std::optional<platform::Error> error = detectHeader(&detected);
  IP_IMAGE_TRAITS_s in{}, out{};
  // Copy the traits out while the dry-run job still exists; close() below ends it.
  const bool haveTraits = detected && ip_get_traits(m_job, &in, &out) == IPR_DONE;
  close();
  // `error` can be empty here, when the header was parsed but the traits could not be fetched.
  // Callers must therefore check `opened` too, as runWithConsumer does.
  if (!haveTraits) return error;
  m_inputTraits = XIPLKImageTraits(in);
  m_outputTraits = XIPLKImageTraits(out);
  // The dry-run job has already consumed input, so processing needs a new one, which meets the
  // header again from byte 0.
  if (!openJob()) return pipelineError(XIPLKImagePipelineErrorOpen);
  *opened = true;
  return std::nullopt;
}

// Feeds input to the job with no room for output until it reports the header parsed or the job
// done. The provider is back at 0 afterwards, on failure too.
std::optional<platform::Error> XIPLKImagePipeline::detectHeader(bool* ok) {
  *ok = false;
  (void)ip_set_result_mask(m_job, kDetectionMask);
  m_provider->setPosition(0);
  InputChunk chunk;
  std::optional<platform::Error> error;
  for (;;) {
    if (chunk.remaining() == 0 && !chunk.ended) {
      auto read = m_provider->readBytesOfLength(dataChunkLength());
      if (!read) {
        error = pipelineError(XIPLKImagePipelineErrorRead).withUnderlyingError(read.error());
        break;
      }
      chunk.bytes = std::move(read.value());
      chunk.offset = 0;
      chunk.ended = chunk.bytes.empty();
    }
    uint32_t used = 0;
    int32_t next = 0;
    // Where the chunk's first unused byte lies in the input: with the provider at 8192 and 192
    // bytes left, 8000.
    const uint32_t position = m_provider->position() - static_cast<uint32_t>(chunk.remaining());
    const IP_RESULT r = ip_convert(m_job, static_cast<uint32_t>(chunk.remaining()), chunk.pointer(), &used, &next, 0,
                                   nullptr, nullptr, nullptr);
    if (r & IPR_FATAL) {
      error = pipelineError(XIPLKImagePipelineErrorHeaderDetection);
      break;
    }
    if (r & (IPR_DONE | IPR_HEADER_PARSED)) {
      *ok = true;
      break;
    }
    // If the job used 100 bytes from 8000 and wants 8100 next, the chunk goes on. Any other
    // position is a seek.
    if (static_cast<uint32_t>(next) == position + used) {
      chunk.offset += used;
    } else {
      m_provider->setPosition(static_cast<uint32_t>(next));
      // The buffered bytes belong to the old position. A new chunk also clears `ended`, so a seek
      // back from the end of the input reads again.
      chunk = InputChunk{};
    }
  }
  m_provider->setPosition(0);
  (void)ip_set_result_mask(m_job, kProcessingMask);
  return error;
}

// Runs the open job to its end, passing whole rows of raw output, or encoded output as it comes,
// to the consumer. A null consumer takes nothing, but the job still runs. On an error the job
// stays open and the caller has to close it.
std::optional<platform::Error> XIPLKImagePipeline::processWithConsumer(IIPLKDataConsumer* consumer, bool* ok) {
  *ok = false;
  if (m_job == nullptr) return pipelineError(XIPLKImagePipelineErrorOpen);
  (void)ip_set_result_mask(m_job, kProcessingMask);
  // Input positions are counted from where the provider stands now, not from 0.
  uint32_t expectedIn = m_provider->position();
  int32_t expectedOut = 0;
  m_numberOfGeneratedRows = 0;
  m_headerWasRewritten = false;
  InputChunk chunk;
  const bool raw = generatesRawOutput();
  for (;;) {
    if (chunk.remaining() == 0 && !chunk.ended) {
      auto read = m_provider->readBytesOfLength(dataChunkLength());
      if (!read) return pipelineError(XIPLKImagePipelineErrorRead).withUnderlyingError(read.error());
      chunk.bytes = std::move(read.value());
      chunk.offset = 0;
      chunk.ended = chunk.bytes.empty();
    }
    // The processing buffer: a carried partial row first, then room up to a chunk of whole rows.
    refreshOutputTraits();
    const uint32_t rowSize = raw ? outputBytesPerRow() : 0;
    if (!m_leftover.empty()) {
      // Putting the partial row first makes the buffer start on a row boundary again; new output
      // is added behind it.
      m_buffer = m_leftover;
      m_fill = static_cast<uint32_t>(m_leftover.size());
      m_leftover.clear();
      // For 3000-byte rows and 8192-byte chunks this is 2 * 3000 = 6000; for 10000-byte rows it is
      // one full row, so that a row can always be completed.
      const uint32_t want = rowSize == 0 ? dataChunkLength() : std::max(rowSize, dataChunkLength() / rowSize * rowSize);
      if (m_buffer.size() < want) m_buffer.resize(want);
    } else {
      if (m_buffer.empty()) m_buffer.resize(dataChunkLength());
      m_fill = 0;
    }
    uint32_t used = 0, written = 0;
    int32_t next = 0, outPos = 0;
    const IP_RESULT r =
        ip_convert(m_job, static_cast<uint32_t>(chunk.remaining()), chunk.pointer(), &used, &next,
                   static_cast<uint32_t>(m_buffer.size() - m_fill), m_buffer.data() + m_fill, &written, &outPos);
    if (r & IPR_FATAL) return pipelineError(XIPLKImagePipelineErrorProcessing);
    expectedIn += used;
    // Unlike in detectHeader, a seek is not followed here: the job must ask for the byte right
    // after those it used.
    if (static_cast<uint32_t>(next) != expectedIn) return pipelineError(XIPLKImagePipelineErrorProcessing);
    chunk.offset += used;
    m_fill += written;
    if (written == 0 && raw && m_fill > 0) {
      // m_leftover was emptied when the buffer was filled, so a call without output has to put the
      // partial row back or it would be lost.
      m_leftover.assign(m_buffer.begin(), m_buffer.begin() + m_fill);  // still a partial row
    } else if (written > 0) {
      // The call may just have made the output size known, so take the row size afresh.
      refreshOutputTraits();
      const uint32_t rowBytes = raw ? outputBytesPerRow() : 0;
      uint32_t rows = 0;
      uint32_t alignedLength = m_fill;
      if (raw) {
        // With 7000 bytes filled and 3000-byte rows, 2 rows or 6000 bytes go out and 1000 are
        // carried over.
        rows = rowBytes == 0 ? 0 : m_fill / rowBytes;
        alignedLength = rowBytes == 0 ? m_fill : rows * rowBytes;
        m_leftover.assign(m_buffer.begin() + alignedLength, m_buffer.begin() + m_fill);
      } else {
        int32_t produced = 0;
        (void)ip_get_output_row_count(m_job, &produced);
        // The job counts rows from the start of the run, so the difference is what this call
        // added: from 40 to 56 is 16. A lower count gives 0 instead of wrapping.
        rows = static_cast<uint32_t>(std::max(0, produced - m_numberOfGeneratedRows));
        m_numberOfGeneratedRows = produced;
      }
      const uint8_t* aligned = m_buffer.data();
      // A piece at the running output position continues the output; one
      // behind it rewrites bytes a transform fixed up at the end.
      if (outPos == expectedOut) {
        // Advances by what the job wrote, not by what the consumer gets: outPos counts the job's
        // output, in which a carried partial row was already counted.
        expectedOut += static_cast<int32_t>(written);
        if (consumer != nullptr && alignedLength > 0) {
          // A consumer that cannot take the output fails the run: the file would be cut short.
          if (consumer->consumeData(aligned, alignedLength) != alignedLength)
            return pipelineError(XIPLKImagePipelineErrorWrite);
          if (m_observer != nullptr) m_observer->imagePipelineDidGenerateOutput(aligned, alignedLength, rows);
        }
      } else {
        if (raw) return pipelineError(XIPLKImagePipelineErrorProcessing);  // raw output never goes back
        if (consumer != nullptr && !consumer->rewriteData(aligned, alignedLength, static_cast<uint64_t>(outPos)))
          return pipelineError(XIPLKImagePipelineErrorWrite);
        // Set by any rewrite, also when there is no consumer to carry it out.
        m_headerWasRewritten = true;
      }
    }
    // Checked only after the output was handled, because the call that reports the end can also
    // deliver bytes.
    if (r & IPR_DONE) break;
  }
  if (!m_leftover.empty() && consumer != nullptr) {
    // A partial last row of raw output still belongs to the output.
    if (consumer->consumeData(m_leftover.data(), m_leftover.size()) != m_leftover.size())
      return pipelineError(XIPLKImagePipelineErrorWrite);
    m_leftover.clear();
  }
  refreshOutputTraits();
  *ok = m_outputTraits.has_value();
  return std::nullopt;
}

// The complete cycle of open, process and close. The job is closed on failure as well, and a run
// that ends without output traits is reported as a processing error.
std::optional<platform::Error> XIPLKImagePipeline::runWithConsumer(IIPLKDataConsumer* consumer) {
  bool opened = false;
  if (auto error = openPipeline(&opened)) return error;
  if (!opened) return pipelineError(XIPLKImagePipelineErrorHeaderDetection);
  bool ok = false;
  std::optional<platform::Error> error = processWithConsumer(consumer, &ok);
  close();
  if (!error && !ok) error = pipelineError(XIPLKImagePipelineErrorProcessing);
  return error;
}
