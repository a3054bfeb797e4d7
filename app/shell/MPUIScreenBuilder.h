#pragma once
// The standard theme builder: brand fonts, the themed back item, cell
// accessories and backgrounds, section headers and footers, buttons, bar
// buttons, toolbars and navigation bars. Main thread only.

#include <map>
#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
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

    // Navigation bars: the standard one, the modal one and the popover one.
    void setupModalNavigationBar(platform::NavigationBar& bar) const override;
    void setupNavigationBarForPopover(platform::NavigationBar& bar) const;
    void setupNavigationBarBackground(platform::NavigationBar& bar) const;
    void setupNavigationBarTitle(platform::NavigationBar& bar) const;
    // Toolbars with the named background picture (caps 1 above and below, tiled).
    void setupToolbar(platform::Toolbar& toolbar, const std::string& imageName) const;
    void setupGrayToolbar(platform::Toolbar& toolbar) const override { setupToolbar(toolbar, "ToolBar_bottom_Resizable"); }
    void setupWhiteToolbar(platform::Toolbar& toolbar) const override { setupToolbar(toolbar, "toolbar_bottom_white"); }
    void setupLabel(platform::Label& label) const override;
    void setupLabelInView(platform::Label& label, platform::View& contentView) const override;
    // Grows the content view to 20 points below the subview when the subview passes its bottom.
    void adjustFrameOfContentView(platform::View& contentView, const platform::View& subview) const;
    [[nodiscard]] platform::Rect frameOfContentView(const platform::View& contentView, const platform::View& subview) const;
    void setupHolderView(platform::View& view) const override;

    // Bar buttons: pictures with 5-point caps and white titles in the regular font 13.
    void setupBarButtonItem(platform::BarButtonItem& item) const override;
    void setupActionBarButtonItem(platform::BarButtonItem& item) const override;
    void setupTextAttributesForBarButtonItem(platform::BarButtonItem& item) const;
    void setupTitleShadowForBarButtonItem(platform::BarButtonItem& item) const;
    // Changes one attribute of the state's title attributes, keeping the others.
    void addTextAttribute(const std::function<void(platform::BarButtonTitleTextAttributes&)>& change, unsigned state,
        platform::BarButtonItem& item) const;

    // Tables: grey 0.96 background, no separators in a plain table.
    void setupTableView(platform::TableView& tableView) const override;
    // A 240-grey frame around a 249-grey inner area, inset by 1 point.
    void setupBackgroundForPopoverTableView(platform::TableView& tableView) const;
    // White (1) on a tablet or for a plain table; grey (0) for a grouped table on a phone.
    [[nodiscard]] unsigned defaultCellColorSpectrumForStyle(platform::TableViewStyle style) const;
    void setupCell(platform::TableViewCell& cell, platform::TableView& tableView, const platform::IndexPath& indexPath) const override;
    void setupCell(platform::TableViewCell& cell, platform::TableView& tableView, const platform::IndexPath& indexPath,
        unsigned colorSpectrum) const;
    // Background, selected background and accessory (tagged kBuilderAccessoryTag) of a cell.
    void setupViewsOfCell(platform::TableViewCell& cell, platform::TableView& tableView, const platform::IndexPath& indexPath,
        unsigned colorSpectrum) const;
    void setupCellStyleValue1(platform::TableViewCell& cell) const;
    // "tableViewCell_Rounded-" Single, Top, Bottom or Center by the row's place in its section.
    void setupRoundedBackgroundForCell(platform::TableViewCell& cell, platform::TableView& tableView,
        const platform::IndexPath& indexPath) const override;
    // A centred footer label 4 points down, 30 points in at the sides; a
    // header label 17 points down between two left margins.
    std::shared_ptr<platform::View> headerForSection(int section, platform::TableView& tableView,
        const MPUIBuilderTextAttributes& attributes = {}) const override;
    std::shared_ptr<platform::View> footerForSection(int section, platform::TableView& tableView,
        const MPUIBuilderTextAttributes& attributes = {}) const override;
    [[nodiscard]] std::shared_ptr<platform::ImageView> plainTableViewCellBackgroundView() const;
    // None on a tablet.
    [[nodiscard]] std::shared_ptr<platform::ImageView> backgroundViewForPlainTableViewCellWithSystemSeparator() const;
    [[nodiscard]] std::shared_ptr<platform::ImageView> selectedBackgroundViewForPlainTableViewCellWithSystemSeparator() const;
    [[nodiscard]] std::shared_ptr<platform::BarButtonItem> navigationBarButtonItemWithImageName(const std::string& name,
        std::function<void()> action) const;
    [[nodiscard]] std::shared_ptr<platform::BarButtonItem> toolNavigationBarButtonItemWithTarget(std::function<void()> action) const;
    [[nodiscard]] std::shared_ptr<platform::BarButtonItem> actionNavigationBarButtonItemWithTarget(std::function<void()> action) const;
    [[nodiscard]] static platform::Color settingsBackgroundColor() { return platform::Color::white(0.87); }

    // The accessory views this builder puts in cells carry this tag.
    static constexpr int kBuilderAccessoryTag = 9991;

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

// The print-settings tables' builder: smaller fonts, blue details and a
// blue tick for the chosen row.
class MPiPhoneTaskSettingsBuilder : public MPUIScreenBuilder {
    PLATFORM_CLASS(MPiPhoneTaskSettingsBuilder, MPUIScreenBuilder)
public:
    void setupCell(platform::TableViewCell& cell, platform::TableView& tableView, const platform::IndexPath& indexPath) const override;
};
