/*
 * Reads and writes a calibration state as the text of the root element itself, with no child
 * elements, so one string makes the round trip and the rest of the encoding is namespace
 * attributes.
 */
#include "tova/resources/MPTOVACalibration.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/MPTOVANamespaces.h"

PLATFORM_DEFINE_CLASS(MPTOVACalibrationManifest);
PLATFORM_DEFINE_CLASS(MPTOVACalibrationState);
PLATFORM_DEFINE_CLASS(MPTOVACalibrationSession);

namespace calibration_detail {

constexpr std::string_view kCalibrationNamespace = "/schemas/imaging/con/cnx/markingagentcalibration/2009/04/08";

} // namespace calibration_detail

bool MPTOVACalibrationState::initWithXMLCoder(MPXMLCoder& coder)
{
    m_calibrationState = coder.text();
    return true;
}

void MPTOVACalibrationState::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    const std::string calibration = MPTOVANamespace(calibration_detail::kCalibrationNamespace);
    coder.encodeAttribute(calibration, "xmlns");
    coder.encodeAttribute(kMPXMLSchemaInstanceNamespace, "xmlns:xsi");
    // A schemaLocation is a pair, namespace then schema file, parted by one space.
    coder.encodeAttribute(calibration + " MarkingAgentCalibration_025.xsd", "xsi:schemaLocation");
    if (m_calibrationState)
        coder.encodeString(*m_calibrationState);
}
