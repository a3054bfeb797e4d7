// eSCL documents as a printer serves them: the first byte picks the
// document (capabilities, status, scan settings), the rest is its XML.
// Decoding gives an object or nothing, never a crash; what was decoded is
// then read the way the scan service reads it.

#include <cstddef>
#include <cstdint>

#include "core/xml/MPXMLCoder.h"
#include "scanning/escl/MPTOVAUScanCapabilitiesMatcher.h"
#include "scanning/escl/MPTOVAUScanDocuments.h"

namespace escl_fuzzing {

void readInputCaps(const MPTOVAUScanInputSourceCaps* caps)
{
    if (!caps)
        return;
    const auto& matcher = MPTOVAUScanCapabilitiesMatcher::defaultMatcher();
    for (const auto& profile : caps->settingProfiles) {
        if (!profile)
            continue;
        (void)matcher.colorModesFromTOVAValues(profile->colorModes);
        (void)matcher.fileFormatsFromTOVAValues(profile->documentFormats);
        if (profile->supportedResolutions) {
            (void)profile->supportedResolutions->min();
            (void)profile->supportedResolutions->resolutions();
        }
    }
}

void readDocument(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    auto coder = MPXMLCoder::initWithXMLData(platform::Data(data + 1, data + size));
    if (!coder)
        return;
    switch (data[0] % 3) {
    case 0:
        if (auto caps = std::dynamic_pointer_cast<MPTOVAUScanCaps>((*coder)->deserializeRootObjectOfClass(MPTOVAUScanCaps::staticClass()))) {
            readInputCaps(caps->platenInputCaps.get());
            readInputCaps(caps->cameraInputCaps.get());
            if (caps->adfInputCaps) {
                readInputCaps(caps->adfInputCaps->simplexCaps.get());
                readInputCaps(caps->adfInputCaps->duplexCaps.get());
            }
        }
        break;
    case 1:
        if (auto status = std::dynamic_pointer_cast<MPTOVAUScannerStatus>((*coder)->deserializeRootObjectOfClass(MPTOVAUScannerStatus::staticClass()))) {
            if (status->jobs)
                for (const auto& job : *status->jobs)
                    if (job && job->jobURI)
                        (void)job->jobURI->size();
        }
        break;
    default:
        if (auto settings = std::dynamic_pointer_cast<MPTOVAUScanSettings>((*coder)->deserializeRootObjectOfClass(MPTOVAUScanSettings::staticClass())))
            (void)settings->serializedDocument();
        break;
    }
}

} // namespace escl_fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    escl_fuzzing::readDocument(data, size);
    return 0;
}
