#pragma once
// The home toolbar's tiles: built once from the task section and the
// device-information section, then fixed whatever the current device is.
// It hands the device to the tiles, decides which tiles are enabled, finds
// the tile that takes an incoming URL, and relays a tile's dismiss requests
// and state changes to its delegate (the toolbar's collection view
// controller). Main thread only.

#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "app/home/MPContentSource.h"
#include "app/home/MPMainToolbarDataSourceSections.h"
#include "devices/MPDevice.h"

class MPMainToolbarDataSource;

class MPToolbarDataSourceDelegate {
public:
    virtual ~MPToolbarDataSourceDelegate() = default;
    virtual void toolbarDataSourceShouldDismissItem(MPMainToolbarDataSource&, std::size_t index) = 0;
    virtual void toolbarDataSourceDidUpdateState(MPMainToolbarDataSource&) = 0;
};

class MPMainToolbarDataSource : public platform::Object, public MPContentSourceDelegate, public MPDeviceDelegate {
    PLATFORM_CLASS(MPMainToolbarDataSource, platform::Object)
public:
    // The platform's not-found index.
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());

    // init: builds the sections and the tiles, and becomes every tile's delegate.
    [[nodiscard]] static std::shared_ptr<MPMainToolbarDataSource> create();
    ~MPMainToolbarDataSource() override;

    [[nodiscard]] std::size_t numberOfItems() const { return m_contentSourceItems.size(); }
    // The index must be below the count.
    [[nodiscard]] const std::shared_ptr<MPContentSource>& itemAtIndex(std::size_t index) const { return m_contentSourceItems.at(index); }
    [[nodiscard]] const std::vector<std::shared_ptr<MPContentSource>>& contentSourceItems() const { return m_contentSourceItems; }
    [[nodiscard]] bool isAvailableItemAtIndex(std::size_t index) const;
    // The first tile in display order that accepts the URL, else kNotFound.
    [[nodiscard]] std::size_t indexOfItemCanHandleURL(const platform::URL& url) const;

    void updateWithDevice(const std::shared_ptr<MPDevice>& device);
    void setDevice(const std::shared_ptr<MPDevice>& device);
    [[nodiscard]] const std::shared_ptr<MPDevice>& device() const { return m_device; }

    [[nodiscard]] std::shared_ptr<MPToolbarDataSourceDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPToolbarDataSourceDelegate> delegate) { m_delegate = std::move(delegate); }

    [[nodiscard]] MPInterfaceBasedToolbarDataSourceSection& interfaceSection() { return *m_interfaceSection; }
    [[nodiscard]] MPDeviceInfoBasedToolbarDataSourceSection& deviceInfoSection() { return *m_deviceInfoSection; }

    void deviceStateDidChange(MPDevice& device) override;
    void contentSourceShouldDismiss(MPContentSource& source) override;
    void contentSourceStateDidChange(MPContentSource& source) override;

    MPMainToolbarDataSource() = default;

private:
    void setupContentSourceItems();

    std::weak_ptr<MPToolbarDataSourceDelegate> m_delegate;
    std::unique_ptr<MPInterfaceBasedToolbarDataSourceSection> m_interfaceSection;
    std::unique_ptr<MPDeviceInfoBasedToolbarDataSourceSection> m_deviceInfoSection;
    std::vector<std::shared_ptr<MPContentSource>> m_contentSourceItems;
    std::shared_ptr<MPDevice> m_device;
};
