#pragma once
// The standard theme builder: brand fonts, the themed back item, cell
// accessories and backgrounds, buttons and navigation bars. This first form
// covers what the shared components ask of it; the rest of the theme grows
// here. Main thread only.

#include <map>
#include <memory>
#include <string>

#include "platform/graphics/Image.h"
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

    // The data source's counts: sections 1 and rows 0 without a data source.
    [[nodiscard]] int numberOfSectionsInTableView(platform::TableView& tableView) const;
    [[nodiscard]] int numberOfRowsInTableView(platform::TableView& tableView, int section) const;

    // The grouped-cell background pictures: spectrum 0 grey, 1 white;
    // position 0 plain, 1 single, 2 top, 3 center, 4 bottom. Null for an
    // unknown spectrum or position, or a picture the application lacks.
    [[nodiscard]] std::shared_ptr<platform::Image> cellBackgroundImageOfType(unsigned position, unsigned colorSpectrum,
        bool selected) const;
    // An image view with the picture for the cell's place: single, top,
    // center or bottom in a grouped table, plain in a plain one.
    [[nodiscard]] std::shared_ptr<platform::ImageView> backgroundViewForCell(platform::TableViewCell& cell,
        platform::TableView& tableView, const platform::IndexPath& indexPath, unsigned colorSpectrum, bool selected) const;
    // The named picture stretched with caps of 22 points above and below and 3 at the sides.
    [[nodiscard]] static std::shared_ptr<platform::Image> tableCellBackgroundImageWithName(const std::string& name);

private:
    mutable std::map<std::string, std::shared_ptr<platform::Image>> m_cellBackgroundImages;
};
