/*
 * Registers the DELETE class; its serialisation is the base's, which clears bodies.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPDeleteHTTPRequest.h"

PLATFORM_DEFINE_CLASS(MPDeleteHTTPRequest);
