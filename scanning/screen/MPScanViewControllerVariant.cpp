// The scan screen's class operation that picks the device's variant.

#include "platform/foundation/Device.h"
#include "scanning/screen/MPScanViewController.h"
#include "scanning/screen/MPiPadScanViewController.h"
#include "scanning/screen/MPiPhoneScanViewController.h"

std::shared_ptr<MPScanViewController> MPScanViewController::scanViewController()
{
    if (platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad)
        return makeScreen<MPiPadScanViewController>();
    return makeScreen<MPiPhoneScanViewController>();
}
