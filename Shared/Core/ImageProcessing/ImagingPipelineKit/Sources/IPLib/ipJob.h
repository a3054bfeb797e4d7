// The pipeline job core: opens a chain of transforms, pumps bytes through it
// and closes it. A job belongs to the thread that calls it; nothing here is
// thread-safe.
#pragma once

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipTypes.h"

inline constexpr int kIPMaxXforms = 20;
inline constexpr uint32_t kIPJobMagic = 0xACEC0DE4u;

enum IP_XFORM_STATE : int32_t {
  XS_UNOPENED = 0,
  XS_HEADER = 1,
  XS_READY = 2,
  XS_BUSY = 3,
  XS_FLUSHING = 4,
  XS_DONE = 5,
};

struct IP_GENBUF_s {
  uint8_t* pbBuf;
  uint32_t dwBufLen;
  uint32_t dwValidStart;
  uint32_t dwValidLen;
  int32_t dwFilePos;
};

struct IP_JOB_XFORM_s {
  IP_XFORM_STATE eState;
  const IP_XFORM_TBL_s* pXform;
  IP_TAP_FN readTap;
  IP_TAP_FN writeTap;
  void* tapContext;
  IP_XFORM_SLOT_u aXformInfo[kIPXformSlots];
  IP_XFORM_HANDLE hXform;
  IP_IMAGE_TRAITS_s inTraits;
  IP_IMAGE_TRAITS_s outTraits;
  uint32_t dwMinInBufLen;  // the header buffer size until the header is parsed
  uint32_t dwMinOutBufLen;
};

struct IP_JOB_s {
  IP_GENBUF_s gbIn;
  IP_GENBUF_s gbOut;
  uint8_t* pbMidCurrent;  // holds the pending bytes
  uint8_t* pbMidSpare;    // the next producer writes here
  uint32_t dwMidLen;
  uint32_t dwMidValidLen;
  int32_t iOwner;  // transform the pending bytes are for; -1 for none
  IP_JOB_XFORM_s xfArray[kIPMaxXforms];
  uint16_t wNumXforms;
  uint32_t dwValidChk;
  IP_RESULT wResultMask;
  int32_t lInRows;
  int32_t lOutRows;
  int32_t iInPages;
  int32_t iOutPages;
  bool bInsertPending;
  // client bytes follow the record
};

using IP_JOB_HANDLE = IP_JOB_s*;

[[nodiscard]] IP_RESULT ip_open(int count, const IP_XFORM_SPEC_s* specs, int clientBytes, IP_JOB_HANDLE* outJob);
IP_RESULT ip_close(IP_JOB_HANDLE job);
[[nodiscard]] IP_RESULT ip_set_result_mask(IP_JOB_HANDLE job, IP_RESULT mask);
[[nodiscard]] IP_RESULT ip_set_default_input_traits(IP_JOB_HANDLE job, const IP_IMAGE_TRAITS_s* traits);
[[nodiscard]] IP_RESULT ip_get_traits(IP_JOB_HANDLE job, IP_IMAGE_TRAITS_s* inTraits, IP_IMAGE_TRAITS_s* outTraits);
[[nodiscard]] IP_RESULT ip_convert(IP_JOB_HANDLE job, uint32_t inAvail, const uint8_t* inBuf, uint32_t* inUsed,
                                   int32_t* inNextPos, uint32_t outAvail, uint8_t* outBuf, uint32_t* outUsed,
                                   int32_t* outThisPos);
[[nodiscard]] IP_RESULT ip_get_output_row_count(IP_JOB_HANDLE job, int32_t* outRows);

// The transform table by type, or null for a type this build has no transform for.
[[nodiscard]] const IP_XFORM_TBL_s* ip_xform_table_for_type(int32_t type);
