/*
 * Builds four help pages of labels and pictures: putting a printer on a network, putting the
 * mobile device on one, turning on wireless direct, and joining it. The shared base drives them
 * from viewDidLoad: it adds what parts() returns to the content view, has layoutParts() place
 * those views for the content width, and sizes the page from the bottom edge it gets back. Views
 * are made on first use and kept in members, so both steps work on the same objects. The two
 * network pages set an icon column beside a text column; the wireless direct pages stack their
 * views in one column.
 */
#include "discovery/screens/MPConnectHintPages.h"

#include <cmath>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Image.h"

PLATFORM_DEFINE_CLASS(MPConnectHintPage);
PLATFORM_DEFINE_CLASS(MPConnectPrinterToNetworkViewController);
PLATFORM_DEFINE_CLASS(MPConnectiPadToNetworkViewController);
PLATFORM_DEFINE_CLASS(MPEnableWirelessDirectViewController);
PLATFORM_DEFINE_CLASS(MPConnectToWirelessDirectPrinterViewController);

using selection_screens::localized;
using selection_screens::localizedWithModel;

namespace connect_hints {

// Swaps markers for localized words and notes where each word landed, so that boldWordsLabel can
// embolden it. If the text is "a <<bold_not>> b" and the word is "not", the result is "a not b"
// with the range (2, 3). A marker that does not occur changes nothing and adds no range. The text
// is taken by value, so the caller's string stays as it was.
BoldText replaceBoldMarkers(std::string text, const std::vector<std::pair<std::string, std::string>>& markersAndWords)
{
    BoldText result;
    for (const auto& [marker, wordKey] : markersAndWords) {
        // Looked up before the replacing starts. Nothing ahead of the first occurrence changes in
        // this pass, so the offset is also where its word begins afterwards.
        const std::size_t position = text.find(marker);
        const std::string word = localized(wordKey);
        // Replaces every occurrence. The search resumes behind the inserted word, so a word that
        // itself contained the marker could not keep the loop going for ever.
        for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + word.size()))
            text.replace(at, marker.size(), word);
        // One range per marker, for its first occurrence; repeats get the word in the regular
        // font.
        if (position != std::string::npos)
            result.boldRanges.emplace_back(position, word.size());
    }
    result.text = std::move(text);
    return result;
}

// Gives whole offsets when views are centred, with halves going away from zero: 7.5 becomes 8 and
// -7.5 becomes -8. The negative case arises when an icon is larger than the space it is centred
// in.
double roundHalfAway(double value)
{
    return std::round(value);
}

} // namespace connect_hints

// The width is taken from the content view and kept; only the height is worked out here.
// layoutParts() has to return the bottom edge of its last view without a margin, because the lower
// margin is added here.
void MPConnectHintPage::viewDidLoad()
{
    MPBaseHintViewController::viewDidLoad();
    auto content = contentView();
    // A view that layoutParts() places but parts() leaves out would get a frame and still not be
    // on the page.
    for (const auto& part : parts())
        content->addSubview(part);
    const double bottom = layoutParts(content->bounds().size.width);
    platform::Rect frame = content->frame();
    frame.size.height = bottom + labelMargin();
    content->setFrame(frame);
    // On a pad the page's own view is sized too, to frameWidth() by the content height, and the
    // same size is announced as the preferred one. It has to follow the layout, which supplies
    // that height.
    if (selection_screens::isPadIdiom()) {
        platform::Rect own = view()->frame();
        own.size = { frameWidth(), frame.size.height };
        view()->setFrame(own);
        setPreferredContentSize(own.size);
    }
}

platform::Font MPConnectHintPage::titleFont()
{
    return selection_screens::boldFont(titleLabelFontSize());
}

platform::Font MPConnectHintPage::messageFont()
{
    return selection_screens::regularFont(messageLabelFontSize());
}

// sizeToFit gives the frame the picture's size. The layout code relies on this: it reads
// frame().size and moves pictures without scaling them.
std::shared_ptr<platform::ImageView> MPConnectHintPage::imageViewNamed(const char* name)
{
    auto view = platform::makeView<platform::ImageView>(platform::Image::named(name));
    view->sizeToFit();
    return view;
}

// Lays the regular message style over the whole string, then the bold font over the recorded
// ranges. With no ranges the text simply stays regular.
std::shared_ptr<platform::Label> MPConnectHintPage::boldWordsLabel(const connect_hints::BoldText& text)
{
    auto label = platform::makeView<platform::Label>();
    label->setBackgroundColor(platform::Color::clear());
    label->setTextColor(colorText());
    label->setLineBreakMode(platform::LineBreakMode::WordWrap);
    // Zero lifts the limit on lines, so that wrapped text can take the height placeLabel measures
    // for it.
    label->setNumberOfLines(0);
    platform::TextAttributes regular;
    regular.font = messageFont();
    regular.color = colorText();
    platform::AttributedString attributed(text.text, regular);
    // Starting from a copy keeps the colour, and the bold font has the message size, so a bold
    // word differs from its neighbours in weight alone.
    platform::TextAttributes bold = regular;
    bold.font = selection_screens::boldFont(messageLabelFontSize());
    for (const auto& [location, length] : text.boldRanges)
        attributed.addAttributes(location, length, bold);
    label->setAttributedText(attributed);
    return label;
}

// Measures the label for the given width, puts it at (x, y) and returns its bottom edge, from
// which callers place the next view: y = 20 and a measured height of 48 give 68. The height of
// 1.0e6 is in effect no limit. The frame takes the measured width, not the column's.
double MPConnectHintPage::placeLabel(platform::Label& label, double x, double y, double width)
{
    const platform::Size size = label.sizeThatFits({ width, 1.0e6 });
    label.setFrame({ { x, y }, size });
    return y + size.height;
}

// Places one icon row of a two-column page: the title at the top of the text column (left edge X,
// width T), the message 5 below it, and the icon centred beside both. Returns the bottom of the
// message; the icon's height does not count.
double MPConnectHintPage::placeRow(double X, double T, double top, platform::ImageView& icon, platform::Label& title, platform::Label& message)
{
    const double m = labelMargin();
    const double titleBottom = placeLabel(title, X, top, T);
    const double messageBottom = placeLabel(message, X, titleBottom + 5, T);
    const platform::Size iconSize = icon.frame().size;
    // Centres the icon between the left margin and 10 short of the text. With m = 15, X = 65 and
    // an icon 30 wide, (65 - 10 - 15 - 30) / 2 = 5, so x is 20.
    const double x = m + connect_hints::roundHalfAway((X - 10 - m - iconSize.width) / 2);
    // Centres the icon on the title, the gap of 5 and the message together. Heights of 20 and 40
    // with an icon of 25 give (40 + 5 + 20 - 25) / 2 = 20 below the top.
    const double y = top + connect_hints::roundHalfAway((message.frame().size.height + 5 + title.frame().size.height - iconSize.height) / 2);
    icon.setFrame({ { x, y }, iconSize });
    return messageBottom;
}

// Printer to network.

double MPConnectPrinterToNetworkViewController::frameWidth()
{
    return selection_screens::isPadIdiom() ? 370.0 : MPConnectHintPage::frameWidth();
}

// Made once and reused: parts() adds this object and layoutParts() places it, so a new view on
// each call would leave the one on the page without its position. The other view getters here
// follow the same pattern.
std::shared_ptr<platform::ImageView> MPConnectPrinterToNetworkViewController::wifiImageView()
{
    if (!m_wifiImageView)
        m_wifiImageView = imageViewNamed("Image_Signal");
    return m_wifiImageView;
}

std::shared_ptr<platform::Label> MPConnectPrinterToNetworkViewController::wifiLabel()
{
    if (!m_wifiLabel)
        m_wifiLabel = labelWithText(localized("cLookForThisWiFiIconOn_Message"), messageFont());
    return m_wifiLabel;
}

std::shared_ptr<platform::ImageView> MPConnectPrinterToNetworkViewController::wifiConnectionImageView()
{
    if (!m_wifiConnectionImageView)
        m_wifiConnectionImageView = imageViewNamed("Status_Blue");
    return m_wifiConnectionImageView;
}

std::shared_ptr<platform::Label> MPConnectPrinterToNetworkViewController::wifiConnectionTitle()
{
    if (!m_wifiConnectionTitle)
        m_wifiConnectionTitle = labelWithText(localized("cWiFiConnection"), titleFont());
    return m_wifiConnectionTitle;
}

// Each pair names a marker in the localized message and the key of the word that takes its place
// in bold. The markers must match the localized text exactly, or they stay visible in it.
std::shared_ptr<platform::Label> MPConnectPrinterToNetworkViewController::wifiConnectionMessage()
{
    if (!m_wifiConnectionMessage)
        m_wifiConnectionMessage = boldWordsLabel(connect_hints::replaceBoldMarkers(localized("cDoYouSeeABlueLightOnThe_Message"),
            { { "<<bold_blinking>>", "cBlinking" }, { "<<bold_not>>", "cNot" } }));
    return m_wifiConnectionMessage;
}

std::shared_ptr<platform::ImageView> MPConnectPrinterToNetworkViewController::ethernetConnectionImageView()
{
    if (!m_ethernetConnectionImageView)
        m_ethernetConnectionImageView = imageViewNamed("Image_Ethernet");
    return m_ethernetConnectionImageView;
}

// Uses the title size in the regular weight, unlike the Wi-Fi title above it, which takes the bold
// titleFont().
std::shared_ptr<platform::Label> MPConnectPrinterToNetworkViewController::ethernetConnectionTitle()
{
    if (!m_ethernetConnectionTitle)
        m_ethernetConnectionTitle = labelWithText(localized("cEthernetConnection"), selection_screens::regularFont(titleLabelFontSize()));
    return m_ethernetConnectionTitle;
}

std::shared_ptr<platform::Label> MPConnectPrinterToNetworkViewController::ethernetConnectionMessage()
{
    if (!m_ethernetConnectionMessage)
        m_ethernetConnectionMessage = labelWithText(localized("cIfThzAdadeerAlsoSupports_Message"), messageFont());
    return m_ethernetConnectionMessage;
}

// The order here does not affect positions, which come from layoutParts(); a view added to one
// must be added to the other.
std::vector<platform::ViewRef> MPConnectPrinterToNetworkViewController::parts()
{
    return { wifiLabel(), wifiConnectionTitle(), wifiConnectionMessage(), ethernetConnectionTitle(), ethernetConnectionMessage(),
        wifiImageView(), wifiConnectionImageView(), ethernetConnectionImageView() };
}

namespace connect_hints_detail {
// Row 1 of a two-column page; answers the text column (X, T) and the label's bottom.
struct Columns {
    // Left edge of the text column, which works out as the margin, the first icon's width and a
    // gap of 10.
    double X;
    // Width of the text column; X + T ends one margin short of the right edge.
    double T;
    // The next row starts one margin below this.
    double bottom;
};
// The first icon decides the columns for the whole page. With W = 370, m = 15 and an icon 40 wide,
// T = 370 - 30 - 10 - 40 = 290 and X = 370 - 15 - 290 = 65. The icon fills its column exactly, so
// its centring offset is 0 and it sits on the left margin.
Columns placeFirstRow(double W, platform::ImageView& icon, platform::Label& label)
{
    const double m = MPBaseHintViewController::labelMargin();
    const platform::Size iconSize = icon.frame().size;
    const double T = W - 2 * m - 10 - iconSize.width;
    const double X = W - m - T;
    const platform::Size size = label.sizeThatFits({ T, 1.0e6 });
    label.setFrame({ { X, m }, size });
    const double x = m + connect_hints::roundHalfAway((X - 10 - m - iconSize.width) / 2);
    // The absolute value keeps the icon from starting above the top margin when it is taller than
    // the label.
    const double y = m + connect_hints::roundHalfAway(std::fabs(size.height - iconSize.height) / 2);
    icon.setFrame({ { x, y }, iconSize });
    return { X, T, m + size.height };
}
} // namespace connect_hints_detail

// Each row starts one margin below the bottom returned by the row before, so the calls must run
// from top to bottom. All three share the columns from row 1.
double MPConnectPrinterToNetworkViewController::layoutParts(double W)
{
    const double m = labelMargin();
    auto row1 = connect_hints_detail::placeFirstRow(W, *wifiImageView(), *wifiLabel());
    const double row2 = placeRow(row1.X, row1.T, row1.bottom + m, *wifiConnectionImageView(), *wifiConnectionTitle(), *wifiConnectionMessage());
    return placeRow(row1.X, row1.T, row2 + m, *ethernetConnectionImageView(), *ethernetConnectionTitle(), *ethernetConnectionMessage());
}

// Mobile device to network.

std::shared_ptr<platform::ImageView> MPConnectiPadToNetworkViewController::wifiImageView()
{
    if (!m_wifiImageView)
        m_wifiImageView = imageViewNamed("Image_Wi-Fi_gray");
    return m_wifiImageView;
}

// The markers are searched for in the text localizedWithModel returns, so they have to be still
// intact at that point.
std::shared_ptr<platform::Label> MPConnectiPadToNetworkViewController::wifiLabel()
{
    if (!m_wifiLabel)
        m_wifiLabel = boldWordsLabel(
            connect_hints::replaceBoldMarkers(localizedWithModel("cTheIpadAndThzAdadeerMust_Message"), { { "<<bold_same>>", "cSame" } }));
    return m_wifiLabel;
}

std::shared_ptr<platform::ImageView> MPConnectiPadToNetworkViewController::printerConnectionImageView()
{
    if (!m_printerConnectionImageView)
        m_printerConnectionImageView = imageViewNamed("Status_Green");
    return m_printerConnectionImageView;
}

std::shared_ptr<platform::Label> MPConnectiPadToNetworkViewController::printerConnectionTitle()
{
    if (!m_printerConnectionTitle)
        m_printerConnectionTitle = labelWithText(localized("cCheckingPrintersConnection"), titleFont());
    return m_printerConnectionTitle;
}

std::shared_ptr<platform::Label> MPConnectiPadToNetworkViewController::printerConnectionMessage()
{
    if (!m_printerConnectionMessage)
        m_printerConnectionMessage = labelWithText(localized("cOnPrintersWithDisplaysYou_Message"), messageFont());
    return m_printerConnectionMessage;
}

std::shared_ptr<platform::ImageView> MPConnectiPadToNetworkViewController::mobileConnectionImageView()
{
    if (!m_mobileConnectionImageView)
        m_mobileConnectionImageView = imageViewNamed("Image_Signal");
    return m_mobileConnectionImageView;
}

std::shared_ptr<platform::Label> MPConnectiPadToNetworkViewController::mobileConnectionTitle()
{
    if (!m_mobileConnectionTitle)
        m_mobileConnectionTitle = labelWithText(localizedWithModel("cCheckingIpadsConnection"), titleFont());
    return m_mobileConnectionTitle;
}

std::shared_ptr<platform::Label> MPConnectiPadToNetworkViewController::mobileConnectionMessage()
{
    if (!m_mobileConnectionMessage)
        m_mobileConnectionMessage = labelWithText(localizedWithModel("cSelectSettingsOnYourIpadDot_Message"), messageFont());
    return m_mobileConnectionMessage;
}

std::vector<platform::ViewRef> MPConnectiPadToNetworkViewController::parts()
{
    return { wifiImageView(), wifiLabel(), printerConnectionImageView(), printerConnectionTitle(), printerConnectionMessage(),
        mobileConnectionImageView(), mobileConnectionTitle(), mobileConnectionMessage() };
}

// Same scheme as the printer's network page, with columns set by this page's own first picture:
// swapping that picture for a wider one narrows the text of all three rows.
double MPConnectiPadToNetworkViewController::layoutParts(double W)
{
    const double m = labelMargin();
    auto row1 = connect_hints_detail::placeFirstRow(W, *wifiImageView(), *wifiLabel());
    const double row2 = placeRow(row1.X, row1.T, row1.bottom + m, *printerConnectionImageView(), *printerConnectionTitle(),
        *printerConnectionMessage());
    return placeRow(row1.X, row1.T, row2 + m, *mobileConnectionImageView(), *mobileConnectionTitle(), *mobileConnectionMessage());
}

// Enable wireless direct.

double MPEnableWirelessDirectViewController::frameWidth()
{
    return selection_screens::isPadIdiom() ? 515.0 : MPConnectHintPage::frameWidth();
}

std::shared_ptr<platform::ImageView> MPEnableWirelessDirectViewController::wirelessImageView()
{
    if (!m_wirelessImageView)
        m_wirelessImageView = imageViewNamed("Image_WirelessDirect");
    return m_wirelessImageView;
}

// Bold at message size, so it stands out from the messages without being as large as a title.
std::shared_ptr<platform::Label> MPEnableWirelessDirectViewController::wirelessIconLabel()
{
    if (!m_wirelessIconLabel)
        m_wirelessIconLabel = labelWithText(localized("cLookForThisVQWireless_Message"), selection_screens::boldFont(messageLabelFontSize()));
    return m_wirelessIconLabel;
}

std::shared_ptr<platform::Label> MPEnableWirelessDirectViewController::printersWithDisplaysTitle()
{
    if (!m_printersWithDisplaysTitle)
        m_printersWithDisplaysTitle = labelWithText(localized("cPrintersWithDisplaysColon"), titleFont());
    return m_printersWithDisplaysTitle;
}

// Two localized texts joined by a line break in one label, so the layout measures and places them
// as a single block.
std::shared_ptr<platform::Label> MPEnableWirelessDirectViewController::printersWithDisplaysMessage()
{
    if (!m_printersWithDisplaysMessage)
        m_printersWithDisplaysMessage = labelWithText(
            localized("cTouchEitherTheVQWireless_Message") + "\n" + localized("cForVQRowlitzAdadeersGo_Message"), messageFont());
    return m_printersWithDisplaysMessage;
}

std::shared_ptr<platform::Label> MPEnableWirelessDirectViewController::printersWithoutDisplaysTitle()
{
    if (!m_printersWithoutDisplaysTitle)
        m_printersWithoutDisplaysTitle = labelWithText(localized("cPrintersWithoutDisplaysColon"), titleFont());
    return m_printersWithoutDisplaysTitle;
}

std::shared_ptr<platform::Label> MPEnableWirelessDirectViewController::printersWithoutDisplaysMessage()
{
    if (!m_printersWithoutDisplaysMessage)
        m_printersWithoutDisplaysMessage = labelWithText(localized("cTouchTheVQWirelessDirect_Message"), messageFont());
    return m_printersWithoutDisplaysMessage;
}

std::shared_ptr<platform::Label> MPEnableWirelessDirectViewController::olderPrintersTitle()
{
    if (!m_olderPrintersTitle)
        m_olderPrintersTitle = labelWithText(localized("cOlderVQPrintersColon"), titleFont());
    return m_olderPrintersTitle;
}

std::shared_ptr<platform::Label> MPEnableWirelessDirectViewController::olderPrintersMessage()
{
    if (!m_olderPrintersMessage)
        m_olderPrintersMessage = labelWithText(localized("cBecauseVQWirelessDirectIs_Message"), messageFont());
    return m_olderPrintersMessage;
}

std::vector<platform::ViewRef> MPEnableWirelessDirectViewController::parts()
{
    return { wirelessImageView(), wirelessIconLabel(), printersWithDisplaysTitle(), printersWithDisplaysMessage(), printersWithoutDisplaysTitle(),
        printersWithoutDisplaysMessage(), olderPrintersTitle(), olderPrintersMessage() };
}

// No icon column here: the picture is centred at the top, its caption follows 10 below, and the
// titles and messages run from margin to margin. For W = 515 and a picture 100 wide the left edge
// is 207.5, rounded to 208.
double MPEnableWirelessDirectViewController::layoutParts(double W)
{
    const double m = labelMargin();
    const platform::Size picture = wirelessImageView()->frame().size;
    wirelessImageView()->setFrame({ { connect_hints::roundHalfAway((W - picture.width) / 2), m }, picture });
    double bottom = placeLabel(*wirelessIconLabel(), m, m + picture.height + 10, W - 2 * m);
    const std::pair<std::shared_ptr<platform::Label>, std::shared_ptr<platform::Label>> pairs[] = {
        { printersWithDisplaysTitle(), printersWithDisplaysMessage() },
        { printersWithoutDisplaysTitle(), printersWithoutDisplaysMessage() },
        { olderPrintersTitle(), olderPrintersMessage() },
    };
    // The spacing groups the text: a full margin before each title, but only 5 between a title and
    // its message. The bottom carried over from the caption starts the chain, and the last
    // message's bottom is the page's result.
    for (const auto& [title, message] : pairs) {
        bottom = placeLabel(*title, m, bottom + m, W - 2 * m);
        bottom = placeLabel(*message, m, bottom + 5, W - 2 * m);
    }
    return bottom;
}

// Join wireless direct.

std::shared_ptr<platform::Label> MPConnectToWirelessDirectPrinterViewController::connectingTitle()
{
    if (!m_connectingTitle)
        m_connectingTitle = labelWithText(localized("cConnectingToAnVQWireless_Message"), titleFont());
    return m_connectingTitle;
}

std::shared_ptr<platform::Label> MPConnectToWirelessDirectPrinterViewController::connectingMessage()
{
    if (!m_connectingMessage)
        m_connectingMessage = labelWithText(localizedWithModel("cOnYourIpadYouWillNeedTo_Message"), messageFont());
    return m_connectingMessage;
}

std::shared_ptr<platform::Label> MPConnectToWirelessDirectPrinterViewController::step1Label()
{
    if (!m_step1Label)
        m_step1Label = labelWithText(localized("c1DotSelectSettingsAndThen_Message"), messageFont());
    return m_step1Label;
}

std::shared_ptr<platform::ImageView> MPConnectToWirelessDirectPrinterViewController::step1ImageView()
{
    if (!m_step1ImageView)
        m_step1ImageView = imageViewNamed("Image_Settings_1_iOS7_0");
    return m_step1ImageView;
}

std::shared_ptr<platform::Label> MPConnectToWirelessDirectPrinterViewController::step2Label()
{
    if (!m_step2Label)
        m_step2Label = labelWithText(localized("c2DotSelectThzAdadeerFromThe_Message"), messageFont());
    return m_step2Label;
}

std::shared_ptr<platform::ImageView> MPConnectToWirelessDirectPrinterViewController::step2ImageView()
{
    if (!m_step2ImageView)
        m_step2ImageView = imageViewNamed("Image_Settings_2_iOS7_0");
    return m_step2ImageView;
}

std::vector<platform::ViewRef> MPConnectToWirelessDirectPrinterViewController::parts()
{
    return { connectingTitle(), connectingMessage(), step1Label(), step1ImageView(), step2Label(), step2ImageView() };
}

// Stacks the title, the message and two steps, each step being a label with its picture centred
// below. The first step's label is placed before the loop, the second's inside it.
double MPConnectToWirelessDirectPrinterViewController::layoutParts(double W)
{
    const double m = labelMargin();
    double bottom = placeLabel(*connectingTitle(), m, m, W - 2 * m);
    bottom = placeLabel(*connectingMessage(), m, bottom + 5, W - 2 * m);
    bottom = placeLabel(*step1Label(), m, bottom + m, W - 2 * m);
    // The first pair has an empty label because that step's text is already placed. It is spelled
    // as a typed shared_ptr, since both pairs must have the same type for the braced list to
    // compile.
    for (const auto& [picture, label] : { std::pair { step1ImageView(), std::shared_ptr<platform::Label>() }, std::pair { step2ImageView(), step2Label() } }) {
        if (label)
            bottom = placeLabel(*label, m, bottom + m, W - 2 * m);
        const platform::Size size = picture->frame().size;
        // The picture sits 5 below its label. With the label ending at 200 and a picture 120 high,
        // it starts at 205 and bottom becomes 325, from which the next step or the page's end is
        // measured.
        picture->setFrame({ { connect_hints::roundHalfAway((W - size.width) / 2), bottom + 5 }, size });
        bottom += 5 + size.height;
    }
    return bottom;
}
