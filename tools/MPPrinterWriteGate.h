#pragma once
// Whether a setting may be written to a printer now: it has an address, it
// is not known only through the cloud printing service, it is still the
// devices manager's current device (the same object) and it is available.
// Writers ask just before their first write, so a printer the user left in
// the meantime is never changed.
// Main thread, like the devices manager.

#include <memory>

class MPDevice;

[[nodiscard]] bool MPPrinterMayBeWritten(const std::shared_ptr<MPDevice>& device);
