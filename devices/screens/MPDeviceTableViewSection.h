#pragma once
// A table section bound to one device: other screens' sections derive from
// it and fill their rows from the device in update(), which runs once at
// creation. Lives on the main thread.

#include <memory>

#include "devices/MPDevice.h"
#include "ui/MPTableViewSection.h"

class MPDeviceTableViewSection : public MPTableViewSection {
    PLATFORM_CLASS(MPDeviceTableViewSection, MPTableViewSection)
public:
    template <class Section = MPDeviceTableViewSection>
    static std::shared_ptr<Section> sectionWithDevice(const std::shared_ptr<MPDevice>& device)
    {
        auto section = std::make_shared<Section>();
        section->initWithDevice(device);
        return section;
    }
    MPDeviceTableViewSection() = default;

    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    void setDevice(const std::shared_ptr<MPDevice>& device) { m_device = device; }

protected:
    void initWithDevice(const std::shared_ptr<MPDevice>& device)
    {
        m_device = device;
        update();
    }

private:
    std::shared_ptr<MPDevice> m_device;
};
