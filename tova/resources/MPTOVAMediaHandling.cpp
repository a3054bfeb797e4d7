/*
 * Fills the media capability, input tray and tray list objects from XML by element path. The tray
 * list has the coder build the tray objects, and each tray then reads its own children.
 */
#include "tova/resources/MPTOVAMediaHandling.h"

#include "core/xml/MPXMLCoder.h"

PLATFORM_DEFINE_CLASS(MPTOVAMediaCap);
PLATFORM_DEFINE_CLASS(MPTOVAInputTray);
PLATFORM_DEFINE_CLASS(MPTOVAMediaHandlingDyn);

bool MPTOVAMediaCap::initWithXMLCoder(MPXMLCoder& coder)
{
    m_supportedMediaSizes = coder.decodeArrayOfStringsforKey("MediaSizeNameSupport/MediaSizeName");
    m_supportedMediaTypes = coder.decodeArrayOfStringsforKey("MediaTypeSupport/MediaType");
    // Success is returned whatever was found: a missing element leaves an empty member and does
    // not fail the document.
    return true;
}

bool MPTOVAInputTray::initWithXMLCoder(MPXMLCoder& coder)
{
    m_inputBin = coder.decodeStringForKey("InputBin");
    m_trayState = coder.decodeStringForKey("TrayState");
    m_mediaSizeName = coder.decodeStringForKey("MediaSizeName");
    m_mediaSizeWidth = coder.decodeNumberForKey("MediaSizeDimensions/Width");
    m_mediaSizeWidthUnit = coder.decodeStringForKey("MediaSizeDimensions/Unit");
    return true;
}

bool MPTOVAMediaHandlingDyn::initWithXMLCoder(MPXMLCoder& coder)
{
    m_inputTrays = coder.decodeArrayOfObjects<MPTOVAInputTray>("InputTray");
    return true;
}
