#pragma once
// The local file-sharing server's place in the launch: its analytics go
// through the application's analytics environment (sent only while the
// user has opted in, with the user identifier), its folder page for a
// computer's browser comes from the help bundle, and the saved sharing
// configuration is applied (nothing listens while sharing is off, the
// default). Main thread only.

#include <memory>

#include "app/analytics/MPGANEnvironment.h"
#include "app/help/MPHelpManager.h"
#include "fileserver/processors/MPWebDAVAnalytics.h"
#include "fileserver/processors/MPWebDAVRequestProcessors.h"

namespace MPLocalFileSharingLaunch {

// Events of the server into `environment`.
[[nodiscard]] MPWebDAVAnalytics::Sink analyticsSink(MPGANEnvironment& environment);
// Pages of the help bundle of `manager` (the default one when null) by
// resource name and the browser's locale ("de-DE": the "de" page).
[[nodiscard]] MPGetHTTPRequestProcessor::HelpPageLocator helpPageLocator(std::shared_ptr<MPHelpManager> manager = nullptr);

// Installs both on the process's environment and help, then brings the
// server in line with the saved configuration.
void startLocalFileSharing();

} // namespace MPLocalFileSharingLaunch
