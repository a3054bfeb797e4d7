#pragma once
// The supplies entry: the supplies row of the printer settings and, on a
// tablet, the supplies tile of the home toolbar. It opens the supplies
// screen, or, for a printer enrolled in the ink subscription in a region
// that offers it (a subscription state other than "unsubscribed"), the
// ink subscription screen. The state is read once per printer.
// Registered with the home toolbar at load time. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "devices/screens/MPDeviceInfoHolder.h"

class MPDeviceConsumableSubscriptionInfo;

class MPConsumablesDeviceInfoHolder : public MPDeviceInfoHolder {
    PLATFORM_CLASS(MPConsumablesDeviceInfoHolder, MPDeviceInfoHolder)
public:
    MPConsumablesDeviceInfoHolder() = default;
    using MPDeviceInfoHolder::MPDeviceInfoHolder;
    ~MPConsumablesDeviceInfoHolder() override;

    const std::shared_ptr<MPDeviceConsumableSubscriptionInfo>& consumableSubscriptionInfo() const { return m_subscription; }
    void setConsumableSubscriptionInfo(std::shared_ptr<MPDeviceConsumableSubscriptionInfo> info);
    [[nodiscard]] bool shouldUseTindleFlow() const;

    std::string title() const override;
    ImageRef icon() const override;
    ImageRef highlightedIcon() const override;
    ImageRef disabledIcon() const override;
    ImageRef footerImage() const override;
    std::optional<std::string> GANName() const override { return std::string("Supplies Info"); }
    long presentationStyle() const override { return shouldUseTindleFlow() ? 0 : 1; }
    std::shared_ptr<platform::ViewController> contentViewController() override;

    void updateWithBasicInfo(const std::shared_ptr<MPBasicDeviceInfo>& info) override;
    void updateTableViewCell(platform::TableViewCell& cell) override;
    bool shouldNotifyDelegateWithAttributeName(const std::optional<std::string>& name) override;

private:
    std::shared_ptr<MPDeviceConsumableSubscriptionInfo> m_subscription;
};
