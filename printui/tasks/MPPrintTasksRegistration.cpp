// The print tasks register at load time for the print interface, in the
// order the home toolbar lists them (it shows only the composite print tile).

#include "app/tasks/MPTaskControllerFactory.h"
#include "devices/MPPrintInterface.h"
#include "printui/tasks/MPPrintPhotoAlbumsTaskController.h"
#include "printui/tasks/MPPrintSavedFilesTaskController.h"
#include "printui/tasks/MPPrintTaskController.h"

namespace mp_print_tasks_registration {

const MPTaskControllerRegistration kPrint(&MPPrintTaskController::staticClass, MPPrintInterface::kIdentifier);
const MPTaskControllerRegistration kPrintPhotoAlbums(&MPPrintPhotoAlbumsTaskController::staticClass, MPPrintInterface::kIdentifier);
const MPTaskControllerRegistration kPrintSavedFiles(&MPPrintSavedFilesTaskController::staticClass, MPPrintInterface::kIdentifier);

} // namespace mp_print_tasks_registration
