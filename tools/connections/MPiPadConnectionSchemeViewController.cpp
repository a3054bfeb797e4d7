/*
 * Maps the state of the two links to image names and lays out the views that show them. loadView
 * creates the views from back to front, viewDidLayoutSubviews computes their frames from the
 * current size, and updateWithNetworkSchemaDataProvider chooses the images. Each choice passes
 * through setImage, which gets a name from imageForKey, shows the image and records the name in
 * m_shownNames for imageNameOf. Frames don't depend on the state: a link with nothing to show
 * keeps its place and merely has no images.
 */
#include "tools/connections/MPiPadConnectionSchemeViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "ui/MPCellTheme.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPiPadConnectionSchemeViewController);

// The five connectionAvailability tables are read with the same number, so their entries must stay
// in step: a new state needs an entry at the same index in each. Index 0 shows nothing, 1 is the
// cross, 2 and 3 are the check.
const std::vector<std::string>& MPiPadConnectionSchemeViewController::connectionAvailabilityIndicatorImageNames()
{
    // Built on the first call and kept for the life of the program, so imageForKey can hold a
    // pointer to it.
    static const std::vector<std::string> names { "", "SchemeBig_indicator_Cross", "SchemeBig_indicator_Check", "SchemeBig_indicator_Check" };
    return names;
}

const std::vector<std::string>& MPiPadConnectionSchemeViewController::connectionAvailabilityIndicatorBorderImageNames()
{
    static const std::vector<std::string> names { "", "ShemeB_Circle_Small_Dash", "ShemeB_Circle_Small_Solid", "ShemeB_Circle_Small_Solid" };
    return names;
}

const std::vector<std::string>& MPiPadConnectionSchemeViewController::connectionAvailabilityInPrinterLineImageNames()
{
    static const std::vector<std::string> names { "", "ShemeB_Line_Small_Dash", "ShemeB_Line_Small_Solid", "ShemeB_Line_Small_Solid" };
    return names;
}

// Differs from the in-printer table only at 2: there the line on the printer's side of the ring is
// solid and the one beyond it dashed. At 3 both are solid, at 1 both are dashed.
const std::vector<std::string>& MPiPadConnectionSchemeViewController::connectionAvailabilityOutPrinterLineImageNames()
{
    static const std::vector<std::string> names { "", "ShemeB_Line_Small_Dash", "ShemeB_Line_Small_Dash", "ShemeB_Line_Small_Solid" };
    return names;
}

const std::vector<std::string>& MPiPadConnectionSchemeViewController::connectionAvailabilityTableLineImageNames()
{
    static const std::vector<std::string> names { "", "ShemeB_GrayLine", "ShemeB_GrayLine", "ShemeB_GrayLine" };
    return names;
}

// Indexed by the router state, not by an availability. It has no empty entry, so state 0 still
// shows a line, the dashed one.
const std::vector<std::string>& MPiPadConnectionSchemeViewController::routerAvailabilityImageName()
{
    static const std::vector<std::string> names { "ShemeB_Line_Big_Dash", "ShemeB_Line_Big_Solid" };
    return names;
}

// The key is the table accessor's name as text. An unknown key gives nullopt, just like an index
// that doesn't fit.
std::optional<std::string> MPiPadConnectionSchemeViewController::imageForKey(const std::string& key, int index)
{
    const std::vector<std::string>* table = nullptr;
    if (key == "connectionAvailabilityIndicatorImageNames")
        table = &connectionAvailabilityIndicatorImageNames();
    else if (key == "connectionAvailabilityIndicatorBorderImageNames")
        table = &connectionAvailabilityIndicatorBorderImageNames();
    else if (key == "connectionAvailabilityInPrinterLineImageNames")
        table = &connectionAvailabilityInPrinterLineImageNames();
    else if (key == "connectionAvailabilityOutPrinterLineImageNames")
        table = &connectionAvailabilityOutPrinterLineImageNames();
    else if (key == "connectionAvailabilityTableLineImageNames")
        table = &connectionAvailabilityTableLineImageNames();
    else if (key == "routerAvailabilityImageName")
        table = &routerAvailabilityImageName();
    // The order matters: the element is read only after the table and the range have been checked.
    // With a table of four names, index 4 fails the range test and index 0 fails on its empty
    // name.
    if (!table || index < 0 || static_cast<std::size_t>(index) >= table->size() || (*table)[static_cast<std::size_t>(index)].empty())
        return std::nullopt;
    return (*table)[static_cast<std::size_t>(index)];
}

namespace {

// Starts without an image; setImage supplies it. The image is stretched to the frame, so a line
// fills whatever gap the layout leaves.
std::shared_ptr<ImageView> stateView(View& parent)
{
    auto view = makeView<ImageView>();
    view->setContentMode(ContentMode::ScaleToFill);
    parent.addSubview(view);
    return view;
}

// The picture is fixed here and keeps its proportions within the frame.
std::shared_ptr<ImageView> pictureView(View& parent, const char* name)
{
    auto view = makeView<ImageView>();
    view->setContentMode(ContentMode::ScaleAspectFit);
    view->setImage(Image::named(name));
    parent.addSubview(view);
    return view;
}

} // namespace

void MPiPadConnectionSchemeViewController::loadView()
{
    // The width is just a starting value; the layout works from the actual bounds.
    auto root = makeView<View>(Rect { 0, 0, 1024, kHeight });
    root->setBackgroundColor(Color::whiteColor());
    // Lines first, so the rings and pictures lie over their ends.
    networkTableLine = stateView(*root);
    wirelessDirectTableLine = stateView(*root);
    routerConnection = stateView(*root);
    networkOutPrinter = stateView(*root);
    networkInPrinter = stateView(*root);
    wirelessDirectInPrinter = stateView(*root);
    wirelessDirectOutPrinter = stateView(*root);
    m_phone = pictureView(*root, "ShemeB_Phone");
    m_router = pictureView(*root, "ShemeB_Router");
    m_printer = pictureView(*root, "ShemeB_Printer");
    m_directPhone = pictureView(*root, "ShemeB_Phone");
    // Each ring is added before its mark, so that the check or cross lies on top.
    networkIndicatorBorder = stateView(*root);
    networkIndicator = stateView(*root);
    wirelessDirectIndicatorBorder = stateView(*root);
    wirelessDirectIndicator = stateView(*root);
    SSIDLabel = makeView<Label>();
    SSIDLabel->setFont(MPCellTheme::regularCustomFontWithSize(15));
    SSIDLabel->setTextColor(Color::fromRGB255(60, 60, 60));
    SSIDLabel->setTextAlignment(TextAlignment::Center);
    root->addSubview(SSIDLabel);
    setView(root);
}

void MPiPadConnectionSchemeViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    // Left half: the network link; right half: wireless direct. Each link's
    // ring sits over the middle of its half, where its pane lies below.
    const double width = view()->bounds().size.width;
    const double height = view()->bounds().size.height;
    const double lineY = 96;
    const double printerSize = 72;
    const double phoneSize = 64;
    const double ring = 36;
    // With a width of 1024 the network ring is centred at 256, the printer at 512 and the wireless
    // direct ring at 768.
    const double networkX = width / 4;
    const double directX = width * 3 / 4;
    const double printerX = width / 2;

    m_phone->setFrame(Rect { 16, lineY - phoneSize / 2, phoneSize, phoneSize });
    m_directPhone->setFrame(Rect { width - 16 - phoneSize, lineY - phoneSize / 2, phoneSize, phoneSize });
    m_printer->setFrame(Rect { printerX - printerSize / 2, lineY - printerSize / 2, printerSize, printerSize });
    // Halfway between the phone's right edge and the ring's left edge. At width 1024 that is (80 +
    // 238) / 2 = 159, so the router covers 135 to 183 and both lines beside it are 55 long.
    const double routerX = (16 + phoneSize + networkX - ring / 2) / 2;
    m_router->setFrame(Rect { routerX - 24, lineY - 24, 48, 48 });

    // Phone to router, router to ring, ring to printer.
    routerConnection->setFrame(Rect { 16 + phoneSize, lineY - 3, routerX - 24 - 16 - phoneSize, 6 });
    networkOutPrinter->setFrame(Rect { routerX + 24, lineY - 2, networkX - ring / 2 - routerX - 24, 4 });
    // Runs from the ring's right edge to the printer's left edge: 274 to 476 at width 1024.
    networkInPrinter->setFrame(Rect { networkX + ring / 2, lineY - 2, printerX - printerSize / 2 - networkX - ring / 2, 4 });
    // Printer to ring, ring to the phone on the right.
    wirelessDirectInPrinter->setFrame(Rect { printerX + printerSize / 2, lineY - 2, directX - ring / 2 - printerX - printerSize / 2, 4 });
    wirelessDirectOutPrinter->setFrame(Rect { directX + ring / 2, lineY - 2, width - 16 - phoneSize - directX - ring / 2, 4 });

    for (auto [border, mark, x] : { std::tuple { networkIndicatorBorder, networkIndicator, networkX },
             std::tuple { wirelessDirectIndicatorBorder, wirelessDirectIndicator, directX } }) {
        border->setFrame(Rect { x - ring / 2, lineY - ring / 2, ring, ring });
        mark->setFrame(Rect { x - 12, lineY - 12, 24, 24 });
    }
    // The rules start at the ring's lower edge, 114, and run to the bottom of the view: 86 long at
    // a height of 200.
    networkTableLine->setFrame(Rect { networkX - 1, lineY + ring / 2, 2, height - lineY - ring / 2 });
    wirelessDirectTableLine->setFrame(Rect { directX - 1, lineY + ring / 2, 2, height - lineY - ring / 2 });
    SSIDLabel->setFrame(Rect { 16, 20, printerX - printerSize / 2 - 24, 24 });
}

// A name that can't be found clears the view, so an image from the previous state doesn't linger.
// The list keeps one entry per view: a known view has its name replaced in place, a new one is
// appended.
void MPiPadConnectionSchemeViewController::setImage(const std::shared_ptr<ImageView>& view, const std::string& key, int index)
{
    const auto name = imageForKey(key, index);
    view->setImage(name ? Image::named(*name) : nullptr);
    for (auto& [shown, shownName] : m_shownNames)
        if (shown == view) {
            shownName = name.value_or("");
            return;
        }
    m_shownNames.emplace_back(view, name.value_or(""));
}

// Empty both for a view that shows nothing and for one that never went through setImage.
std::string MPiPadConnectionSchemeViewController::imageNameOf(const std::shared_ptr<ImageView>& view) const
{
    for (const auto& [shown, name] : m_shownNames)
        if (shown == view)
            return name;
    return {};
}

void MPiPadConnectionSchemeViewController::updateWithNetworkSchemaDataProvider(const MPNetworkSchemeDataProvider& provider)
{
    // Makes sure loadView has run: the image views and the label used below are null until then.
    view();
    const int network = provider.networkAvailability();
    const int direct = provider.wirelessDirectAvailability();
    setImage(networkIndicator, "connectionAvailabilityIndicatorImageNames", network);
    setImage(networkIndicatorBorder, "connectionAvailabilityIndicatorBorderImageNames", network);
    setImage(networkInPrinter, "connectionAvailabilityInPrinterLineImageNames", network);
    setImage(networkOutPrinter, "connectionAvailabilityOutPrinterLineImageNames", network);
    setImage(networkTableLine, "connectionAvailabilityTableLineImageNames", network);
    setImage(wirelessDirectIndicator, "connectionAvailabilityIndicatorImageNames", direct);
    setImage(wirelessDirectIndicatorBorder, "connectionAvailabilityIndicatorBorderImageNames", direct);
    setImage(wirelessDirectInPrinter, "connectionAvailabilityInPrinterLineImageNames", direct);
    setImage(wirelessDirectOutPrinter, "connectionAvailabilityOutPrinterLineImageNames", direct);
    setImage(wirelessDirectTableLine, "connectionAvailabilityTableLineImageNames", direct);
    // The line from phone to router follows the router state alone, so it can be solid while the
    // network link is off.
    setImage(routerConnection, "routerAvailabilityImageName", provider.routerState());
    SSIDLabel->setText(Bundle::mainBundle()->localizedString("cNetworkName", "") + ": " + provider.networkName());
}
