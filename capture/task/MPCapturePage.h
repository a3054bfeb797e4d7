#pragma once
// A page photographed with the camera or imported from the photo library
// in document capture: a scan page named "capture …" instead of "scan …".
// Lives on the main thread.

#include <memory>
#include <string>

#include "scanning/MPScanPage.h"

class MPCapturePage final : public MPScanPage {
    PLATFORM_CLASS(MPCapturePage, MPScanPage)
public:
    using MPScanPage::MPScanPage;

    [[nodiscard]] static std::shared_ptr<MPCapturePage> capturePage() { return std::make_shared<MPCapturePage>(0u); }

    // "capture007 2015_03_09 14-05-31"; for index 0 the name without index.
    [[nodiscard]] std::string name() const override;
    // "capture 2015_03_09 14-05-31": the proposed name of a saved capture.
    [[nodiscard]] std::string nameWithoutIndex() const override;
};
