/*
 * Maps a transform type number to its function table, so that a job spec can name a transform by
 * number. All types from 0 to 16 have a case, and the order of the cases doesn't matter.
 */
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipXforms.h"

const IP_XFORM_TBL_s* ip_xform_table_for_type(int32_t type) {
  switch (type) {
    case X_FAX_ENCODE: return &faxEncodeTbl;
    case X_FAX_DECODE: return &faxDecodeTbl;
    case X_JPG_DECODE: return &jpgDecodeTbl;
    case X_JPG_ENCODE: return &jpgEncodeTbl;
    case X_JPG_FIX: return &jpgFixTbl;
    case X_CROP: return &cropTbl;
    case X_PAD: return &padTbl;
    case X_ICARAW_ENCODE: return &icaRawEncodeTbl;
    case X_ROTATE: return &rotateTbl;
    case X_COLOR_SPACE: return &colorSpaceTbl;
    case X_CNV_BPP: return &bppTbl;
    case X_BI_2_GRAY: return &biToGrayTbl;
    case X_GRAY_2_BI: return &grayToBiTbl;
    case X_PASS_THROUGHT: return &passThroughTbl;
    case X_LZW_ENCODE: return &lzwEncodeTbl;
    case X_RLE_ENCODE: return &rleEncodeTbl;
    case X_RLE_DECODE: return &rleDecodeTbl;
    // Negative numbers and those from 17 up end here, so a caller must check for null before using
    // the table.
    default: return nullptr;
  }
}
