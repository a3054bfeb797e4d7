/*
 * Offers two settings rows, the registration flow and the job history, and opens their screens by
 * row index or by URL. update() empties the section, looks up the current printer and asks it
 * whether the e-mail service is available; setupCells() then turns the item list into cells. Row
 * and URL lookups read that same item list, so they work whether or not cells are showing.
 */
#include "cloudprint/screens/MPSettingsWendraSection.h"

#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(MPSettingsWendraSection);

const std::vector<MPSettingsWendraSection::Item>& MPSettingsWendraSection::itemsMap()
{
    // An empty list means not built yet. Nothing alters it after this, so references and Item
    // pointers handed out stay valid as long as the section lives.
    if (m_items.empty()) {
        m_items.push_back({ platform::localized("cVQWendra"), MPWendraRegistrationController::create(),
            std::string(MPWendraRegistrationController::kHandledURL) });
        m_items.push_back({ platform::localized("cVQWendraJobs"), MPPrintJobHistoryViewController::create(), std::nullopt });
    }
    return m_items;
}

platform::TableViewCellRef MPSettingsWendraSection::cellWithTitle(const std::string& title)
{
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, kCellIdentifier);
    cell->textLabel().setNumberOfLines(0);
    cell->textLabel().setHighlightedTextColor(platform::Color::whiteColor());
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    cell->textLabel().setText(title);
    return cell;
}

void MPSettingsWendraSection::setupCells()
{
    Cells cells;
    for (const auto& item : itemsMap())
        cells.push_back(cellWithTitle(item.name));
    setCells(std::move(cells));
}

void MPSettingsWendraSection::update()
{
    // The old rows go first, so those of a previous printer do not stay on screen while the answer
    // is awaited.
    setCells({});
    tellNeedsReload();
    auto manager = MPDevicesManager::defaultManager();
    auto device = manager ? manager->currentDevice() : nullptr;
    if (!device || !device->isWendraCapable())
        return;
    m_availabilityManager = MPFeaturesAvailabilityManager::initWithDevice(device);
    // Without an object to ask, both rows are shown at once, which makes two reloads within one
    // update().
    if (!m_availabilityManager) {
        setupCells();
        tellNeedsReload();
        return;
    }
    // The weak pointer lets the section be destroyed while an answer is outstanding; the callback
    // then does nothing.
    std::weak_ptr<MPSettingsWendraSection> weak = std::static_pointer_cast<MPSettingsWendraSection>(shared_from_this());
    m_availabilityManager->availabilityWithType(MPFeatureTypeWendraEmail, [weak](bool available, const std::optional<platform::Error>&) {
        auto self = weak.lock();
        if (!self)
            return;
        // Cells already present are left alone, so a second answer does not build them twice.
        if (available && self->cells().empty())
            self->setupCells();
        self->tellNeedsReload();
    });
}

std::shared_ptr<platform::ViewController> MPSettingsWendraSection::contentViewControllerForRowAtIndex(std::size_t index)
{
    const auto& items = itemsMap();
    return index < items.size() ? items[index].contentController->contentViewController() : nullptr;
}

const MPSettingsWendraSection::Item* MPSettingsWendraSection::itemForURL(const platform::URL& url)
{
    const std::string text = url.absoluteString();
    // This is a prefix match, so a URL may carry more text after the handled part. The job history
    // has no URL and is passed over.
    for (const auto& item : itemsMap())
        if (item.handledURL && text.starts_with(*item.handledURL))
            return &item;
    return nullptr;
}

bool MPSettingsWendraSection::canHandleURL(const platform::URL& url)
{
    return itemForURL(url) != nullptr;
}

bool MPSettingsWendraSection::handleURL(const platform::URL& url)
{
    const Item* item = itemForURL(url);
    // Items are held as menu items, so the URL interface has to be looked for; an item without it
    // gives false.
    auto* handler = item ? dynamic_cast<MPURLHandler*>(item->contentController.get()) : nullptr;
    return handler && handler->handleURL(url);
}

platform::ViewControllerRef MPSettingsWendraSection::contentViewControllerForURL(const platform::URL& url)
{
    const Item* item = itemForURL(url);
    return item ? item->contentController->contentViewController() : nullptr;
}
