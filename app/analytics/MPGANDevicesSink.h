#pragma once
// Routes the device model's analytics events into an analytics
// environment's common send path (the device model sits below the
// application shell and only knows a sink).

class MPGANEnvironment;

// The environment must outlive the installation; uninstall with
// MPDevicesAnalytics::setSink(nullptr).
void MPGANInstallDevicesAnalyticsSink(MPGANEnvironment& environment);
