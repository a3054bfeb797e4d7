#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxLoginViewController.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPBoxLoginViewController);
