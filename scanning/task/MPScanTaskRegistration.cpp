// The scan task registers at load time for the scan interface.

#include "app/tasks/MPTaskControllerFactory.h"
#include "scanning/task/MPScanByScannerTaskController.h"

namespace mp_scan_task_registration {

const MPTaskControllerRegistration kScanByScanner(&MPScanByScannerTaskController::staticClass, kMPScanInterfaceIdentifier);

} // namespace mp_scan_task_registration
