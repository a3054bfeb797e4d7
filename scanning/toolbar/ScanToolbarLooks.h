#pragma once
// The views both scan toolbars are made of: the white strip, the summary
// label and the two buttons. A button whose picture is missing gets a
// plain colour of the same kind, so it stays readable.
// Main thread only.

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ScanToolbarLooks {

// Added to the toolbar and pinned to its edges.
[[nodiscard]] std::shared_ptr<platform::ImageView> makeBackground(platform::View& toolbar);
[[nodiscard]] std::shared_ptr<platform::Label> makeSummaryLabel();
[[nodiscard]] std::shared_ptr<platform::Button> makeScanButton();
[[nodiscard]] std::shared_ptr<platform::Button> makePreviewButton();

} // namespace ScanToolbarLooks
