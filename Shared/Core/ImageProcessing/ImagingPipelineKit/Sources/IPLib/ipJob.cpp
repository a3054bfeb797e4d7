/*
 * Runs image data through a chain of up to kIPMaxXforms transforms, one transform call at a time.
 * Input is staged in gbIn, rows pass between neighbours through a pair of middle buffers, and
 * output waits in gbOut until the caller has room for it. The caller opens a job, may set a result
 * mask and input traits, then calls ip_convert() repeatedly, passing a null input buffer once the
 * data has ended, until it reports IPR_DONE, and finally closes the job. iOwner names the
 * transform that must take the waiting row, and each transform's eState decides when it runs.
 */
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ip_job_detail {

// Results the caller cannot mask out, since a loop around ip_convert() needs them to know when to
// stop.
constexpr IP_RESULT kAlwaysInMask = IPR_DONE | IPR_FATAL | IPR_INPUT_ERROR;
// Room assumed when the caller passes no output buffer, large enough to stand for no limit yet
// within a signed 32-bit position.
constexpr uint32_t kDiscardRoom = 0x0FFFFFFF;
constexpr uint32_t kMinStagingLen = 4000;
// Every buffer gets a little slack past its capacity.
constexpr uint32_t kBufferSlack = 12;

// Returns zeroed memory, or null on failure, to be released with std::free. Widening to size_t
// before adding the slack keeps a large capacity from wrapping where size_t has 64 bits.
uint8_t* allocBuffer(uint32_t capacity) {
  return static_cast<uint8_t*>(std::calloc(1, size_t{capacity} + kBufferSlack));
}

bool jobIsValid(const IP_JOB_s* job) { return job != nullptr && job->dwValidChk == kIPJobMagic; }

// Depends on the order of the state values, so a new state must be placed on the correct side of
// XS_READY.
bool pastHeader(const IP_JOB_XFORM_s& xf) { return xf.eState >= XS_READY; }

// Reallocates the staging buffer to `capacity`, keeping the unread bytes at its front.
bool resizeStaging(IP_GENBUF_s& gb, uint32_t capacity) {
  // The new buffer is obtained before the old one is freed, so a failure leaves the staging buffer
  // as it was. The capacity must be at least dwValidLen. dwFilePos stays, because the unread bytes
  // keep their place in the file.
  uint8_t* fresh = allocBuffer(capacity);
  if (fresh == nullptr) return false;
  if (gb.dwValidLen > 0) std::memcpy(fresh, gb.pbBuf + gb.dwValidStart, gb.dwValidLen);
  std::free(gb.pbBuf);
  gb.pbBuf = fresh;
  gb.dwBufLen = capacity;
  gb.dwValidStart = 0;
  return true;
}

}  // namespace ip_job_detail

using namespace ip_job_detail;

void ip_fatal_hook(int /*value*/) {}

IP_RESULT ip_open(int count, const IP_XFORM_SPEC_s* specs, int clientBytes, IP_JOB_HANDLE* outJob) {
  if (count <= 0 || count > kIPMaxXforms || specs == nullptr || clientBytes < 0 || outJob == nullptr) return IPR_FATAL;
  // All transforms are looked up before anything is allocated, so an unknown type needs no
  // cleanup. An explicit table takes precedence over the type.
  for (int i = 0; i < count; ++i) {
    const IP_XFORM_TBL_s* tbl = specs[i].pXform ? specs[i].pXform : ip_xform_table_for_type(specs[i].eXform);
    if (tbl == nullptr) return IPR_FATAL;
  }
  // The client's bytes follow the job in the same block and go with it in ip_close(). Zeroing
  // leaves unused buffers and handles null, which ip_close() relies on.
  auto* job = static_cast<IP_JOB_s*>(std::calloc(1, sizeof(IP_JOB_s) + static_cast<size_t>(clientBytes)));
  if (job == nullptr) return IPR_FATAL;
  job->dwValidChk = kIPJobMagic;
  // Zero would name the first transform as owner of a waiting row, so "none" has to be set
  // explicitly.
  job->iOwner = -1;
  job->wResultMask = kAlwaysInMask;
  job->wNumXforms = static_cast<uint16_t>(count);
  for (int i = 0; i < count; ++i) {
    IP_JOB_XFORM_s& xf = job->xfArray[i];
    xf.eState = XS_UNOPENED;
    xf.pXform = specs[i].pXform ? specs[i].pXform : ip_xform_table_for_type(specs[i].eXform);
    xf.readTap = specs[i].readTap;
    xf.writeTap = specs[i].writeTap;
    xf.tapContext = specs[i].tapContext;
    // The settings are copied, so the specs may go away after this call. tapContext is kept only
    // as a pointer and must stay valid for as long as the taps can run.
    std::memcpy(xf.aXformInfo, specs[i].aXformInfo, sizeof xf.aXformInfo);
  }
  *outJob = job;
  return IPR_DONE;
}

IP_RESULT ip_close(IP_JOB_HANDLE job) {
  if (!jobIsValid(job)) return IPR_FATAL;
  std::free(job->pbMidCurrent);
  std::free(job->pbMidSpare);
  std::free(job->gbIn.pbBuf);
  std::free(job->gbOut.pbBuf);
  for (int i = 0; i < job->wNumXforms; ++i) {
    IP_JOB_XFORM_s& xf = job->xfArray[i];
    // A job may be closed early, when some of its transforms were never opened and have no handle.
    if (xf.hXform != nullptr) xf.pXform->close(xf.hXform);
    xf.hXform = nullptr;
  }
  job->dwValidChk = 0;
  std::free(job);
  return IPR_DONE;
}

IP_RESULT ip_set_result_mask(IP_JOB_HANDLE job, IP_RESULT mask) {
  if (!jobIsValid(job)) return IPR_FATAL;
  job->wResultMask = static_cast<IP_RESULT>(mask | kAlwaysInMask);
  return IPR_DONE;
}

IP_RESULT ip_set_default_input_traits(IP_JOB_HANDLE job, const IP_IMAGE_TRAITS_s* traits) {
  if (!jobIsValid(job) || traits == nullptr || job->wNumXforms == 0) return IPR_FATAL;
  IP_JOB_XFORM_s& first = job->xfArray[0];
  // The first transform receives these traits when ip_convert() opens it, so a later change would
  // not reach it.
  if (first.eState != XS_UNOPENED) return IPR_FATAL;
  first.inTraits = *traits;
  // A value below 0x10000 is taken as whole dots per inch and turned into 16.16 fixed point: 300
  // becomes 19660800. A value already in that form is left alone.
  if (first.inTraits.lHorizDPI < 0x10000) first.inTraits.lHorizDPI = static_cast<int32_t>(static_cast<uint32_t>(first.inTraits.lHorizDPI) << 16);
  if (first.inTraits.lVertDPI < 0x10000) first.inTraits.lVertDPI = static_cast<int32_t>(static_cast<uint32_t>(first.inTraits.lVertDPI) << 16);
  return IPR_DONE;
}

// Input traits are ready once the first transform has parsed its header, output traits once the
// last one has. Asking sooner returns IPR_FATAL but leaves the job usable.
IP_RESULT ip_get_traits(IP_JOB_HANDLE job, IP_IMAGE_TRAITS_s* inTraits, IP_IMAGE_TRAITS_s* outTraits) {
  if (!jobIsValid(job) || job->wNumXforms == 0) return IPR_FATAL;
  if (inTraits != nullptr) {
    if (!pastHeader(job->xfArray[0])) return IPR_FATAL;
    *inTraits = job->xfArray[0].inTraits;
  }
  if (outTraits != nullptr) {
    const IP_JOB_XFORM_s& last = job->xfArray[job->wNumXforms - 1];
    if (!pastHeader(last)) return IPR_FATAL;
    *outTraits = last.outTraits;
  }
  return IPR_DONE;
}

IP_RESULT ip_get_output_row_count(IP_JOB_HANDLE job, int32_t* outRows) {
  if (!jobIsValid(job) || outRows == nullptr) return IPR_FATAL;
  *outRows = job->lOutRows;
  return IPR_DONE;
}

// Loops until a result in the mask occurs, output cannot be delivered further, or more input is
// needed. Without row results in the mask, one call may process many rows. inNextPos gives the
// file position from which the caller must supply its next bytes.
IP_RESULT ip_convert(IP_JOB_HANDLE job, uint32_t inAvail, const uint8_t* inBuf, uint32_t* inUsed, int32_t* inNextPos,
                     uint32_t outAvail, uint8_t* outBuf, uint32_t* outUsed, int32_t* outThisPos) {
  // Cleared before the other checks, so a caller that gets IPR_FATAL from them does not read stale
  // counts.
  if (inUsed != nullptr) *inUsed = 0;
  if (outBuf != nullptr && outUsed != nullptr) *outUsed = 0;
  if (inUsed == nullptr || inNextPos == nullptr) return IPR_FATAL;
  if (outBuf != nullptr && (outUsed == nullptr || outThisPos == nullptr)) return IPR_FATAL;
  if (!jobIsValid(job) || job->wNumXforms == 0) return IPR_FATAL;
  if (inBuf == nullptr) inAvail = 0;

  // In discard mode the caller's outUsed and outThisPos are left alone.
  uint32_t discardUsed = 0;
  int32_t discardPos = 0;
  uint32_t& delivered = outBuf != nullptr ? *outUsed : discardUsed;
  int32_t& deliveredPos = outBuf != nullptr ? *outThisPos : discardPos;
  uint32_t room = outBuf != nullptr ? outAvail : kDiscardRoom;

  const int last = job->wNumXforms - 1;
  IP_RESULT result = 0;
  auto fatal = [] { return IPR_FATAL; };

  for (;;) {
    // 1. Deliver held output, one contiguous piece per call.
    if (delivered == 0) deliveredPos = job->gbOut.dwFilePos;
    IP_GENBUF_s& gbOut = job->gbOut;
    if (gbOut.dwValidLen > 0) {
      // One call returns a single run of file positions. If 100 bytes from position 0 were
      // delivered and the held piece starts at 500, it waits for the next call, which reports 500
      // in outThisPos.
      if (deliveredPos + static_cast<int32_t>(delivered) != gbOut.dwFilePos) break;
      const uint32_t n = std::min(gbOut.dwValidLen, room);
      if (outBuf != nullptr) std::memcpy(outBuf + delivered, gbOut.pbBuf + gbOut.dwValidStart, n);
      gbOut.dwValidStart += n;
      gbOut.dwValidLen -= n;
      gbOut.dwFilePos += static_cast<int32_t>(n);
      delivered += n;
      room -= n;
      // The caller's buffer is full; the rest stays in gbOut for the next call.
      if (gbOut.dwValidLen > 0) break;
      gbOut.dwValidStart = 0;
    }
    // 2.-3.
    if (job->bInsertPending) {
      // Set when the last transform allowed an insertion after its row. Reporting it only here
      // means that row has been delivered in full first.
      job->bInsertPending = false;
      result |= IPR_INSERT_OK;
    }
    // Tested after delivery, so the caller receives a row's bytes together with the flag
    // announcing it.
    if ((result & job->wResultMask) != 0) break;

    // 4. Choose the transform to run.
    int i = -1;
    // A waiting row comes first, since the middle buffers hold only one. Next come busy
    // transforms, searched from the end so that later stages drain before earlier ones add more.
    // Otherwise the first unfinished transform runs: with states ready, busy, ready, the middle
    // one is chosen.
    if (job->iOwner >= 0) {
      i = job->iOwner;
    } else {
      for (int k = last; k >= 0 && i < 0; --k)
        if (job->xfArray[k].eState == XS_BUSY) i = k;
      for (int k = 0; k <= last && i < 0; ++k)
        if (job->xfArray[k].eState != XS_DONE) i = k;
    }
    if (i < 0) {
      IP_JOB_XFORM_s& lastXf = job->xfArray[last];
      // Everything is finished, so input the caller still offers is counted as used and the next
      // position moves past it.
      const uint32_t untaken = inAvail - *inUsed;
      *inUsed = inAvail;
      *inNextPos = job->gbIn.dwFilePos + static_cast<int32_t>(job->gbIn.dwValidLen + untaken);
      // The row count may have been an estimate made at the header; it is lowered to the rows
      // really produced, never raised. finalTraits() then has the last word.
      if (lastXf.outTraits.lNumRows > job->lOutRows) lastXf.outTraits.lNumRows = job->lOutRows;
      result |= IPR_DONE;
      lastXf.pXform->finalTraits(lastXf.hXform, &lastXf.outTraits);
      job->xfArray[0].inTraits.lNumRows = job->lInRows;
      result |= IPR_HEADER_PARSED;
      return static_cast<IP_RESULT>(result & job->wResultMask);
    }

    // 5. Prepare it.
    IP_JOB_XFORM_s& xf = job->xfArray[i];
    const IP_XFORM_TBL_s* tbl = xf.pXform;
    bool flushing = xf.eState == XS_FLUSHING;
    if (xf.eState == XS_READY) {
      // The first transform's input ends when the caller passes null and staging is empty; a later
      // one's ends when its predecessor is done and no row waits for it. Flushing then lasts until
      // the transform answers IPR_DONE.
      const bool inputEnded = i == 0 ? (inBuf == nullptr && job->gbIn.dwValidLen == 0)
                                     : (job->xfArray[i - 1].eState == XS_DONE && job->iOwner != i);
      if (inputEnded) {
        xf.eState = XS_FLUSHING;
        flushing = true;
      }
    }
    if (xf.eState == XS_UNOPENED) {
      if (i > 0) {
        // The predecessor's output traits become this transform's input traits, and they exist
        // only after its header is parsed.
        if (!pastHeader(job->xfArray[i - 1])) return fatal();
        xf.inTraits = job->xfArray[i - 1].outTraits;
      }
      uint32_t headerSize = 0;
      if (tbl->open(&xf.hXform) != IPR_DONE) return fatal();
      if (tbl->setInputTraits(xf.hXform, &xf.inTraits) != IPR_DONE) return fatal();
      if (tbl->setSpec(xf.hXform, xf.aXformInfo) != IPR_DONE) return fatal();
      if (tbl->headerBufferSize(xf.hXform, &headerSize) != IPR_DONE) return fatal();
      if (i == 0) {
        // A minimum of one byte makes the first transform wait for some data even if it asks for
        // no header.
        headerSize = std::max<uint32_t>(headerSize, 1);
        std::free(job->gbIn.pbBuf);
        job->gbIn = IP_GENBUF_s{allocBuffer(headerSize), headerSize, 0, 0, 0};
        if (job->gbIn.pbBuf == nullptr) return fatal();
      } else if (headerSize != 0) {
        // Only the first transform may ask for header bytes; the others learn what they need from
        // the traits passed along.
        return fatal();
      }
      xf.dwMinInBufLen = headerSize;
      xf.eState = XS_HEADER;
    }
    const bool prepared = xf.eState == XS_HEADER || xf.eState == XS_READY;
    if (prepared) {
      if (i == 0) {
        IP_GENBUF_s& gbIn = job->gbIn;
        if (inBuf != nullptr) {
          // Unread bytes move to the front only when the space left from their start is too small.
          // With 4000 bytes, a start of 3500 and a minimum of 600, only 500 remain, so they move.
          // The ranges can overlap, hence memmove.
          if (gbIn.dwBufLen - gbIn.dwValidStart < xf.dwMinInBufLen && gbIn.dwValidStart > 0) {
            std::memmove(gbIn.pbBuf, gbIn.pbBuf + gbIn.dwValidStart, gbIn.dwValidLen);
            gbIn.dwValidStart = 0;
          }
          const uint32_t free = gbIn.dwBufLen - gbIn.dwValidStart - gbIn.dwValidLen;
          const uint32_t n = std::min(free, inAvail - *inUsed);
          std::memcpy(gbIn.pbBuf + gbIn.dwValidStart + gbIn.dwValidLen, inBuf + *inUsed, n);
          gbIn.dwValidLen += n;
          *inUsed += n;
          // Bytes already staged are kept for the next call. With a null inBuf this test is not
          // reached, so a short remainder at the end still gets to the transform.
          if (gbIn.dwValidLen < xf.dwMinInBufLen) break;  // more input is needed
        }
      } else if (job->iOwner != i || job->dwMidValidLen == 0) {
        // A predecessor that finished without any output leaves a header to
        // parse from nothing (a zero-row image); anything else is a fault.
        const bool emptyEnd = xf.eState == XS_HEADER && job->xfArray[i - 1].eState == XS_DONE && job->iOwner < 0;
        if (!emptyEnd) return fatal();
      }
    }

    // 6.
    if (i == last && xf.eState != XS_HEADER && job->gbOut.dwValidLen != 0) return fatal();

    // 7. Call it.
    const uint8_t* in = nullptr;
    uint32_t inLen = 0;
    if (!flushing) {
      if (i == 0) {
        in = job->gbIn.pbBuf + job->gbIn.dwValidStart;
        inLen = job->gbIn.dwValidLen;
      } else {
        in = job->pbMidCurrent;
        inLen = job->dwMidValidLen;
      }
    }
    // A transform before the last writes to the spare buffer, so it can still be reading its own
    // row from the current one.
    uint8_t* out = i == last ? job->gbOut.pbBuf : job->pbMidSpare;
    const uint32_t outLen = i == last ? job->gbOut.dwBufLen : job->dwMidLen;
    uint32_t used = 0;
    uint32_t written = 0;
    int32_t nextPos = 0;
    int32_t thisPos = 0;
    const bool inHeader = xf.eState == XS_HEADER;
    // A waiting row belongs to its owner alone, so a busy transform elsewhere in the chain is
    // offered no bytes.
    if (!flushing && i > 0 && job->iOwner != i) inLen = 0;
    IP_RESULT answer = 0;
    if (inHeader) {
      answer = tbl->parseHeader(xf.hXform, inLen, in, &used, &nextPos, &xf.inTraits, &xf.outTraits);
    } else {
      answer = tbl->convert(xf.hXform, inLen, in, &used, &nextPos, outLen, out, &written, &thisPos);
    }
    // 8.
    if ((answer & IPR_FATAL) != 0) return fatal();
    if (used > inLen || (!inHeader && written > outLen)) return fatal();

    // A first transform that neither took nor gave anything needs more input.
    // When none will come, a staged remainder it cannot use is dropped so that
    // it flushes; a header that cannot complete, or a full staging buffer it
    // cannot use, would otherwise spin for ever.
    if (i == 0 && prepared && used == 0 && written == 0 && (answer & IPR_DONE) == 0) {
      const bool stagingFull = job->gbIn.dwValidStart + job->gbIn.dwValidLen >= job->gbIn.dwBufLen;
      if (inBuf != nullptr && !stagingFull) break;
      if (inBuf == nullptr && !inHeader && job->gbIn.dwValidLen > 0) {
        // The dropped bytes still count as passed, which keeps inNextPos correct. With staging
        // empty, the next round switches the transform to flushing.
        job->gbIn.dwFilePos += static_cast<int32_t>(job->gbIn.dwValidLen);
        job->gbIn.dwValidStart = 0;
        job->gbIn.dwValidLen = 0;
        continue;
      }
      return fatal();
    }

    // 9. Input bookkeeping.
    if (used > 0) {
      // Called before the bookkeeping below, while dwFilePos still names the first byte the first
      // transform has just used.
      if (xf.readTap != nullptr) xf.readTap(job, &xf.inTraits, used, in, job->gbIn.dwFilePos, xf.tapContext);
      if (i > 0) {
        // Rows are handed over whole: taking even part of one releases the buffer.
        job->dwMidValidLen = 0;
        job->iOwner = -1;
      }
    } else if (i > 0 && prepared && (answer & IPR_ROW_PRODUCED) != 0 && job->iOwner == i) {
      // Only a transform that was offered the pending row takes it by
      // producing one; a busy transform (padding rows) leaves it waiting.
      job->dwMidValidLen = 0;
      job->iOwner = -1;
    }
    if (i == 0 && prepared) {
      IP_GENBUF_s& gbIn = job->gbIn;
      if (used < gbIn.dwValidLen) {
        gbIn.dwValidStart += used;
        gbIn.dwFilePos += static_cast<int32_t>(used);
        gbIn.dwValidLen -= used;
        // A transform may ask to continue elsewhere. With position 1000, 300 bytes staged and 100
        // used, 1100 is expected; if it answers 5000, the other 200 bytes are dropped and the
        // caller is told to go on from 5000.
        if (gbIn.dwFilePos != nextPos) {
          gbIn.dwValidStart = 0;
          gbIn.dwValidLen = 0;
          gbIn.dwFilePos = nextPos;
        }
      } else {
        gbIn.dwValidStart = 0;
        gbIn.dwValidLen = 0;
        gbIn.dwFilePos = nextPos;
      }
    }

    // 10. Output bookkeeping.
    if (written > 0) {
      if (xf.writeTap != nullptr) xf.writeTap(job, &xf.outTraits, written, out, thisPos, xf.tapContext);
      if (i == last) {
        job->gbOut.dwValidStart = 0;
        job->gbOut.dwValidLen = written;
        job->gbOut.dwFilePos = thisPos;
      } else {
        // Only one row may wait between transforms. The check follows the input bookkeeping, so a
        // transform can take a row and produce the next in one call.
        if (job->dwMidValidLen != 0) return fatal();
        job->iOwner = i + 1;
        // The row just written becomes the current one for its new owner, without copying.
        std::swap(job->pbMidCurrent, job->pbMidSpare);
        job->dwMidValidLen = written;
      }
    }

    if (inHeader) {
      // 11. The header is complete: size the buffers once.
      if ((answer & IPR_DONE) == 0) continue;
      uint32_t minIn = 0;
      uint32_t minOut = 0;
      if (tbl->bufferSizes(xf.hXform, &minIn, &minOut) != IPR_DONE) return fatal();
      xf.dwMinInBufLen = minIn;
      xf.dwMinOutBufLen = minOut;
      // Until now staging held only the header size. It grows to at least 4000 bytes and never
      // below what is still unread.
      if (i == 0 && !resizeStaging(job->gbIn, std::max({minIn, kMinStagingLen, job->gbIn.dwValidLen}))) return fatal();
      // All neighbours share the two middle buffers, so they grow to the largest need seen. If the
      // first transform writes 2000 bytes and the second wants 2500, both buffers become 2500.
      uint32_t need = i > 0 ? minIn : 0;
      if (i != last) need = std::max(need, minOut);
      if (job->dwMidLen < need) {
        uint8_t* current = allocBuffer(need);
        uint8_t* spare = allocBuffer(need);
        if (current == nullptr || spare == nullptr) {
          std::free(current);
          std::free(spare);
          return fatal();
        }
        // The second or a later transform usually parses its header while a row waits for it, and
        // that row must survive the change of buffers. The spare holds nothing worth keeping.
        if (job->dwMidValidLen > 0) std::memcpy(current, job->pbMidCurrent, job->dwMidValidLen);
        std::free(job->pbMidCurrent);
        std::free(job->pbMidSpare);
        job->pbMidCurrent = current;
        job->pbMidSpare = spare;
        job->dwMidLen = need;
      }
      if (i == last) {
        const uint32_t cap = std::max(minOut, kMinStagingLen);
        std::free(job->gbOut.pbBuf);
        job->gbOut.pbBuf = allocBuffer(cap);
        if (job->gbOut.pbBuf == nullptr) return fatal();
        job->gbOut.dwBufLen = cap;
        result |= IPR_HEADER_PARSED;
      }
      // Without IPR_WANTS_INPUT the transform still has work of its own and is run again before
      // new input is fetched.
      xf.eState = (answer & IPR_WANTS_INPUT) != 0 ? XS_READY : XS_BUSY;
      continue;
    }

    // 12. State after convert.
    if (i == 0) {
      // Consumed rows are counted at the first transform and produced rows at the last; what
      // passes between them is not reported to the caller.
      if ((answer & IPR_ROW_CONSUMED) != 0) {
        ++job->lInRows;
        result |= IPR_ROW_CONSUMED;
      }
      if ((answer & IPR_NEW_PAGE) != 0) {
        ++job->iInPages;
        result |= IPR_NEW_INPUT_PAGE;
      }
    }
    if (i == last) {
      if ((answer & IPR_ROW_PRODUCED) != 0) {
        ++job->lOutRows;
        result |= IPR_ROW_PRODUCED;
      }
      if ((answer & IPR_NEW_PAGE) != 0) {
        ++job->iOutPages;
        result |= IPR_NEW_PAGE;
      }
      // Held back until the next round has delivered this row, and only when the caller's mask
      // asks for it.
      if ((answer & IPR_INSERT_OK) != 0 && (job->wResultMask & IPR_INSERT_OK) != 0) job->bInsertPending = true;
    } else if ((answer & IPR_NEW_PAGE) != 0 && job->xfArray[i + 1].hXform != nullptr) {
      // A following transform that is not open yet has no handle and is not told of the page.
      job->xfArray[i + 1].pXform->startPage(job->xfArray[i + 1].hXform);
    }
    if ((answer & IPR_DONE) != 0) {
      xf.eState = XS_DONE;
    } else if (!flushing) {
      // A flushing transform keeps its state here, so it never goes back to expecting input.
      xf.eState = (answer & IPR_WANTS_INPUT) != 0 ? XS_READY : XS_BUSY;
    }
  }

  *inNextPos = job->gbIn.dwFilePos + static_cast<int32_t>(job->gbIn.dwValidLen);
  // Set again on each return after the last header, so a caller whose mask includes it need not
  // catch one particular call.
  if (pastHeader(job->xfArray[last])) result |= IPR_HEADER_PARSED;
  return static_cast<IP_RESULT>(result & job->wResultMask);
}
