/*
 * Holds the macro definition that goes with the MPScanResolution class declaration.
 */
#include "scanning/MPScanResolution.h"

PLATFORM_DEFINE_CLASS(MPScanResolution);
