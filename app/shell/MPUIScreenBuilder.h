#pragma once
// The standard theme builder: brand fonts, the themed back item, cell
// accessories and backgrounds, buttons and navigation bars. This first form
// covers what the shared components ask of it; the rest of the theme grows
// here. Main thread only.

#include "ui/shell/MPUIScreenBuilding.h"

class MPUIScreenBuilder : public MPUIScreenBuilding {
    PLATFORM_CLASS(MPUIScreenBuilder, MPUIScreenBuilding)
public:
    // The brand family, or Arial when the device language is Russian.
    [[nodiscard]] bool shouldUseBrandFont() const;
    platform::Font lightCustomFontWithSize(double size) const override;
    platform::Font regularCustomFontWithSize(double size) const override;
    platform::Font boldCustomFontWithSize(double size) const override;
    platform::Font lightItalicCustomFontWithSize(double size) const override;
    std::shared_ptr<platform::BarButtonItem> backNavigationBarButtonItemWithTarget(std::function<void()> action) const override;
    std::shared_ptr<platform::ImageView> accessoryDisclosureView() const override;
    std::shared_ptr<platform::View> selectedBackgroundView() const override;
    std::shared_ptr<platform::ImageView> separatorImageView() const override;
    double heightForRowAtIndexPath(const platform::IndexPath& indexPath, platform::TableView& tableView) const override;
    void setupBackgroundForCell(platform::TableViewCell& cell, platform::TableView& tableView,
        const platform::IndexPath& indexPath) const override;
    void setupButton(platform::Button& button) const override;
    void setupNavigationBar(platform::NavigationBar& bar) const override;
    void setupTitleColorType(unsigned colorType, platform::Button& button) const override;
    [[nodiscard]] platform::Color buttonTitleColorWithType(unsigned colorType, unsigned state) const;
};
