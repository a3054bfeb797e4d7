#include "app/shell/MPUIScreenBuilder.h"

#include "core/system/NSLocale+Additions.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"
#include "ui/MPBackButton.h"
#include "ui/MPSelfAligningTableViewCell.h"
#include "ui/UIButton+GBCompatibilityExtension.h"
#include "ui/UIColor+KELColors.h"

PLATFORM_DEFINE_CLASS(MPUIScreenBuilder);

bool MPUIScreenBuilder::shouldUseBrandFont() const { return NSLocale_Additions::deviceLanguageCode() != "ru"; }

platform::Font MPUIScreenBuilder::lightCustomFontWithSize(double size) const
{
    return platform::Font::named(shouldUseBrandFont() ? "VQSimplified-Light" : "ArialMT", size);
}

platform::Font MPUIScreenBuilder::regularCustomFontWithSize(double size) const
{
    return platform::Font::named(shouldUseBrandFont() ? "VQSimplified-Regular" : "ArialMT", size);
}

platform::Font MPUIScreenBuilder::boldCustomFontWithSize(double size) const
{
    return platform::Font::named(shouldUseBrandFont() ? "VQSimplified-Bold" : "Arial-BoldMT", size);
}

platform::Font MPUIScreenBuilder::lightItalicCustomFontWithSize(double size) const
{
    return platform::Font::named(shouldUseBrandFont() ? "VQSimplified-LightItalic" : "Arial-ItalicMT", size);
}

std::shared_ptr<platform::BarButtonItem> MPUIScreenBuilder::backNavigationBarButtonItemWithTarget(std::function<void()> action) const
{
    auto button = MPBackButton::create();
    if (action)
        button->addAction([action = std::move(action)](platform::Control&) { action(); }, platform::ControlEventTouchUpInside);
    return std::make_shared<platform::BarButtonItem>(button);
}

std::shared_ptr<platform::ImageView> MPUIScreenBuilder::accessoryDisclosureView() const
{
    auto view = platform::makeView<platform::ImageView>(platform::Image::named("icon-list-arrow-normal"));
    view->setHighlightedImage(platform::Image::named("icon-list-arrow-pressed"));
    return view;
}

std::shared_ptr<platform::View> MPUIScreenBuilder::selectedBackgroundView() const
{
    auto view = platform::makeView<platform::View>();
    view->setBackgroundColor(platform::Color(0.09, 0.6, 0.84, 1.0));
    return view;
}

std::shared_ptr<platform::ImageView> MPUIScreenBuilder::separatorImageView() const
{
    // The theme's separator picture is an application resource; missing, the view is empty.
    return platform::makeView<platform::ImageView>(platform::Image::named("TableView_Separator"));
}

double MPUIScreenBuilder::heightForRowAtIndexPath(const platform::IndexPath& indexPath, platform::TableView& tableView) const
{
    constexpr double kDefaultRowHeight = 44.0;
    auto source = tableView.dataSource();
    auto cell = source ? source->cellForRow(tableView, indexPath) : nullptr;
    auto* aligning = dynamic_cast<MPSelfAligningTableViewCell*>(cell.get());
    if (!aligning)
        return kDefaultRowHeight;
    const double height = aligning->calculateHeigthForWidth(tableView.frame().size.width);
    return height > 0 ? height : kDefaultRowHeight;
}

int MPUIScreenBuilder::numberOfSectionsInTableView(platform::TableView& tableView) const
{
    auto source = tableView.dataSource();
    return source ? source->numberOfSections(tableView) : 1;
}

int MPUIScreenBuilder::numberOfRowsInTableView(platform::TableView& tableView, int section) const
{
    auto source = tableView.dataSource();
    return source ? source->numberOfRows(tableView, section) : 0;
}

void MPUIScreenBuilder::setupBackgroundForCell(platform::TableViewCell& cell, platform::TableView& tableView,
    const platform::IndexPath& indexPath) const
{
    // The grey printer-list background: the first row's picture has the
    // top edge, the others continue it.
    if (numberOfSectionsInTableView(tableView) == 0 || numberOfRowsInTableView(tableView, indexPath.section) == 0)
        return;
    const bool first = indexPath.row == 0;
    auto picture = platform::Image::named(first ? "TableView_Printers_Grey_Top" : "TableView_Printers_Grey_Center");
    const platform::EdgeInsets caps { first ? 22.0 : 21.0, 3.0, 22.0, 3.0 };
    cell.setBackgroundView(platform::makeView<platform::ImageView>(
        picture ? picture->resizable(caps, platform::ImageResizingMode::Stretch) : nullptr));
    cell.contentView().setBackgroundColor(platform::Color::clear());
    if (cell.accessoryType() == platform::TableViewCellAccessoryType::DisclosureIndicator) {
        auto disclosure = accessoryDisclosureView();
        disclosure->sizeToFit();
        cell.setAccessoryView(disclosure);
    }
}

std::shared_ptr<platform::Image> MPUIScreenBuilder::tableCellBackgroundImageWithName(const std::string& name)
{
    auto picture = platform::Image::named(name);
    return picture ? picture->resizable({ 22.0, 3.0, 22.0, 3.0 }, platform::ImageResizingMode::Stretch) : nullptr;
}

std::shared_ptr<platform::Image> MPUIScreenBuilder::cellBackgroundImageOfType(unsigned position, unsigned colorSpectrum,
    bool selected) const
{
    // Rows: grey normal, grey selected, white normal, white selected;
    // columns: plain, single, top, center, bottom. The grey spectrum's
    // plain pictures are the white ones.
    static const char* const kNames[4][5] = {
        { "TableView_White_Plain_Bottom", "TableView_Cell_Grey", "TableView_Grey_Top", "TableView_Grey_Center", "TableView_Grey_Bottom" },
        { "TableView_White_Plain_Bottom_Prsd_iOS7", "TableView_Cell_Grey_Prsd", "TableView_Grey_Top_Prsd", "TableView_Grey_Center_Prsd",
            "TableView_Grey_Bottom_Prsd" },
        { "TableView_White_Plain_Bottom", "TableView_Cell_White", "TableView_White_Top", "TableView_White_Center", "TableView_White_Bottom" },
        { "TableView_White_Plain_Bottom_Prsd_iOS7", "TableView_Cell_White_Prsd", "TableView_White_Top_Prsd", "TableView_White_Center_Prsd",
            "TableView_White_Bottom_Prsd" },
    };
    if (colorSpectrum > 1 || position > 4)
        return nullptr;
    // Kept for the builder's life, as the pictures are asked for on every cell.
    const std::string name = kNames[colorSpectrum * 2 + (selected ? 1 : 0)][position];
    auto& cached = m_cellBackgroundImages[name];
    if (!cached)
        cached = tableCellBackgroundImageWithName(name);
    return cached;
}

std::shared_ptr<platform::ImageView> MPUIScreenBuilder::backgroundViewForCell(platform::TableViewCell&, platform::TableView& tableView,
    const platform::IndexPath& indexPath, unsigned colorSpectrum, bool selected) const
{
    enum : unsigned { kPlain = 0, kSingle = 1, kTop = 2, kCenter = 3, kBottom = 4 };
    unsigned position = kPlain;
    if (tableView.style() == platform::TableViewStyle::Grouped) {
        const int rows = numberOfRowsInTableView(tableView, indexPath.section);
        position = rows == 1 ? kSingle : indexPath.row == 0 ? kTop : indexPath.row == rows - 1 ? kBottom : kCenter;
    }
    return platform::makeView<platform::ImageView>(cellBackgroundImageOfType(position, colorSpectrum, selected));
}

void MPUIScreenBuilder::setupButton(platform::Button& button) const
{
    UIButton_GBCompatibilityExtension::makeBackgroundStretchableWithCapInsets(button, { 7.0, 7.0, 7.0, 7.0 });
}

void MPUIScreenBuilder::setupNavigationBar(platform::NavigationBar& bar) const
{
    if (auto image = platform::Image::named("NavBar-Basic"))
        bar.setBackgroundImage(image->resizable({ 0, 0, 43.0, 0 }, platform::ImageResizingMode::Tile));
    bar.setTitleFont(lightCustomFontWithSize(22.0));
    bar.setTitleColor(platform::Color::fromRGB255(60, 60, 60, 1.0));
    bar.setShadowImage(nullptr);
    bar.setTranslucent(false);
}

platform::Color MPUIScreenBuilder::buttonTitleColorWithType(unsigned colorType, unsigned state) const
{
    return colorType == 1 ? UIColor_KELColors::controlDarkGrayColorForState(state)
                          : UIColor_KELColors::controlBlueColorForState(state);
}

void MPUIScreenBuilder::setupTitleColorType(unsigned colorType, platform::Button& button) const
{
    for (unsigned state : { platform::ControlStateNormal, platform::ControlStateHighlighted, platform::ControlStateDisabled })
        button.setTitleColor(buttonTitleColorWithType(colorType, state), state);
}
