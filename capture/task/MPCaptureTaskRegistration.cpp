// The capture task registers at load time for the camera interface.

#include "app/tasks/MPTaskControllerFactory.h"
#include "capture/task/MPScanByCameraInterface.h"
#include "capture/task/MPScanByCameraTaskController.h"

namespace mp_capture_task_registration {

const MPTaskControllerRegistration kScanByCamera(&MPScanByCameraTaskController::staticClass, MPScanByCameraInterface::kIdentifier);

} // namespace mp_capture_task_registration
