#pragma once
// The events both scan screen variants send when a scan or a preview
// starts. The analytics environment drops them while the user's opt-in is
// off and adds the user identifier as dimension 1. Main thread.

class MPScanInfo;

namespace scan_variant_analytics {

// "Perform scan with input type" / content type, and "Perform scan with
// input source" / input source.
void trackScanStarted(const MPScanInfo& info);
// "Perform scan preview", no action.
void trackPreviewStarted();

} // namespace scan_variant_analytics
