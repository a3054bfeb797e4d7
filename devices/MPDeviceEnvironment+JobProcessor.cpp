// Lets a job processor of the print framework (below the devices) keep the
// application working in the background while a run of several jobs goes
// on: installed at load, it forwards to the shared device environment.

#include "PrintKit/PrintService/Processor/MPJobProcessor.h"
#include "devices/MPDeviceEnvironment.h"

namespace device_environment_job_processor_detail {

const bool kInstalled = [] {
    MPJobProcessor::setBackgroundActivitySwitch([](bool allow) { MPDeviceEnvironment::environment()->setAllowBackgroundActivity(allow); });
    return true;
}();

} // namespace device_environment_job_processor_detail
