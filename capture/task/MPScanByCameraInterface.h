#pragma once
// The "scan.by.camera" capability: whether this phone can capture
// documents with its back camera. It belongs to the phone, not to a
// printer, so every request for one answers the one shared instance and no
// printer's traits call for it.
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "devices/MPInterface.h"

class MPDeviceTraits;

class MPScanByCameraInterface final : public MPInterface {
    PLATFORM_CLASS(MPScanByCameraInterface, MPInterface)
public:
    static constexpr const char* kIdentifier = "scan.by.camera";
    static constexpr unsigned kOrder = 30;

    [[nodiscard]] static std::shared_ptr<MPScanByCameraInterface> sharedInterface();
    // The serial number plays no part: the shared instance.
    [[nodiscard]] static std::shared_ptr<MPInterface> initWithSerialNumber(const std::optional<std::string>& serialNumber);
    [[nodiscard]] static bool isSuitableForDeviceTraits(const MPDeviceTraits&) { return false; }

    // A camera source exists and the device model is recent enough.
    [[nodiscard]] static bool isCameraAvailable();
    // The device model test on the machine name.
    [[nodiscard]] static bool isCurrentDeviceHaveEnoughCameraResolution();
    // The test itself: "iPhone" above 30, "iPad" above 24, "iPod" above 50,
    // the number being the name's digits read together; others fail.
    [[nodiscard]] static bool isMachineNameWithEnoughCameraResolution(std::string_view machine);

    [[nodiscard]] std::string identifier() const override { return kIdentifier; }
    [[nodiscard]] unsigned order() const override { return kOrder; }
    [[nodiscard]] bool isAvailable() const override { return isCameraAvailable(); }
};
