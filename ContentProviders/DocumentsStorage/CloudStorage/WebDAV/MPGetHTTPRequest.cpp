/*
 * Registers the GET class; serialising is inherited and clears any body.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPGetHTTPRequest.h"

PLATFORM_DEFINE_CLASS(MPGetHTTPRequest);
