// TOVA scan resources as a printer serves them: the first byte picks the
// resource (capabilities, status, buffer information, scan job record),
// the rest is its XML. Decoding gives an object or nothing, never a
// crash; the buffer information is written back as the job would post it.

#include <cstddef>
#include <cstdint>

#include "core/xml/MPXMLCoder.h"
#include "scanning/tova/MPTOVAScanResources.h"

namespace tova_scan_fuzzing {

template <class T>
std::shared_ptr<T> decode(MPXMLCoder& coder)
{
    return std::dynamic_pointer_cast<T>(coder.deserializeRootObjectOfClass(T::staticClass()));
}

void readResource(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    auto coder = MPXMLCoder::initWithXMLData(platform::Data(data + 1, data + size));
    if (!coder)
        return;
    switch (data[0] % 4) {
    case 0:
        if (auto caps = decode<MPTOVAScanCaps>(**coder))
            for (const auto* source : { caps->platenInputSourceCaps.get(), caps->adfInputSourceCaps.get() })
                if (source)
                    (void)source->supportedResolutions.size();
        break;
    case 1: (void)decode<MPTOVAScanStatus>(**coder); break;
    case 2:
        if (auto info = decode<MPTOVAScanBufferInfo>(**coder))
            (void)MPXMLCoder().serializeRootObject(*info, "BufferInfo");
        break;
    default:
        if (auto job = decode<MPTOVAScanJobInfo>(**coder))
            if (job->preScanPage && job->preScanPage->bufferInfo)
                (void)MPXMLCoder().serializeRootObject(*job->preScanPage->bufferInfo, "BufferInfo");
        break;
    }
}

} // namespace tova_scan_fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tova_scan_fuzzing::readResource(data, size);
    return 0;
}
