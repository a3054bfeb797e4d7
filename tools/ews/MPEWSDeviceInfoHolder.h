#pragma once
// The advanced settings row of the printer settings menu: it watches the
// printer's embedded web pages ("EWSPages") and whether the administrator
// allows web services, is available while the printer has pages, and
// makes the advanced settings screen once, from the pages known then.
// Main thread only.

#include <memory>

#include "devices/screens/MPDeviceInfoHolder.h"
#include "tools/ews/MPEWSDeviceInfo.h"

class MPFeaturesAvailabilityManager;

class MPEWSDeviceInfoHolder : public MPDeviceInfoHolder {
    PLATFORM_CLASS(MPEWSDeviceInfoHolder, MPDeviceInfoHolder)
public:
    MPEWSDeviceInfoHolder();
    ~MPEWSDeviceInfoHolder() override;

    const std::shared_ptr<MPEWSDeviceInfo>& EWSDeviceInfo() const { return m_EWSDeviceInfo; }
    void setEWSDeviceInfo(const std::shared_ptr<MPEWSDeviceInfo>& info);
    bool isWSAvailable() const { return m_WSAvailable; }
    [[nodiscard]] bool isAvailable() const;

    void updateWithBasicInfo(const std::shared_ptr<MPBasicDeviceInfo>& info) override;
    std::shared_ptr<platform::ViewController> contentViewController() override;

private:
    std::shared_ptr<MPEWSDeviceInfo> m_EWSDeviceInfo;
    std::shared_ptr<MPFeaturesAvailabilityManager> m_availabilityManager;
    bool m_WSAvailable { false };
};
