#pragma once
// The theme builder as the shared screens use it, and the theme manager that
// hands a builder to each screen class. The application shell implements both
// (MPUIScreenBuilder, MPUIManager) and installs its manager with
// MPUIManaging::setSharedManager at load time. Main thread only.

#include <memory>
#include <string>

#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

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
