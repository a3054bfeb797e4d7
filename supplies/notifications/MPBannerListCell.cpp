/*
 * Shows one banner in a table row by embedding the view of a banner controller that the cell owns.
 * Setting a different banner discards the old controller and builds a new one, whose callbacks
 * lead through the cell to its weakly held delegate. Sizing and layout share one rule: the banner
 * has a fixed height and the row is one point taller.
 */
#include "supplies/notifications/MPBannerListCell.h"

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"

PLATFORM_DEFINE_CLASS(MPBannerListCell);

MPBannerListCell::MPBannerListCell() : TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
    if (auto background = platform::Image::named("iPhonzAdadeerSettingsCellBackground")) {
        auto backgroundView = platform::makeView<platform::ImageView>();
        backgroundView->setImage(background->resizable({ 0, 0, 1, 0 }, platform::ImageResizingMode::Stretch));
        setBackgroundView(backgroundView);
    }
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

void MPBannerListCell::setBannerInfo(const MPBannerInfo& info)
{
    // An equal record keeps the present view, so repeated calls for the same row cost nothing.
    if (m_info == info)
        return;
    m_info = info;
    if (m_banner) {
        // Someone else may still hold the old controller through bannerViewController(); without
        // its callbacks it can no longer report taps that would be taken for the new banner's.
        m_banner->setOnClose(nullptr);
        m_banner->setOnKnow(nullptr);
        m_banner->setOnTap(nullptr);
        if (auto old = m_banner->viewIfLoaded())
            old->removeFromSuperview();
    }
    m_banner = std::make_shared<MPNotificationOverlayViewController>(info);
    // The cell owns the banner and the banner owns these callbacks, so a strong capture would form
    // a cycle and leak both.
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    auto close = [weakSelf] {
        auto self = std::static_pointer_cast<MPBannerListCell>(weakSelf.lock());
        if (!self)
            return;
        if (auto delegate = self->m_delegate.lock())
            delegate->bannerListCellWantsToClose(*self);
    };
    m_banner->setOnClose(close);
    m_banner->setOnKnow(close);
    m_banner->setOnTap([weakSelf] {
        auto self = std::static_pointer_cast<MPBannerListCell>(weakSelf.lock());
        if (!self)
            return;
        if (auto delegate = self->m_delegate.lock())
            delegate->bannerListCellTapped(*self);
    });
    contentView().addSubview(m_banner->view());
    setNeedsLayout();
}

platform::Size MPBannerListCell::sizeThatFits(platform::Size size) const
{
    if (!m_banner)
        return { 0, 1 };
    return { size.width, MPNotificationOverlayViewController::kBannerHeight + 1 };
}

void MPBannerListCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    if (m_banner)
        m_banner->view()->setFrame({ 0, 0, contentView().bounds().size.width, MPNotificationOverlayViewController::kBannerHeight });
}
