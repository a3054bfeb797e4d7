#pragma once
// How the settings screens read and write scan settings by key: the known
// keys go through the scan settings' own setters (so a new quality or input
// source also sets the resolution); any other key, or a value of the wrong
// kind, goes straight into the attribute dictionary. Registered with the
// settings screens' keyed access when this library loads.
// Main thread only.

namespace MPScanInfoKeyedAccess {

// Registers once; later calls do nothing. The load-time registration
// calls it, so callers need not.
void registerWithSettingValues();

} // namespace MPScanInfoKeyedAccess
