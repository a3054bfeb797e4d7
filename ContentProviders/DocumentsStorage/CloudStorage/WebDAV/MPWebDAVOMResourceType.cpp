#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMResourceType.h"

#include "core/xml/MPXMLCoder.h"

PLATFORM_DEFINE_CLASS(MPWebDAVOMResourceType);

bool MPWebDAVOMResourceType::initWithXMLCoder(MPXMLCoder& coder)
{
    // An empty element reads as an empty text, a missing one as none.
    m_collection = coder.decodeStringForKey("collection").has_value();
    return true;
}
