#pragma once
// A home toolbar tile that wraps a device information holder (supplies,
// printer settings): its look, screen, URLs and analytics name are the
// holder's; it is never available without a usable device, which the data
// source decides. Main thread only.

#include <memory>

#include "app/home/MPContentSource.h"
#include "app/home/MPDeviceInfoHolder.h"

class MPDeviceInfoContentSource : public MPContentSource, public MPDeviceInfoHolderDelegate {
    PLATFORM_CLASS(MPDeviceInfoContentSource, MPContentSource)
public:
    // initWithDeviceInfoHolder:
    [[nodiscard]] static std::shared_ptr<MPDeviceInfoContentSource> create(const std::shared_ptr<MPDeviceInfoHolder>& holder);
    ~MPDeviceInfoContentSource() override;

    [[nodiscard]] const std::shared_ptr<MPDeviceInfoHolder>& deviceInfoHolder() const { return m_holder; }
    // Moves the delegate registration when the holder object changes.
    void setDeviceInfoHolder(const std::shared_ptr<MPDeviceInfoHolder>& holder);

    // The main bundle's text for the holder's title key.
    std::optional<std::string> title() const override;
    ImageRef icon() const override { return m_holder ? m_holder->icon() : nullptr; }
    ImageRef highlightedIcon() const override { return m_holder ? m_holder->highlightedIcon() : nullptr; }
    ImageRef disabledIcon() const override { return m_holder ? m_holder->disabledIcon() : nullptr; }
    ImageRef footerImage() const override { return m_holder ? m_holder->footerImage() : nullptr; }
    platform::ViewControllerRef contentViewController() override { return m_holder ? m_holder->contentViewController() : nullptr; }
    bool canHandleURL(const platform::URL& url) override { return m_holder && m_holder->canHandleURL(url); }
    bool handleURL(const platform::URL& url) override { return m_holder && m_holder->handleURL(url); }
    int presentationStyle() const override { return m_holder ? static_cast<int>(m_holder->presentationStyle()) : 0; }
    bool isAlwaysAvailable() const override { return false; }
    std::optional<std::string> identifier() const override { return m_holder ? m_holder->identifier() : std::nullopt; }
    std::optional<std::string> GANName() const override { return m_holder ? m_holder->GANName() : std::nullopt; }

    void deviceInfoHolderDidUpdate(MPDeviceInfoHolder&) override;

private:
    std::shared_ptr<MPDeviceInfoHolder> m_holder;
};
