/*
 * Maps algorithm type numbers to printable names by table index, so the table must follow
 * BNAlgorithmType's order.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNAlgList.h"

namespace trux {

const char* BNAlgorithmName(int32_t type)
{
    static const char* const names[] = {"FlexFRE", "LACE", "DENOISE", "ACE", "PhotoPop", "ResSynth"};
    return type >= 0 && type <= 5 ? names[type] : "Unknown";
}

}  // namespace trux
