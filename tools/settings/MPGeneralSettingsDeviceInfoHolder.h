#pragma once
// The home screen's printer-settings tile: pushes the printer settings
// menu on a phone, the settings split view on a tablet.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "devices/screens/MPDeviceInfoHolder.h"

class MPGeneralSettingsDeviceInfoHolder : public MPDeviceInfoHolder {
    PLATFORM_CLASS(MPGeneralSettingsDeviceInfoHolder, MPDeviceInfoHolder)
public:
    MPGeneralSettingsDeviceInfoHolder();

    ImageRef icon() const override;
    ImageRef highlightedIcon() const override;
    ImageRef disabledIcon() const override;
    ImageRef footerImage() const override;
    std::optional<std::string> GANName() const override { return std::string("Printer Settings"); }
    std::shared_ptr<platform::ViewController> contentViewController() override;
    bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;
};
