#pragma once
// One row of the notifications screen's banner list: the banner view of a
// learn-how-to-print banner, with a 1-point rule under it. Its message,
// "I know" and close buttons go to the cell's delegate. Main thread only.

#include <memory>
#include <optional>

#include "platform/ui/TableViewCell.h"
#include "supplies/MPDeviceNotificationsController.h"
#include "supplies/MPNotificationOverlayViewController.h"

class MPBannerListCell;

class MPBannerListCellDelegate {
public:
    virtual ~MPBannerListCellDelegate() = default;
    // The banner's message was tapped.
    virtual void bannerListCellTapped(MPBannerListCell& cell) = 0;
    // "I know" or close.
    virtual void bannerListCellWantsToClose(MPBannerListCell& cell) = 0;
};

class MPBannerListCell : public platform::TableViewCell {
    PLATFORM_CLASS(MPBannerListCell, platform::TableViewCell)
public:
    inline static constexpr const char* kReuseIdentifier = "banneCell";

    MPBannerListCell();

    [[nodiscard]] const std::optional<MPBannerInfo>& bannerInfo() const { return m_info; }
    // A new record replaces the banner view.
    void setBannerInfo(const MPBannerInfo& info);
    void setDelegate(std::weak_ptr<MPBannerListCellDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] const std::shared_ptr<MPNotificationOverlayViewController>& bannerViewController() const { return m_banner; }

    // The banner's height and the rule; 0 by 1 without a banner.
    [[nodiscard]] platform::Size sizeThatFits(platform::Size size) const override;
    void layoutSubviews() override;

private:
    std::optional<MPBannerInfo> m_info;
    std::shared_ptr<MPNotificationOverlayViewController> m_banner;
    std::weak_ptr<MPBannerListCellDelegate> m_delegate;
};
