// The schema namespace without the settings, for the fuzz targets.
#include "cloudprint/resources/GBCloudPrintObject.h"

std::string GBCloudPrintSchema::namespaceURI()
{
    return "http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20";
}
