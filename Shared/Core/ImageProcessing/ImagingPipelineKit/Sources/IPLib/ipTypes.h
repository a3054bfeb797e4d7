// Records and result bits shared by the pipeline job core and its transforms.
// Plain data: a job and its transforms live on the thread that drives them.
#pragma once

#include <cstdint>

using IP_RESULT = uint16_t;

inline constexpr IP_RESULT IPR_WANTS_INPUT = 0x0001;
inline constexpr IP_RESULT IPR_HEADER_PARSED = 0x0002;
inline constexpr IP_RESULT IPR_ROW_CONSUMED = 0x0004;
inline constexpr IP_RESULT IPR_ROW_PRODUCED = 0x0008;
inline constexpr IP_RESULT IPR_INPUT_ERROR = 0x0010;
inline constexpr IP_RESULT IPR_FATAL = 0x0020;
inline constexpr IP_RESULT IPR_NEW_INPUT_PAGE = 0x0040;
inline constexpr IP_RESULT IPR_NEW_PAGE = 0x0080;
inline constexpr IP_RESULT IPR_INSERT_OK = 0x0100;
inline constexpr IP_RESULT IPR_DONE = 0x0200;

// DPI values are 16.16 fixed point; a row count of 0 or less is unknown.
struct IP_IMAGE_TRAITS_s {
  int32_t iPixelsPerRow;
  int32_t iBitsPerPixel;
  int32_t iComponentsPerPixel;
  int32_t lHorizDPI;
  int32_t lVertDPI;
  int32_t lNumRows;
  int32_t iNumPages;
  int32_t iPageNum;
};

// One 8-byte parameter slot, read in whichever view the transform chooses.
union IP_XFORM_SLOT_u {
  uint32_t dword;
  void* pvoid;
  int64_t int64;
  uint8_t rgb[3];
  float fl;
};
static_assert(sizeof(IP_XFORM_SLOT_u) == 8);

inline constexpr int kIPXformSlots = 8;

using IP_XFORM_HANDLE = void*;
struct IP_JOB_s;

using IP_TAP_FN = void (*)(IP_JOB_s* job, const IP_IMAGE_TRAITS_s* traits, uint32_t byteCount, const uint8_t* bytes,
                           int32_t streamPos, void* context);

struct IP_XFORM_TBL_s {
  IP_RESULT (*open)(IP_XFORM_HANDLE* outHandle);
  IP_RESULT (*setInputTraits)(IP_XFORM_HANDLE handle, const IP_IMAGE_TRAITS_s* traits);
  IP_RESULT (*setSpec)(IP_XFORM_HANDLE handle, const IP_XFORM_SLOT_u slots[kIPXformSlots]);
  IP_RESULT (*headerBufferSize)(IP_XFORM_HANDLE handle, uint32_t* outBytes);
  IP_RESULT (*parseHeader)(IP_XFORM_HANDLE handle, uint32_t inAvail, const uint8_t* inBuf, uint32_t* outInUsed,
                           int32_t* outInNextPos, IP_IMAGE_TRAITS_s* inTraits, IP_IMAGE_TRAITS_s* outTraits);
  IP_RESULT (*bufferSizes)(IP_XFORM_HANDLE handle, uint32_t* outMinIn, uint32_t* outMinOut);
  IP_RESULT (*convert)(IP_XFORM_HANDLE handle, uint32_t inAvail, const uint8_t* inBuf, uint32_t* outInUsed,
                       int32_t* outInNextPos, uint32_t outAvail, uint8_t* outBuf, uint32_t* outOutUsed,
                       int32_t* outOutThisPos);
  IP_RESULT (*startPage)(IP_XFORM_HANDLE handle);
  IP_RESULT (*dataInserted)(IP_XFORM_HANDLE handle, uint32_t byteCount);
  IP_RESULT (*close)(IP_XFORM_HANDLE handle);
  IP_RESULT (*finalTraits)(IP_XFORM_HANDLE handle, IP_IMAGE_TRAITS_s* traits);
};

struct IP_XFORM_SPEC_s {
  const IP_XFORM_TBL_s* pXform;  // null: use eXform
  int32_t eXform;                // index into the type table (0..16)
  IP_TAP_FN readTap;
  IP_TAP_FN writeTap;
  void* tapContext;
  IP_XFORM_SLOT_u aXformInfo[kIPXformSlots];
};

enum IP_XFORM_TYPE : int32_t {
  X_FAX_ENCODE = 0,
  X_FAX_DECODE = 1,
  X_ICARAW_ENCODE = 2,
  X_JPG_ENCODE = 3,
  X_JPG_DECODE = 4,
  X_JPG_FIX = 5,
  X_GRAY_2_BI = 6,
  X_BI_2_GRAY = 7,
  X_COLOR_SPACE = 8,
  X_CROP = 9,
  X_ROTATE = 10,
  X_PAD = 11,
  X_CNV_BPP = 12,
  X_PASS_THROUGHT = 13,
  X_LZW_ENCODE = 14,
  X_RLE_ENCODE = 15,
  X_RLE_DECODE = 16,
};
inline constexpr int kIPXformTypeCount = 17;

// Transforms call this just before answering IPR_FATAL: one place to stop in.
void ip_fatal_hook(int value);
