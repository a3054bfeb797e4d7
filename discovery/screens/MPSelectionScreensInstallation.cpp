// Hands the device screens what the selection screens provide, when this
// library loads: the search problem view of the printer connection screen,
// and the device icon manager as the one-printer page's icon source.

#include "discovery/screens/MPSelectionScreensInstallation.h"

#include "devices/screens/MPDeviceIconManager.h"
#include "devices/screens/MPPrinterConnectionViewController.h"
#include "discovery/screens/MPDeviceSearchProblemController.h"
#include "discovery/screens/MPOnzAdadeerFoundViewController.h"

namespace selection_screens_installation {

bool install()
{
    MPPrinterConnectionViewController::setSearchProblemControllerFactory(
        []() -> std::shared_ptr<IMPDeviceSearchProblemController> { return MPDeviceSearchProblemController::create(); });
    MPOnzAdadeerFoundViewController::setIconSource(
        [](const std::shared_ptr<MPDevice>& device) { return MPDeviceIconManager::sharedDeviceIconManager()->iconForDevice(device); });
    return true;
}

const bool kSelectionScreensInstalled = install();

} // namespace selection_screens_installation
