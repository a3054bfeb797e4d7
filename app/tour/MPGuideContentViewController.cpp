/*
 * Builds one tour page from its record and keeps its texts and pictures placed as the tour
 * scrolls. Setup reads the texts, then wraps the pictures and two labels as parallax items in the
 * page's view. Before the page appears, the title and message are measured with separate labels
 * and their items given frames converted to the scene region. While scrolling, the offset is
 * turned into a position relative to the page and passed to the items.
 */
#include "app/tour/MPGuideContentViewController.h"

#include <cmath>

#include "core/system/NSLocale+Additions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Screen.h"
#include "ui/shell/MPUIScreenBuilding.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPGuideContentViewController);

namespace guide_content_detail {

// Null when there is no manager or it has no builder; the font functions then fall back to the
// system font.
std::shared_ptr<MPUIScreenBuilding> defaultBuilder()
{
    const auto manager = MPUIManaging::sharedManager();
    return manager ? manager->defaultUIBuilder() : nullptr;
}

// Both the shown labels and the measuring ones come from here, so a text is measured with the same
// wrapping, line limit and font it is drawn with. Changing one kind alone would make the frames
// wrong.
std::shared_ptr<Label> makeTourLabel(const Font& font)
{
    auto label = makeView<Label>();
    label->setBackgroundColor(Color::clear());
    label->setTextColor(Color(0.29, 0.29, 0.29, 1));
    label->setLineBreakMode(LineBreakMode::WordWrap);
    label->setTextAlignment(TextAlignment::Center);
    const bool russianTablet = isPadIdiom() && NSLocale_Additions::deviceLanguageCode() == "ru";
    // Zero means no line limit, as in UIKit; Russian on a tablet is held to three lines.
    label->setNumberOfLines(russianTablet ? 3 : 0);
    label->setFont(font);
    return label;
}

Font titleFont() { return MPGuideRegularFont(isPadIdiom() ? 23 : 20); }
Font messageFont() { return MPGuideLightFont(isPadIdiom() ? 20 : 14); }

// No value means the key is missing or not a string, which later leaves out the label's item. That
// differs from a key whose translation is empty.
std::optional<std::string> localizedKey(const Value& record, std::string_view key)
{
    if (const std::string* text = record[key].asString())
        return localized(*text);
    return std::nullopt;
}

void replaceAll(std::string& text, std::string_view what, const std::string& with)
{
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again and the loop ends. The searched text must not be empty.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// A label's size within the page's width less its margins.
Size fittingSize(Label& label, const std::optional<std::string>& text, double maximalWidth)
{
    label.setText(text.value_or(""));
    // A page without a size would give a negative width: 0 less two margins of 15 is -30, which
    // becomes 0. The huge height leaves the text free to grow downwards.
    return label.sizeThatFits({ std::max(0.0, maximalWidth), 1e9 });
}

} // namespace guide_content_detail

Font MPGuideRegularFont(double size)
{
    const auto builder = guide_content_detail::defaultBuilder();
    return builder ? builder->regularCustomFontWithSize(size) : Font::systemFont(size);
}

Font MPGuideLightFont(double size)
{
    const auto builder = guide_content_detail::defaultBuilder();
    return builder ? builder->lightCustomFontWithSize(size) : Font::systemFont(size);
}

std::shared_ptr<MPGuideContentViewController> MPGuideContentViewController::createWithDictionary(const Value& record)
{
    // The page must be owned by a shared pointer before setup, because adding an item asks for
    // selfRef().
    auto page = std::make_shared<MPGuideContentViewController>();
    if (!record.isNull())
        page->setupWithDictionary(record);
    return page;
}

MPGuideContentViewController::~MPGuideContentViewController()
{
    // Items are shared and can outlive the page, so each is detached from it here.
    for (const auto& item : m_parallaxItems)
        item->setItemHolder({});
}

void MPGuideContentViewController::setupWithDictionary(const Value& record)
{
    using namespace guide_content_detail;
    m_titleText = localizedKey(record, "titleText");
    // Two part messages take precedence over a single one and are joined by a line break, so "A"
    // and "B" show on two lines. A part that is not a string counts as empty. The device model is
    // filled in only for the single form.
    if (record.contains("message1") && record.contains("message2")) {
        m_message = localizedKey(record, "message1").value_or("") + "\n" + localizedKey(record, "message2").value_or("");
    } else {
        m_message = localizedKey(record, "message");
        if (m_message)
            replaceAll(*m_message, "%@", Device::currentDevice()->localizedModel());
    }
    if (const std::string* identifier = record["demoRequiredDeviceInterfaceID"].asString())
        m_demoRequiredDeviceInterfaceID = *identifier;
    if (const Array* items = record["parallaxItems"].asArray())
        for (const Value& item : *items)
            addParallaxItem(MPParallaxItem::itemWithDictionary(item));
    // The labels follow the pictures in the item list. Either item is null when its text is
    // missing, and addParallaxItem skips it.
    addParallaxItem(titleParallaxItem());
    addParallaxItem(messageParallaxItem());
}

Label& MPGuideContentViewController::titleLabel()
{
    if (!m_titleLabel)
        m_titleLabel = guide_content_detail::makeTourLabel(guide_content_detail::titleFont());
    return *m_titleLabel;
}

Label& MPGuideContentViewController::messageLabel()
{
    if (!m_messageLabel)
        m_messageLabel = guide_content_detail::makeTourLabel(guide_content_detail::messageFont());
    return *m_messageLabel;
}

std::shared_ptr<MPParallaxItem> MPGuideContentViewController::titleParallaxItem()
{
    // Made once and then reused, so the layout code reaches the same item that was added to the
    // page during setup.
    if (!m_titleParallaxItem && m_titleText) {
        auto label = guide_content_detail::makeTourLabel(guide_content_detail::titleFont());
        label->setText(*m_titleText);
        m_titleParallaxItem = MPParallaxItem::itemWithContentView(label);
    }
    return m_titleParallaxItem;
}

std::shared_ptr<MPParallaxItem> MPGuideContentViewController::messageParallaxItem()
{
    if (!m_messageParallaxItem && m_message) {
        auto label = guide_content_detail::makeTourLabel(guide_content_detail::messageFont());
        label->setText(*m_message);
        m_messageParallaxItem = MPParallaxItem::itemWithContentView(label);
    }
    return m_messageParallaxItem;
}

void MPGuideContentViewController::addParallaxItem(const std::shared_ptr<MPParallaxItem>& item)
{
    if (!item)
        return;
    // view() loads the view if needed, so adding the first item is what creates it.
    item->addToPageView(*view());
    item->setItemHolder(std::static_pointer_cast<MPGuideContentViewController>(selfRef()));
    m_parallaxItems.push_back(item);
}

void MPGuideContentViewController::updateWithContentOffset(Point contentOffset)
{
    const Rect frame = view()->frame();
    // Before layout the width is zero and the division below has no meaning.
    if (frame.width() == 0)
        return;
    // Position 0 is the page in full view, -1 one page width before it and 1 one page width past
    // it. With a page at x 640, width 320 and offset 480, the result is (480 - 640) / 320 = -0.5:
    // halfway in.
    const float position = static_cast<float>((contentOffset.x - frame.x()) / frame.width());
    for (const auto& item : m_parallaxItems)
        item->updateWithOffset(position);
}

Rect MPGuideContentViewController::parallaxSceneRegion() const
{
    // Asking for the region must not load the view; without one the region is empty and the update
    // methods below leave the items alone.
    const ViewRef loaded = viewIfLoaded();
    return loaded ? loaded->bounds() : Rect {};
}

Rect MPGuideContentViewController::titleFrame()
{
    const Rect bounds = view()->bounds();
    const double margin = isPadIdiom() ? 25 : 15;
    const Size size = guide_content_detail::fittingSize(titleLabel(), m_titleText, bounds.width() - 2 * margin);
    // The top edge scales with the page: on a phone page 568 high it is 568 * 0.057, about 32.4.
    // The x is rounded to a whole point: a text 201 wide on a page 320 wide starts at 59.5,
    // rounded to 60.
    const double y = bounds.height() * (isPadIdiom() ? 0.07139 : 0.057);
    return { std::round((bounds.width() - size.width) / 2), y, size.width, size.height };
}

Rect MPGuideContentViewController::messageFrame()
{
    const Rect bounds = view()->bounds();
    const double margin = isPadIdiom() ? 25 : 15;
    const Size size = guide_content_detail::fittingSize(messageLabel(), m_message, bounds.width() - 2 * margin);
    // The message hangs below the measured title, so a title that wraps to more lines pushes it
    // down. With a title at 32.4 and 24 high on a 568 high phone page, the gap is about 17.9 and
    // the message starts near 74.3.
    const Rect title = titleFrame();
    const double y = title.y() + title.height() + bounds.height() * (isPadIdiom() ? 0.034 : 0.0315);
    return { std::round((bounds.width() - size.width) / 2), y, size.width, size.height };
}

void MPGuideContentViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(localized("cTour"));
}

void MPGuideContentViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The frames depend on the view's bounds, so they are worked out again each time the page is
    // about to appear.
    layoutSubviews();
}

void MPGuideContentViewController::layoutSubviews()
{
    for (const auto& item : m_parallaxItems)
        item->layoutItem();
    // The title and message need more than the general pass above: their frames are measured
    // afresh, then their items laid out again.
    updateTitleParallaxItem();
    updateMessageParallaxItem();
}

void MPGuideContentViewController::updateTitleParallaxItem()
{
    const auto item = titleParallaxItem();
    if (!item)
        return;
    const Rect region = parallaxSceneRegion();
    if (region.width() == 0 || region.height() == 0)
        return;
    const Rect frame = MPParallaxItem::convertRectToItemRect(titleFrame(), region);
    const double x = frame.x();
    const double y = frame.y();
    // Operations are added only on the first layout with a size; later layouts would otherwise
    // pile up more of them.
    if (item->parallaxOperations().empty()) {
        auto comingIn = std::make_shared<MPParallaxLinearTransformOperation>();
        comingIn->setOperationActivationBoundaries({ -1, 0 });
        // The two moves meet at the title's own place at position 0, so there is no jump between
        // them. With x at 0.2 the title starts at 0.5 for position -1, stands at 0.2 for 0 and
        // ends at 0.05 for 1; y stays the same.
        comingIn->startPoint = { static_cast<float>(x + 0.3), static_cast<float>(y) };
        comingIn->endPoint = { static_cast<float>(x), static_cast<float>(y) };
        item->addParallaxOperation(comingIn);
        auto goingOut = std::make_shared<MPParallaxLinearTransformOperation>();
        goingOut->setOperationActivationBoundaries({ 0, 1 });
        goingOut->startPoint = { static_cast<float>(x), static_cast<float>(y) };
        goingOut->endPoint = { static_cast<float>(x - 0.15), static_cast<float>(y) };
        item->addParallaxOperation(goingOut);
    }
    item->setInitialFrame(frame);
    item->layoutItem();
}

void MPGuideContentViewController::updateMessageParallaxItem()
{
    const auto item = messageParallaxItem();
    if (!item)
        return;
    const Rect region = parallaxSceneRegion();
    if (region.width() == 0 || region.height() == 0)
        return;
    // The message gets no operations of its own, only a frame.
    item->setInitialFrame(MPParallaxItem::convertRectToItemRect(messageFrame(), region));
    item->layoutItem();
}
