/*
 * Holds the PLATFORM_DEFINE_CLASS counterparts of the header's two PLATFORM_CLASS declarations.
 */
#include "PrintKit/PrintService/Jobs/GBPrintJob.h"

PLATFORM_DEFINE_CLASS(GBPrintJob);
PLATFORM_DEFINE_CLASS(GBPrintJobErrorInfo);
