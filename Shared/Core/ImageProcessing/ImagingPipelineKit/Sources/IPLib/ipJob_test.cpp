/*
 * These tests drive the job core through its public calls, with pass-through transforms so that
 * the expected output equals the input. Some hand a whole input to iptest::runJob and check the
 * collected result; others call ip_convert themselves to see the answer, byte counts and positions
 * of a single call. Default traits and the result mask are set after opening and before the first
 * convert.
 */
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"

#include <gtest/gtest.h>

#include <numeric>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipXforms.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/testing/ipTestSupport.h"

namespace ip_job_test {

using iptest::Bytes;

// Eight bits and one component make a row exactly width bytes, so a test's input size is width
// times rows. The DPI is given as a whole number, not in 16.16 form, and a row count of -1 stands
// for unknown.
IP_IMAGE_TRAITS_s grayTraits(int width, int rows) {
  IP_IMAGE_TRAITS_s t{};
  t.iPixelsPerRow = width;
  t.iBitsPerPixel = 8;
  t.iComponentsPerPixel = 1;
  t.lHorizDPI = 300;
  t.lVertDPI = 300;
  t.lNumRows = rows;
  t.iNumPages = 1;
  return t;
}

// Values wrap to 0 after 255, so byte i holds i modulo 256.
Bytes counting(size_t n) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), uint8_t{0});
  return b;
}

// Closes the job when the test's scope ends, also when a failed ASSERT returns early. Don't copy
// one: both copies would close the same handle.
struct OpenedJob {
  IP_JOB_HANDLE job = nullptr;
  explicit OpenedJob(int32_t type = X_PASS_THROUGHT) {
    const IP_XFORM_SPEC_s spec = iptest::specOfType(type);
    EXPECT_EQ(ip_open(1, &spec, 0, &job), IPR_DONE);
  }
  ~OpenedJob() { ip_close(job); }
};

TEST(IPJob, OpenRefusesBadArguments) {
  const IP_XFORM_SPEC_s spec = iptest::specOfType(X_PASS_THROUGHT);
  IP_JOB_HANDLE job = nullptr;
  EXPECT_EQ(ip_open(0, &spec, 0, &job), IPR_FATAL);
  EXPECT_EQ(ip_open(1, nullptr, 0, &job), IPR_FATAL);
  EXPECT_EQ(ip_open(1, &spec, -1, &job), IPR_FATAL);
  EXPECT_EQ(ip_open(1, &spec, 0, nullptr), IPR_FATAL);
  // No refused open may have written a handle.
  EXPECT_EQ(job, nullptr);
}

TEST(IPJob, NoInputAtAllParsesTheHeaderFlushesAndFinishes) {
  OpenedJob j;
  const IP_IMAGE_TRAITS_s traits = grayTraits(16, -1);
  ASSERT_EQ(ip_set_default_input_traits(j.job, &traits), IPR_DONE);
  ASSERT_EQ(ip_set_result_mask(j.job, IPR_HEADER_PARSED), IPR_DONE);
  // Odd starting values make sure the zeros checked at the end were written by ip_convert.
  uint32_t inUsed = 99, outUsed = 99;
  int32_t nextPos = -5, outPos = -5;
  uint8_t out[64];
  // The header bit stops the first call; the next one flushes.
  IP_RESULT r = ip_convert(j.job, 0, nullptr, &inUsed, &nextPos, sizeof out, out, &outUsed, &outPos);
  EXPECT_EQ(r, IPR_HEADER_PARSED);
  r = ip_convert(j.job, 0, nullptr, &inUsed, &nextPos, sizeof out, out, &outUsed, &outPos);
  // The mask held only the header bit, so done is reported without being asked for, and the header
  // bit shows up again on this later call.
  EXPECT_EQ(r, IPR_DONE | IPR_HEADER_PARSED);
  EXPECT_EQ(inUsed, 0u);
  EXPECT_EQ(outUsed, 0u);
}

TEST(IPJob, DefaultTraitsShiftWholeDpiAndOnlyBeforeTheFirstConvert) {
  OpenedJob j;
  IP_IMAGE_TRAITS_s traits = grayTraits(4, 1);
  traits.lVertDPI = 0x20000;  // already 16.16
  ASSERT_EQ(ip_set_default_input_traits(j.job, &traits), IPR_DONE);
  // The whole number 300 is shifted up to 16.16, while 0x20000, which is 2.0 in that form, stays
  // as it is.
  EXPECT_EQ(j.job->xfArray[0].inTraits.lHorizDPI, 300 << 16);
  EXPECT_EQ(j.job->xfArray[0].inTraits.lVertDPI, 0x20000);
  uint32_t inUsed = 0;
  int32_t nextPos = 0;
  const uint8_t row[4] = {1, 2, 3, 4};
  (void)ip_convert(j.job, sizeof row, row, &inUsed, &nextPos, 0, nullptr, nullptr, nullptr);
  // One convert call has run, so the defaults can no longer change.
  EXPECT_EQ(ip_set_default_input_traits(j.job, &traits), IPR_FATAL);
}

TEST(IPJob, TraitsOnlyOnceTheHeaderIsParsed) {
  OpenedJob j;
  IP_IMAGE_TRAITS_s in{}, out{};
  // Each side is asked for alone, so both must be refused by themselves before any convert has
  // parsed the header.
  EXPECT_EQ(ip_get_traits(j.job, &in, nullptr), IPR_FATAL);
  EXPECT_EQ(ip_get_traits(j.job, nullptr, &out), IPR_FATAL);
}

TEST(IPJob, NullTableTakesTheTypeTableEntry) {
  const Bytes input = counting(10 * 7);
  iptest::JobOptions options;
  options.traits = grayTraits(7, 10);
  // specOfType leaves pXform null, which makes ip_open look the table up from eXform.
  const iptest::JobRun run = iptest::runJob({iptest::specOfType(X_PASS_THROUGHT)}, input, options);
  ASSERT_TRUE(run.done);
  EXPECT_EQ(run.output, input);
  EXPECT_EQ(run.rowsProduced, 10);
  EXPECT_EQ(run.outTraits.lNumRows, 10);
}

TEST(IPJob, ChainOfTwentyTransformsCopiesInOrder) {
  const Bytes input = counting(50 * 33);
  iptest::JobOptions options;
  options.traits = grayTraits(33, 50);
  // 100 bytes are three rows of 33 and one byte more, so chunks end in the middle of rows and the
  // chain has to carry partial rows over.
  options.inputChunk = 100;
  const std::vector<IP_XFORM_SPEC_s> specs(kIPMaxXforms, iptest::specOfType(X_PASS_THROUGHT));
  const iptest::JobRun run = iptest::runJob(specs, input, options);
  ASSERT_TRUE(run.done);
  EXPECT_EQ(run.output, input);
  EXPECT_EQ(run.rowsProduced, 50);
}

TEST(IPJob, SmallOutputBufferGetsContiguousPiecesWithTheirPositions) {
  const Bytes input = counting(4 * 10);
  OpenedJob j;
  const IP_IMAGE_TRAITS_s traits = grayTraits(10, 4);
  ASSERT_EQ(ip_set_default_input_traits(j.job, &traits), IPR_DONE);
  Bytes gathered;
  size_t offered = 0;
  // The bound ends the loop if done never comes; the final comparison then fails.
  for (int guard = 0; guard < 200; ++guard) {
    // Three bytes hold less than a row of 10, so each row needs at least four calls to get out.
    uint8_t out[3];
    uint32_t inUsed = 0, outUsed = 0;
    int32_t nextPos = 0, outPos = -1;
    // Once all input is used, a null buffer with zero bytes tells the job that the input has
    // ended.
    const bool more = offered < input.size();
    const IP_RESULT r = ip_convert(j.job, more ? static_cast<uint32_t>(input.size() - offered) : 0,
                                   more ? input.data() + offered : nullptr, &inUsed, &nextPos, sizeof out, out,
                                   &outUsed, &outPos);
    ASSERT_EQ(r & IPR_FATAL, 0);
    offered += inUsed;
    if (outUsed > 0) {
      // Each piece must start where the previous one stopped, with no gap and no step back.
      EXPECT_EQ(static_cast<size_t>(outPos), gathered.size());
      EXPECT_LE(outUsed, sizeof out);
      gathered.insert(gathered.end(), out, out + outUsed);
    }
    if (r & IPR_DONE) break;
  }
  EXPECT_EQ(gathered, input);
}

TEST(IPJob, DiscardModeStillCountsRowsAndLeavesOutputArgumentsAlone) {
  const Bytes input = counting(6 * 5);
  OpenedJob j;
  const IP_IMAGE_TRAITS_s traits = grayTraits(5, 6);
  ASSERT_EQ(ip_set_default_input_traits(j.job, &traits), IPR_DONE);
  // 77 is a marker: with a null output buffer the job must leave both output arguments untouched.
  uint32_t inUsed = 0, outUsed = 77;
  int32_t nextPos = 0, outPos = 77;
  IP_RESULT r = ip_convert(j.job, static_cast<uint32_t>(input.size()), input.data(), &inUsed, &nextPos, 0, nullptr,
                           &outUsed, &outPos);
  // The first call offers all 30 bytes; this one, without input, flushes and finishes.
  r = ip_convert(j.job, 0, nullptr, &inUsed, &nextPos, 0, nullptr, &outUsed, &outPos);
  EXPECT_TRUE(r & IPR_DONE);
  EXPECT_EQ(outUsed, 77u);
  EXPECT_EQ(outPos, 77);
  int32_t rows = 0;
  ASSERT_EQ(ip_get_output_row_count(j.job, &rows), IPR_DONE);
  EXPECT_EQ(rows, 6);
}

TEST(IPJob, OutputRowCountIsLoweredToTheRowsProducedNeverRaised) {
  iptest::JobOptions options;
  options.traits = grayTraits(8, 10);
  const iptest::JobRun fewer = iptest::runJob({iptest::specOfType(X_PASS_THROUGHT)}, counting(8 * 4), options);
  ASSERT_TRUE(fewer.done);
  // 32 bytes in rows of 8 make 4 rows although 10 were announced, so both counts drop to 4.
  EXPECT_EQ(fewer.outTraits.lNumRows, 4);
  EXPECT_EQ(fewer.inTraits.lNumRows, 4);
  options.traits = grayTraits(8, 2);
  const iptest::JobRun more = iptest::runJob({iptest::specOfType(X_PASS_THROUGHT)}, counting(8 * 4), options);
  // Here 2 rows are announced and 4 produced: the trait stays at 2, and only the row counter shows
  // 4.
  EXPECT_EQ(more.outTraits.lNumRows, 2);
  EXPECT_EQ(more.rowsProduced, 4);
}

TEST(IPJob, WrongMagicIsFatal) {
  OpenedJob j;
  const uint32_t saved = j.job->dwValidChk;
  j.job->dwValidChk = 0x12345678;
  uint32_t inUsed = 0;
  int32_t nextPos = 0;
  EXPECT_EQ(ip_convert(j.job, 0, nullptr, &inUsed, &nextPos, 0, nullptr, nullptr, nullptr), IPR_FATAL);
  EXPECT_EQ(ip_set_result_mask(j.job, 0), IPR_FATAL);
  // The destructor still has to close this job, so it needs its valid magic back.
  j.job->dwValidChk = saved;
}

}  // namespace ip_job_test
