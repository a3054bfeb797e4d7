/*
 * Dresses bars, buttons, labels and table cells with the app's fonts, colours and named pictures.
 * Methods that take a view change it in place, while those that return a view or bar item make a
 * new one or give null; the stretchable cell pictures are cached in the builder. For cells,
 * setupCell styles the labels and passes on to setupViewsOfCell, which picks the backgrounds from
 * the table's style and separator style. Row and section counts come from the table's data source.
 * MPiPhoneTaskSettingsBuilder runs the same cell set-up and then replaces some fonts, colours and
 * accessories.
 */
#include "app/shell/MPUIScreenBuilder.h"

#include <cmath>
#include <limits>

#include "core/system/NSLocale+Additions.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "ui/MPBackButton.h"
#include "ui/MPSelfAligningTableViewCell.h"
#include "ui/UIButton+GBCompatibilityExtension.h"
#include "ui/UIColor+KELColors.h"

PLATFORM_DEFINE_CLASS(MPUIScreenBuilder);

// With Russian as the device language the answer is false, and the four font methods below then
// switch to Arial together.
bool MPUIScreenBuilder::shouldUseBrandFont() const { return NSLocale_Additions::deviceLanguageCode() != "ru"; }

platform::Font MPUIScreenBuilder::lightCustomFontWithSize(double size) const
{
    return platform::Font::named(shouldUseBrandFont() ? "VQSimplified-Light" : "ArialMT", size);
}

platform::Font MPUIScreenBuilder::regularCustomFontWithSize(double size) const
{
    // In the Arial case light and regular text look alike, since both methods name ArialMT.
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
    // Calling an empty std::function throws, so without an action no handler is added here.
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

// Asks the data source for the row's cell just to measure it, so each call costs a cell set-up. A
// self-aligning cell is measured at the table's width; in other cases, or when the measured height
// is zero or less, the row is 44 high.
double MPUIScreenBuilder::heightForRowAtIndexPath(const platform::IndexPath& indexPath, platform::TableView& tableView) const
{
    constexpr double kDefaultRowHeight = 44.0;
    auto source = tableView.dataSource();
    auto cell = source ? source->cellForRow(tableView, indexPath) : nullptr;
    // dynamic_cast of null gives null, so the one test below covers a missing data source, a
    // missing cell and a cell of another kind.
    auto* aligning = dynamic_cast<MPSelfAligningTableViewCell*>(cell.get());
    if (!aligning)
        return kDefaultRowHeight;
    const double height = aligning->calculateHeigthForWidth(tableView.frame().size.width);
    return height > 0 ? height : kDefaultRowHeight;
}

int MPUIScreenBuilder::numberOfSectionsInTableView(platform::TableView& tableView) const
{
    auto source = tableView.dataSource();
    // Without a data source a table counts as one section, and numberOfRowsInTableView gives that
    // section no rows, so setupBackgroundForCell stops at its row test.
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
    // The outer edges keep their shape and only the middle stretches. The top cap is 22 for the
    // first row's picture and 21 for the others; the sides and the bottom are the same for both.
    const platform::EdgeInsets caps { first ? 22.0 : 21.0, 3.0, 22.0, 3.0 };
    // The image view is set even when the picture is missing, so an earlier background is replaced
    // in either case.
    cell.setBackgroundView(platform::makeView<platform::ImageView>(
        picture ? picture->resizable(caps, platform::ImageResizingMode::Stretch) : nullptr));
    cell.contentView().setBackgroundColor(platform::Color::clear());
    if (cell.accessoryType() == platform::TableViewCellAccessoryType::DisclosureIndicator) {
        auto disclosure = accessoryDisclosureView();
        // Gives the arrow the size of its picture before it becomes the accessory view.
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
    // Spectrum 0 is grey and 1 is white. The test must come before the table is indexed, and as
    // both values are unsigned, a negative argument wraps to a large number and is refused too.
    // Example: white, selected, position 2 is row 1 * 2 + 1 = 3, column 2,
    // TableView_White_Top_Prsd.
    if (colorSpectrum > 1 || position > 4)
        return nullptr;
    // Kept for the builder's life, as the pictures are asked for on every cell.
    const std::string name = kNames[colorSpectrum * 2 + (selected ? 1 : 0)][position];
    // The key is the picture's name, so the grey and white spectrums share one entry for their
    // plain pictures. A lookup that fails leaves a null entry, which is tried again on the next
    // request.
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
    // Outside grouped tables the position stays plain, so rows there share one picture and the
    // rows need not be counted.
    if (tableView.style() == platform::TableViewStyle::Grouped) {
        const int rows = numberOfRowsInTableView(tableView, indexPath.section);
        // A lone row is both first and last, so it is tested before either. With three rows, row 0
        // is top, row 1 center and row 2 bottom.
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
    setupNavigationBarBackground(bar);
    setupNavigationBarTitle(bar);
    bar.setShadowImage(nullptr);
    bar.setTranslucent(false);
}

platform::Color MPUIScreenBuilder::buttonTitleColorWithType(unsigned colorType, unsigned state) const
{
    // Any type other than 1 gives blue, so an unknown number is not an error.
    return colorType == 1 ? UIColor_KELColors::controlDarkGrayColorForState(state)
                          : UIColor_KELColors::controlBlueColorForState(state);
}

void MPUIScreenBuilder::setupTitleColorType(unsigned colorType, platform::Button& button) const
{
    // Only these three states are written; a title colour set for another state stays as it was.
    for (unsigned state : { platform::ControlStateNormal, platform::ControlStateHighlighted, platform::ControlStateDisabled })
        button.setTitleColor(buttonTitleColorWithType(colorType, state), state);
}

PLATFORM_DEFINE_CLASS(MPiPhoneTaskSettingsBuilder);

namespace mp_ui_screen_builder_detail {

// Null for a missing picture. The callers pass that on, so the bar, item or image view gets a null
// image instead of keeping its old one.
std::shared_ptr<platform::Image> resizableNamed(const std::string& name, platform::EdgeInsets caps, platform::ImageResizingMode mode)
{
    auto picture = platform::Image::named(name);
    return picture ? picture->resizable(caps, mode) : nullptr;
}

bool isTablet() { return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad; }

std::shared_ptr<platform::BarButtonItem> imageButtonItem(const std::string& normal, const std::string& highlighted,
    const std::string& disabled, std::function<void()> action)
{
    auto button = platform::Button::withType(platform::ButtonType::Custom);
    auto image = platform::Image::named(normal);
    button->setImage(image, platform::ControlStateNormal);
    // A state whose name is left empty gets no picture of its own from here.
    if (!highlighted.empty())
        button->setImage(platform::Image::named(highlighted), platform::ControlStateHighlighted);
    if (!disabled.empty())
        button->setImage(platform::Image::named(disabled), platform::ControlStateDisabled);
    button->setExclusiveTouch(true);
    if (action)
        button->addAction([action = std::move(action)](platform::Control&) { action(); }, platform::ControlEventTouchUpInside);
    // The frame starts at the picture's size when there is one; sizeToFit runs in both cases, so a
    // button without a picture is sized as well.
    if (image)
        button->setFrame(platform::Rect { 0, 0, image->size().width, image->size().height });
    button->sizeToFit();
    return std::make_shared<platform::BarButtonItem>(button);
}

} // namespace mp_ui_screen_builder_detail

void MPUIScreenBuilder::setupNavigationBarBackground(platform::NavigationBar& bar) const
{
    // The lower 43 points stay as drawn, and the part above them is tiled to fill a taller bar.
    bar.setBackgroundImage(mp_ui_screen_builder_detail::resizableNamed("NavBar-Basic", { 0, 0, 43.0, 0 }, platform::ImageResizingMode::Tile));
}

void MPUIScreenBuilder::setupNavigationBarTitle(platform::NavigationBar& bar) const
{
    bar.setTitleFont(lightCustomFontWithSize(22.0));
    bar.setTitleColor(platform::Color::fromRGB255(60, 60, 60, 1.0));
}

void MPUIScreenBuilder::setupModalNavigationBar(platform::NavigationBar& bar) const
{
    bar.setTranslucent(false);
    // No caps here, so the whole picture is tiled, unlike the other two navigation bar
    // backgrounds.
    bar.setBackgroundImage(mp_ui_screen_builder_detail::resizableNamed("Nav-Modal", {}, platform::ImageResizingMode::Tile));
    bar.setShadowImage(nullptr);
    setupNavigationBarTitle(bar);
}

void MPUIScreenBuilder::setupNavigationBarForPopover(platform::NavigationBar& bar) const
{
    bar.setBackgroundImage(mp_ui_screen_builder_detail::resizableNamed("Nav_bar_popover", { 0, 0, 44.0, 0 }, platform::ImageResizingMode::Tile));
    bar.setShadowImage(nullptr);
    bar.setTranslucent(false);
    setupNavigationBarTitle(bar);
}

void MPUIScreenBuilder::setupToolbar(platform::Toolbar& toolbar, const std::string& imageName) const
{
    toolbar.setBackgroundImage(mp_ui_screen_builder_detail::resizableNamed(imageName, { 1.0, 0, 1.0, 0 }, platform::ImageResizingMode::Tile));
    toolbar.setTranslucent(false);
    // Cuts off whatever the toolbar's content would draw outside its bounds.
    toolbar.setClipsToBounds(true);
}

void MPUIScreenBuilder::setupHolderView(platform::View& view) const
{
    // When the pattern is missing the view keeps the background colour it had.
    if (auto pattern = platform::Image::named("Settings_PatternBackground"))
        view.setBackgroundColor(platform::Color::patternImage(pattern));
}

// Resizes a label to the height its text needs at its present width and shifts the views below it
// by the difference. For example, a label at y 10 that goes from 20 to 50 high gives a growth of
// 30, so a view at y 40 moves to 70. Text that needs less room gives a negative growth, and those
// views move up.
void MPUIScreenBuilder::setupLabelInView(platform::Label& label, platform::View& contentView) const
{
    // Must be read before the label is resized, as both the growth and the test for what lies
    // below use the old frame.
    const auto before = label.frame();
    const auto fitted = label.sizeThatFits({ before.width(), std::numeric_limits<double>::max() });
    label.setFrame({ before.origin, { before.width(), fitted.height } });
    const double growth = fitted.height - before.height();
    for (const auto& subview : contentView.subviews()) {
        auto frame = subview->frame();
        // The label itself is skipped here, since its top hasn't changed, and so is a view beside
        // it with the same top.
        if (frame.y() <= before.y())
            continue;
        frame.origin.y += growth;
        subview->setFrame(frame);
        // Checked after each move, so the content view grows as soon as a shifted view no longer
        // fits.
        adjustFrameOfContentView(contentView, *subview);
    }
}

void MPUIScreenBuilder::adjustFrameOfContentView(platform::View& contentView, const platform::View& subview) const
{
    // The content view only ever grows here: when views move up, or still fit, its height stays.
    if (subview.frame().maxY() > contentView.frame().height())
        contentView.setFrame(frameOfContentView(contentView, subview));
}

platform::Rect MPUIScreenBuilder::frameOfContentView(const platform::View& contentView, const platform::View& subview) const
{
    const auto frame = contentView.frame();
    // Leaves 20 points under the view that didn't fit: one ending at 300 gives a height of 320. A
    // later view ending at 310 then fits already, and the height stays 320.
    return { frame.origin, { frame.width(), subview.frame().maxY() + 20.0 } };
}

// Reads the attributes the item has for the state, lets the callback edit them and writes them
// back. Calls therefore add up: a colour set in a second call keeps the font set in the first.
void MPUIScreenBuilder::addTextAttribute(const std::function<void(platform::BarButtonTitleTextAttributes&)>& change, unsigned state,
    platform::BarButtonItem& item) const
{
    auto attributes = item.titleTextAttributes(state);
    change(attributes);
    item.setTitleTextAttributes(std::move(attributes), state);
}

void MPUIScreenBuilder::setupBarButtonItem(platform::BarButtonItem& item) const
{
    using mp_ui_screen_builder_detail::resizableNamed;
    constexpr platform::EdgeInsets caps { 5.0, 5.0, 5.0, 5.0 };
    // Pictures are set for the normal and highlighted states only; setupActionBarButtonItem also
    // sets one for disabled.
    item.setBackgroundImage(resizableNamed("Btn_S_Standart_Nrml", caps, platform::ImageResizingMode::Stretch), platform::ControlStateNormal);
    item.setBackgroundImage(resizableNamed("Btn_S_Standart_Prsd", caps, platform::ImageResizingMode::Stretch),
        platform::ControlStateHighlighted);
    setupTextAttributesForBarButtonItem(item);
}

void MPUIScreenBuilder::setupActionBarButtonItem(platform::BarButtonItem& item) const
{
    using mp_ui_screen_builder_detail::resizableNamed;
    constexpr platform::EdgeInsets caps { 5.0, 5.0, 5.0, 5.0 };
    item.setBackgroundImage(resizableNamed("Btn_S_Action_Nrml", caps, platform::ImageResizingMode::Stretch), platform::ControlStateNormal);
    item.setBackgroundImage(resizableNamed("Btn_S_Action_Prsd", caps, platform::ImageResizingMode::Stretch), platform::ControlStateHighlighted);
    item.setBackgroundImage(resizableNamed("Btn_S_Action_Dsbld", caps, platform::ImageResizingMode::Stretch), platform::ControlStateDisabled);
    setupTextAttributesForBarButtonItem(item);
}

void MPUIScreenBuilder::setupTextAttributesForBarButtonItem(platform::BarButtonItem& item) const
{
    const auto font = regularCustomFontWithSize(13.0);
    // The font is written for the normal state alone, while the loop below gives the white text to
    // all three states.
    addTextAttribute([&](platform::BarButtonTitleTextAttributes& a) { a.font = font; }, platform::ControlStateNormal, item);
    for (unsigned state : { platform::ControlStateNormal, platform::ControlStateHighlighted, platform::ControlStateDisabled })
        addTextAttribute([](platform::BarButtonTitleTextAttributes& a) { a.foregroundColor = platform::Color::whiteColor(); }, state, item);
}

void MPUIScreenBuilder::setupTitleShadowForBarButtonItem(platform::BarButtonItem& item) const
{
    // Only the shadow's offset is zeroed; the font and colours already on the item stay.
    for (unsigned state : { platform::ControlStateNormal, platform::ControlStateHighlighted, platform::ControlStateDisabled })
        addTextAttribute([](platform::BarButtonTitleTextAttributes& a) { a.shadowOffset = {}; }, state, item);
}

void MPUIScreenBuilder::setupRoundedBackgroundForCell(platform::TableViewCell& cell, platform::TableView& tableView,
    const platform::IndexPath& indexPath) const
{
    const int rows = numberOfRowsInTableView(tableView, indexPath.section);
    // The same order of tests as in backgroundViewForCell, with the lone row first, but the
    // table's style is not looked at, so plain tables get rounded pictures too.
    const char* name = rows == 1              ? "tableViewCell_Rounded-Single"
        : indexPath.row == 0                  ? "tableViewCell_Rounded-Top"
        : indexPath.row == rows - 1           ? "tableViewCell_Rounded-Bottom"
                                              : "tableViewCell_Rounded-Center";
    // The left cap is 13 where the other edges have 7, so a wider strip on that side is kept from
    // stretching.
    auto background = platform::makeView<platform::ImageView>(
        mp_ui_screen_builder_detail::resizableNamed(name, { 7.0, 13.0, 7.0, 7.0 }, platform::ImageResizingMode::Stretch));
    background->setFrame(cell.bounds());
    cell.setBackgroundColor(platform::Color::clear());
    cell.setBackgroundView(background);
}

// Builds a footer view around the section's title, or gives null when there is no data source or
// no title. An empty title still makes a footer, whereas headerForSection gives null for one.
std::shared_ptr<platform::View> MPUIScreenBuilder::footerForSection(int section, platform::TableView& tableView,
    const MPUIBuilderTextAttributes& attributes) const
{
    auto source = tableView.dataSource();
    const auto title = source ? source->titleForFooter(tableView, section) : std::nullopt;
    if (!title)
        return nullptr;
    const double width = tableView.bounds().width();
    auto label = platform::makeView<platform::Label>();
    label->setText(*title);
    label->setFont(attributes.font.value_or(regularCustomFontWithSize(14.0)));
    label->setTextColor(attributes.foregroundColor.value_or(platform::Color::fromRGB255(135, 135, 135)));
    const auto alignment = attributes.alignment.value_or(platform::TextAlignment::Center);
    label->setTextAlignment(alignment);
    label->setAdjustsFontSizeToFitWidth(false);
    // Zero lifts the limit on lines, so the measurement below can wrap long text.
    label->setNumberOfLines(0);
    label->setBackgroundColor(platform::Color::clear());
    // The text may use the table's width less 30 on each side: 260 in a table 320 wide.
    const auto size = label->sizeThatFits({ width - 60.0, std::numeric_limits<double>::max() });
    // The label is only as wide as its text, so alignment has to move the label itself. In a table
    // 320 wide with text 200 wide, left gives x 30, right gives 320 - 30 - 200 = 90, and centre
    // gives 60. Rounding keeps a centred label on a whole point.
    const double x = alignment == platform::TextAlignment::Left ? 30.0
        : alignment == platform::TextAlignment::Right         ? width - 30.0 - size.width
                                                              : std::round((width - size.width) * 0.5);
    label->setFrame({ x, 4.0, size.width, size.height });
    // The 20 extra points are the 4 above the label and 16 below it.
    auto footer = platform::makeView<platform::View>(platform::Rect { 0, 0, width, size.height + 20.0 });
    footer->setBackgroundColor(platform::Color::clear());
    footer->addSubview(label);
    return footer;
}

std::shared_ptr<platform::View> MPUIScreenBuilder::headerForSection(int section, platform::TableView& tableView,
    const MPUIBuilderTextAttributes& attributes) const
{
    auto source = tableView.dataSource();
    const auto title = source ? source->titleForHeader(tableView, section) : std::nullopt;
    if (!title || title->empty())
        return nullptr;
    const double width = tableView.bounds().width();
    // leftMargin is applied on both sides: the default of 60 leaves 200 for the text in a table
    // 320 wide.
    const double margin = attributes.leftMargin.value_or(60.0);
    auto label = platform::makeView<platform::Label>(platform::Rect { margin, 17.0, width - 2 * margin, 0 });
    label->setText(*title);
    label->setFont(attributes.font.value_or(platform::Font::boldSystemFont(16.0)));
    label->setTextColor(attributes.foregroundColor.value_or(platform::Color::darkGray()));
    label->setTextAlignment(attributes.alignment.value_or(platform::TextAlignment::Center));
    label->setNumberOfLines(0);
    label->setBackgroundColor(platform::Color::clear());
    const auto fitted = label->sizeThatFits({ width - 2 * margin, std::numeric_limits<double>::max() });
    // Only the height comes from the measurement. The label keeps the full width between the
    // margins, so the text alignment places the text, with no x to work out as in the footer.
    label->setFrame({ margin, 17.0, width - 2 * margin, fitted.height });
    // 17 points above the text and 12 below: text 20 high gives a header of 49.
    auto header = platform::makeView<platform::View>(platform::Rect { 0, 0, width, fitted.height + 17.0 + 12.0 });
    header->setBackgroundColor(platform::Color::clear());
    header->addSubview(label);
    return header;
}

void MPUIScreenBuilder::setupLabel(platform::Label& label) const
{
    label.setTextColor(platform::Color::gray());
    label.setShadowColor(std::nullopt);
}

void MPUIScreenBuilder::setupTableView(platform::TableView& tableView) const
{
    tableView.setBackgroundView(nullptr);
    tableView.setBackgroundColor(platform::Color::white(0.96));
    // This choice steers setupViewsOfCell, so it must be made before cells are set up. Plain
    // tables get no system separators, and their rows take the cell pictures; in the other case
    // the system draws the lines and the rows go without those pictures.
    tableView.setSeparatorStyle(tableView.style() == platform::TableViewStyle::Plain ? platform::TableViewCellSeparatorStyle::None
                                                                                     : platform::TableViewCellSeparatorStyle::SingleLine);
}

void MPUIScreenBuilder::setupBackgroundForPopoverTableView(platform::TableView& tableView) const
{
    const auto bounds = tableView.bounds();
    auto frame = platform::makeView<platform::View>(platform::Rect { 0, 0, bounds.size.width, bounds.size.height });
    frame->setBackgroundColor(platform::Color::fromRGB255(240, 240, 240));
    // Inset by 1 on each side, so the outer view shows as a thin rim: in a table of 320 by 400 the
    // inner view is 318 by 398.
    auto inner = platform::makeView<platform::View>(platform::Rect { 1, 1, bounds.size.width - 2, bounds.size.height - 2 });
    inner->setBackgroundColor(platform::Color::fromRGB255(249, 249, 249));
    // Lets the inner view follow the outer one when that is resized, which keeps the rim 1 point
    // wide.
    inner->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    frame->addSubview(inner);
    tableView.setBackgroundView(frame);
}

unsigned MPUIScreenBuilder::defaultCellColorSpectrumForStyle(platform::TableViewStyle style) const
{
    // The || is evaluated before the ?:, so a tablet or a plain table gives 1, white, and only a
    // grouped table on another device gives 0, grey.
    return mp_ui_screen_builder_detail::isTablet() || style == platform::TableViewStyle::Plain ? 1u : 0u;
}

void MPUIScreenBuilder::setupCell(platform::TableViewCell& cell, platform::TableView& tableView, const platform::IndexPath& indexPath) const
{
    setupCell(cell, tableView, indexPath, defaultCellColorSpectrumForStyle(tableView.style()));
}

void MPUIScreenBuilder::setupCell(platform::TableViewCell& cell, platform::TableView& tableView, const platform::IndexPath& indexPath,
    unsigned colorSpectrum) const
{
    auto& title = cell.textLabel();
    title.setBackgroundColor(platform::Color::clear());
    title.setFont(regularCustomFontWithSize(18.0));
    title.setTextColor(platform::Color::fromRGB255(76, 76, 77));
    title.setHighlightedTextColor(platform::Color::whiteColor());
    // A cell may have no detail label, in which case only the title is styled.
    if (auto* detail = cell.detailTextLabel()) {
        detail->setTextColor(platform::Color::fromRGB255(135, 135, 135));
        detail->setFont(regularCustomFontWithSize(16.0));
        detail->setBackgroundColor(platform::Color::clear());
        detail->setHighlightedTextColor(platform::Color::whiteColor());
    }
    setupViewsOfCell(cell, tableView, indexPath, colorSpectrum);
}

// Sets the normal background, the accessory and the selected background, in that order. Without
// system separators the pictures depend on the row's position; with them, pictures that hold no
// separator are used, or no view at all for some grouped cases.
void MPUIScreenBuilder::setupViewsOfCell(platform::TableViewCell& cell, platform::TableView& tableView, const platform::IndexPath& indexPath,
    unsigned colorSpectrum) const
{
    const bool grouped = tableView.style() == platform::TableViewStyle::Grouped;
    const auto separators = tableView.separatorStyle();
    if (separators == platform::TableViewCellSeparatorStyle::None)
        cell.setBackgroundView(backgroundViewForCell(cell, tableView, indexPath, colorSpectrum, false));
    else
        cell.setBackgroundView(grouped ? nullptr : backgroundViewForPlainTableViewCellWithSystemSeparator());
    cell.contentView().setBackgroundColor(platform::Color::clear());

    switch (cell.accessoryType()) {
    case platform::TableViewCellAccessoryType::DisclosureIndicator: {
        auto disclosure = accessoryDisclosureView();
        // The tag marks the view as the builder's own. When the cell is set up again with another
        // accessory type, the default branch can remove it and still leave a view that someone
        // else put there.
        disclosure->setTag(kBuilderAccessoryTag);
        cell.setAccessoryView(disclosure);
        break;
    }
    case platform::TableViewCellAccessoryType::Checkmark: {
        auto check = platform::makeView<platform::ImageView>(platform::Image::named("Ctrl_Check_Nrml"));
        check->setHighlightedImage(platform::Image::named("Ctrl_Check_Prsd"));
        check->setTag(kBuilderAccessoryTag);
        cell.setAccessoryView(check);
        break;
    }
    default:
        // Only an accessory this builder put there is taken away.
        if (cell.accessoryView() && cell.accessoryView()->tag() == kBuilderAccessoryTag)
            cell.setAccessoryView(nullptr);
        break;
    }

    // With single-line separators a grouped table gets a selected picture although it has no
    // normal background view; with the remaining separator styles a grouped table gets neither.
    if (separators == platform::TableViewCellSeparatorStyle::None)
        cell.setSelectedBackgroundView(backgroundViewForCell(cell, tableView, indexPath, colorSpectrum, true));
    else if (separators == platform::TableViewCellSeparatorStyle::SingleLine)
        cell.setSelectedBackgroundView(selectedBackgroundViewForPlainTableViewCellWithSystemSeparator());
    else
        cell.setSelectedBackgroundView(grouped ? nullptr : selectedBackgroundViewForPlainTableViewCellWithSystemSeparator());
}

void MPUIScreenBuilder::setupCellStyleValue1(platform::TableViewCell& cell) const
{
    auto& title = cell.textLabel();
    title.setFont(regularCustomFontWithSize(18.0));
    title.setTextColor(platform::Color::fromRGB255(76, 76, 77));
    title.setBackgroundColor(platform::Color::clear());
    if (auto* detail = cell.detailTextLabel()) {
        detail->setFont(regularCustomFontWithSize(16.0));
        detail->setTextColor(UIColor_KELColors::controlBlueColorForState(platform::ControlStateNormal));
        detail->setBackgroundColor(platform::Color::clear());
    }
    // Sets the accessory view in every case: without a disclosure indicator whatever view the cell
    // had is dropped, whoever put it there, unlike in setupViewsOfCell.
    cell.setAccessoryView(cell.accessoryType() == platform::TableViewCellAccessoryType::DisclosureIndicator ? accessoryDisclosureView() : nullptr);
}

std::shared_ptr<platform::ImageView> MPUIScreenBuilder::plainTableViewCellBackgroundView() const
{
    // Position 0 in spectrum 1 is the white plain picture, taken from the same cache as the other
    // cell backgrounds.
    return platform::makeView<platform::ImageView>(cellBackgroundImageOfType(0, 1, false));
}

std::shared_ptr<platform::ImageView> MPUIScreenBuilder::backgroundViewForPlainTableViewCellWithSystemSeparator() const
{
    // Tablet rows get no background view here, while the selected form below makes no such
    // distinction.
    if (mp_ui_screen_builder_detail::isTablet())
        return nullptr;
    return platform::makeView<platform::ImageView>(platform::Image::named("TableView_White_Plain_Without_Sep"));
}

std::shared_ptr<platform::ImageView> MPUIScreenBuilder::selectedBackgroundViewForPlainTableViewCellWithSystemSeparator() const
{
    return platform::makeView<platform::ImageView>(platform::Image::named("TableView_White_Plain_Selected_Without_Sep_iOS7"));
}

std::shared_ptr<platform::BarButtonItem> MPUIScreenBuilder::navigationBarButtonItemWithImageName(const std::string& name,
    std::function<void()> action) const
{
    // Only the normal picture is named; imageButtonItem skips the other two states.
    return mp_ui_screen_builder_detail::imageButtonItem(name, {}, {}, std::move(action));
}

std::shared_ptr<platform::BarButtonItem> MPUIScreenBuilder::toolNavigationBarButtonItemWithTarget(std::function<void()> action) const
{
    return navigationBarButtonItemWithImageName("Ctrl_OpenSide", std::move(action));
}

std::shared_ptr<platform::BarButtonItem> MPUIScreenBuilder::actionNavigationBarButtonItemWithTarget(std::function<void()> action) const
{
    return mp_ui_screen_builder_detail::imageButtonItem("icon-share-normal", "icon-share-pressed", "icon-share-disabled", std::move(action));
}

// Runs the base set-up and then overrides parts of it, so the base call has to come first: it
// would otherwise put back its own 18 and 16 point fonts and its own accessory.
void MPiPhoneTaskSettingsBuilder::setupCell(platform::TableViewCell& cell, platform::TableView& tableView,
    const platform::IndexPath& indexPath) const
{
    // The class name is needed, as a plain setupCell call with these arguments would come back to
    // this method without end.
    MPUIScreenBuilder::setupCell(cell, tableView, indexPath);
    auto& title = cell.textLabel();
    // Changes the size only, so the face the base chose for the device language is kept.
    title.setFont(title.font().withSize(16.0));
    if (auto* detail = cell.detailTextLabel()) {
        detail->setFont(regularCustomFontWithSize(14.0));
        detail->setBackgroundColor(platform::Color::clear());
        detail->setTextColor(platform::Color::fromRGB255(29, 149, 212));
    }
    if (cell.accessoryType() == platform::TableViewCellAccessoryType::Checkmark) {
        auto tick = platform::makeView<platform::ImageView>(platform::Image::named("icon-tick-blue"));
        tick->setHighlightedImage(platform::Image::named("icon-tick-white"));
        // Takes the place of the check picture that the base call has just set.
        cell.setAccessoryView(tick);
    } else if (cell.accessoryType() == platform::TableViewCellAccessoryType::None) {
        // Clears any accessory view, even one the base call spared because it lacks the builder's
        // tag.
        cell.setAccessoryView(nullptr);
    }
}
