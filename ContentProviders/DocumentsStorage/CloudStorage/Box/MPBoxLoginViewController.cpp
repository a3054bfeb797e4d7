#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxLoginViewController.h"

PLATFORM_DEFINE_CLASS(MPBoxLoginViewController);
