#pragma once
// The photo engine reads its settings ("SelectAlgorithm", "Logging") from
// the application's information dictionary. This installs the lookup over
// the main bundle's Info.plist; string values reach the engine, others are
// ignored. Installing more than once does nothing. Thread-safe.

void TRUXInstallEngineSettings();
