#pragma once
// The theme builder as the shared screens use it, and the theme manager that
// hands a builder to each screen class. The application shell implements both
// (MPUIScreenBuilder, MPUIManager) and installs its manager with
// MPUIManaging::setSharedManager at load time. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

// How a section header or footer shows its title; an unset attribute takes
// the builder's default (a header's left margin defaults to 60).
struct MPUIBuilderTextAttributes {
    std::optional<platform::Font> font;
    std::optional<platform::Color> foregroundColor;
    std::optional<platform::TextAlignment> alignment;
    std::optional<double> leftMargin;
};

class MPUIScreenBuilding : public platform::Object {
    PLATFORM_CLASS(MPUIScreenBuilding, platform::Object)
public:
    [[nodiscard]] virtual platform::Font lightCustomFontWithSize(double size) const = 0;
    [[nodiscard]] virtual platform::Font regularCustomFontWithSize(double size) const = 0;
    [[nodiscard]] virtual platform::Font boldCustomFontWithSize(double size) const = 0;
    [[nodiscard]] virtual platform::Font lightItalicCustomFontWithSize(double size) const = 0;
    // A bar item whose custom view is a new themed back button calling `action` on touch-up-inside.
    [[nodiscard]] virtual std::shared_ptr<platform::BarButtonItem> backNavigationBarButtonItemWithTarget(
        std::function<void()> action) const = 0;
    [[nodiscard]] virtual std::shared_ptr<platform::ImageView> accessoryDisclosureView() const = 0;
    [[nodiscard]] virtual std::shared_ptr<platform::View> selectedBackgroundView() const = 0;
    [[nodiscard]] virtual std::shared_ptr<platform::ImageView> separatorImageView() const = 0;
    [[nodiscard]] virtual double heightForRowAtIndexPath(const platform::IndexPath& indexPath, platform::TableView& tableView) const = 0;
    virtual void setupBackgroundForCell(platform::TableViewCell& cell, platform::TableView& tableView,
        const platform::IndexPath& indexPath) const = 0;
    virtual void setupButton(platform::Button& button) const = 0;
    virtual void setupNavigationBar(platform::NavigationBar& bar) const = 0;
    virtual void setupTitleColorType(unsigned colorType, platform::Button& button) const = 0;

    // The patterned background of a screen's holder view.
    virtual void setupHolderView(platform::View& view) const = 0;
    virtual void setupLabel(platform::Label& label) const = 0;
    // Grows the label to fit its text and moves the views below it down,
    // growing `contentView` when they pass its bottom.
    virtual void setupLabelInView(platform::Label& label, platform::View& contentView) const = 0;
    // The standard and the action bar button: pictures and white titles.
    virtual void setupBarButtonItem(platform::BarButtonItem& item) const = 0;
    virtual void setupActionBarButtonItem(platform::BarButtonItem& item) const = 0;
    virtual void setupModalNavigationBar(platform::NavigationBar& bar) const = 0;
    virtual void setupGrayToolbar(platform::Toolbar& toolbar) const = 0;
    virtual void setupWhiteToolbar(platform::Toolbar& toolbar) const = 0;
    virtual void setupTableView(platform::TableView& tableView) const = 0;
    // Fonts, colours, backgrounds and accessory of a table's cell.
    virtual void setupCell(platform::TableViewCell& cell, platform::TableView& tableView, const platform::IndexPath& indexPath) const = 0;
    // The rounded picture of the cell's place in its section.
    virtual void setupRoundedBackgroundForCell(platform::TableViewCell& cell, platform::TableView& tableView,
        const platform::IndexPath& indexPath) const = 0;
    // The section's title as a header or footer view; null without a title.
    [[nodiscard]] virtual std::shared_ptr<platform::View> headerForSection(int section, platform::TableView& tableView,
        const MPUIBuilderTextAttributes& attributes = {}) const = 0;
    [[nodiscard]] virtual std::shared_ptr<platform::View> footerForSection(int section, platform::TableView& tableView,
        const MPUIBuilderTextAttributes& attributes = {}) const = 0;
};

class MPUIManaging {
public:
    virtual ~MPUIManaging() = default;
    // The builder registered for the class's name, else the default builder.
    [[nodiscard]] virtual std::shared_ptr<MPUIScreenBuilding> UIBuilderForClass(const platform::ClassObject* cls) const = 0;
    [[nodiscard]] virtual std::shared_ptr<MPUIScreenBuilding> defaultUIBuilder() const = 0;

    // The application's theme manager, or null before the shell installed one.
    [[nodiscard]] static std::shared_ptr<MPUIManaging> sharedManager();
    static void setSharedManager(std::shared_ptr<MPUIManaging> manager);
};
