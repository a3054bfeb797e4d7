#pragma once
// Which printer is the current, available device, as the data-model thread
// needs to know for its housekeeping: the processor of that printer is kept
// however long it is idle and keeps its memory cache. The device model sits
// above this library, so it installs the answer here; until it does, no
// address belongs to an available current device.
//
// The function is called on the data-model thread.

#include <functional>

class MPIPAddress;

using MPTOVACurrentDeviceProbe = std::function<bool(const MPIPAddress& host)>;

// True when the current device is available and `host` describes it.
bool MPTOVAIsAddressOfAvailableCurrentDevice(const MPIPAddress& host);
void MPTOVASetCurrentDeviceProbe(MPTOVACurrentDeviceProbe probe);
