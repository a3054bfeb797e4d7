#pragma once
// Installs the cloud print screens where the layers below reach them: the
// e-mail printing section of the application settings, the home device
// panel's e-mail printing panel, the portal's login screen for the portal
// centre, the sign-in's analytics, and how the
// registration entry is brought on screen from anywhere. Called once at
// launch on the main thread.

#include <functional>

#include "platform/foundation/URL.h"

// `openEntry` opens the application settings at an e-mail printing URL.
void MPInstallCloudPrintScreens(std::function<void(const platform::URL&)> openEntry);
