// Any bytes as each kind of answer the service sends: decoding never
// crashes or hangs, what decodes writes out and reads back equal, and
// reading the same answer again into the decoded tree changes nothing.

#include <cstdlib>
#include <memory>

#include "cloudprint/resources/GBCloudPrintJobResources.h"
#include "cloudprint/resources/GBCloudPrintPreview.h"
#include "cloudprint/resources/GBCloudPrintPrinter.h"
#include "cloudprint/resources/GBCloudPrintRenderJob.h"

namespace fuzz_cloudprint_resource {

template <class T>
void check(const platform::Data& data)
{
    auto decoded = std::make_shared<T>();
    if (!decoded->setupWithXMLData(data))
        return;
    auto again = std::make_shared<T>();
    (void)again->setupWithXMLData(data);
    if (!decoded->isEqual(*again))
        std::abort();
    (void)decoded->entryPoint();
    auto written = decoded->XMLData();
    if (!written)
        return;
    auto reread = std::make_shared<T>();
    if (!reread->setupWithXMLData(*written) || !reread->isEqual(*decoded))
        std::abort();
}

} // namespace fuzz_cloudprint_resource

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    using namespace fuzz_cloudprint_resource;
    const platform::Data data(bytes, bytes + size);
    check<GBCloudPrintPrintJob>(data);
    check<GBCloudPrintPrintJobs>(data);
    check<GBCloudPrintRenderJob>(data);
    check<GBCloudPrintPrinter>(data);
    check<GBCloudPrintPrinterReferences>(data);
    check<GBCloudPrintPrintPreview>(data);
    check<GBCloudPrintErrors>(data);
    return 0;
}
