#pragma once
// Routes the raster print path's analytics events into an analytics
// environment's common send path (the print path sits below the
// application shell and only knows a sink).

class MPGANEnvironment;

// The environment must outlive the installation; uninstall with
// TRUXPrintAnalytics::setSink(nullptr).
void MPGANInstallPrintAnalyticsSink(MPGANEnvironment& environment);
