/*
 * Holds the out-of-line class definition for the abstract settings row.
 */
#include "scanning/settings/MPScanSettingCell.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPScanSettingCell);
