#pragma once
// What the program does for cloud printing at launch, once the defaults
// are registered: the sign-in centre is chosen (an existing portal account
// wins; a user signed in by e-mail keeps that; otherwise the portal where
// the locale offers it, else the e-mail sign-in) and the cloud print client
// made, so that the print screens and the HTML spool generator see the
// real sign-in.
// Main thread only.

#include <memory>

class MPOAuthCenter;

namespace MPCloudPrintLaunch {
void install();
// The choice install() makes, whenever no centre is held.
[[nodiscard]] std::shared_ptr<MPOAuthCenter> chooseDefaultCenter();
} // namespace MPCloudPrintLaunch
