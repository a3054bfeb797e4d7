#pragma once
// The views both scan progress panels share: the status line and the
// Cancel button (a plain colour where its picture is missing).
// Main thread only.

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace ScanProgressLooks {

[[nodiscard]] std::shared_ptr<platform::Label> makeStatusLabel();
[[nodiscard]] std::shared_ptr<platform::Button> makeCancelButton();

} // namespace ScanProgressLooks
