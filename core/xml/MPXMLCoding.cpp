/*
 * Each default operation marks the coder as not implemented, which sets a missing override apart
 * from a plain false.
 */
#include "core/xml/MPXMLCoding.h"

#include "core/xml/MPXMLCoder.h"

bool MPXMLCoding::initWithXMLCoder(MPXMLCoder& coder)
{
    coder.markNotImplemented();
    return false;
}

void MPXMLCoding::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.markNotImplemented();
}

void MPXMLCoding::setupWithXMLCoder(MPXMLCoder& coder)
{
    coder.markNotImplemented();
}
