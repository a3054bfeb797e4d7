#pragma once
// Routes the documents storage's and its screens' analytics events into an analytics
// environment's common send path, with the unique user identifier as
// custom dimension 1 (the storage sits below the application shell and
// only knows a sink).

class MPGANEnvironment;

// The environment must outlive the installation; uninstall with
// MPDocumentsStorageAnalytics::setSink(nullptr) and setScreensSink({}).
void MPGANInstallDocumentsAnalyticsSink(MPGANEnvironment& environment);
