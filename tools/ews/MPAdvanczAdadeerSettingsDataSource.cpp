/*
 * Loads a page template from the bundle, cuts it down to the wanted pages and answers index-based
 * questions about what is left. The constructor does all the loading and filtering and stores the
 * result in m_contentArray, which the const queries then read. Section and row numbers therefore
 * count positions after filtering, not positions in the template. The queries check their indexes
 * and give zero, nullopt or null for one that is out of range.
 */
#include "tools/ews/MPAdvanczAdadeerSettingsDataSource.h"

#include <filesystem>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"

namespace advanced_settings_data_source {

const platform::Value::Array* itemsOf(const platform::Value& section)
{
    return section["section_items"].asArray();
}

// Headers, footers and row titles hold localization keys, not display text. A value that is not a
// string gives nullopt, so a caller can tell missing text from translated text.
std::optional<std::string> localizedKey(const platform::Value& value)
{
    if (!value.isString())
        return std::nullopt;
    return platform::localized(value.stringValue());
}

} // namespace advanced_settings_data_source

MPAdvanczAdadeerSettingsDataSource::MPAdvanczAdadeerSettingsDataSource(std::optional<std::set<std::string>> pages,
    bool useDynamicFiltering, bool WSAvailable)
{
    // filterPages returns an array even when the template could not be read, so a failed load
    // shows up as zero sections.
    m_contentArray = filterPages(pages, UITemplateNamed(useDynamicFiltering ? kDynamicTemplate : kStaticTemplate), WSAvailable);
}

platform::Value MPAdvanczAdadeerSettingsDataSource::UITemplateNamed(const std::string& fileName)
{
    auto path = std::filesystem::path(platform::Bundle::mainBundle()->resourcePath()) / fileName;
    auto read = platform::PropertyList::readFile(path.string());
    // A readable file whose root is not an array is treated like a failed read, since filterPages
    // can only walk an array.
    if (!read || !read.value().isArray())
        return {};
    return read.value();
}

// Builds a new array in template order and leaves the input untouched. With pages {pgPower}, a
// section listing pgPower and pgAutoOff keeps one row, and a section listing only ipv4Page
// disappears.
platform::Value MPAdvanczAdadeerSettingsDataSource::filterPages(const std::optional<std::set<std::string>>& pages,
    const platform::Value& sections, bool WSAvailable)
{
    platform::Value::Array kept;
    const auto* all = sections.asArray();
    if (!all)
        return platform::Value(kept);
    for (const auto& section : *all) {
        if (!section.isDictionary())
            continue;
        // Compares the raw key, so this test does not depend on the display language.
        if (!WSAvailable && section["section_header"].stringValue() == kWebServicesHeader)
            continue;
        platform::Value::Array rows;
        if (const auto* items = advanced_settings_data_source::itemsOf(section))
            for (const auto& item : *items)
                if (pages && item["page_id"].isString() && pages->count(item["page_id"].stringValue()))
                    rows.push_back(item);
        if (rows.empty())
            continue;
        // Copying the whole dictionary keeps the header, footer and other keys; just the row list
        // is replaced.
        platform::Value::Dictionary copy = *section.asDictionary();
        copy["section_items"] = platform::Value(std::move(rows));
        kept.push_back(platform::Value(std::move(copy)));
    }
    return platform::Value(std::move(kept));
}

int MPAdvanczAdadeerSettingsDataSource::numberOfSections() const
{
    const auto* sections = m_contentArray.asArray();
    return sections ? static_cast<int>(sections->size()) : 0;
}

int MPAdvanczAdadeerSettingsDataSource::numberOfRowsInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return 0;
    const auto* items = advanced_settings_data_source::itemsOf((*m_contentArray.asArray())[static_cast<std::size_t>(section)]);
    return items ? static_cast<int>(items->size()) : 0;
}

std::optional<std::string> MPAdvanczAdadeerSettingsDataSource::textForSectionHeader(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return std::nullopt;
    return advanced_settings_data_source::localizedKey((*m_contentArray.asArray())[static_cast<std::size_t>(section)]["section_header"]);
}

std::optional<std::string> MPAdvanczAdadeerSettingsDataSource::textForSectionFooter(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return std::nullopt;
    return advanced_settings_data_source::localizedKey((*m_contentArray.asArray())[static_cast<std::size_t>(section)]["section_footer"]);
}

// The pointer refers into m_contentArray, so it lives no longer than this data source. The range
// check also covers a section without an item array, because that section counts zero rows and the
// dereference below is not reached.
const platform::Value* MPAdvanczAdadeerSettingsDataSource::row(const platform::IndexPath& path) const
{
    if (path.row < 0 || path.row >= numberOfRowsInSection(path.section))
        return nullptr;
    return &(*advanced_settings_data_source::itemsOf((*m_contentArray.asArray())[static_cast<std::size_t>(path.section)]))[static_cast<std::size_t>(path.row)];
}

std::optional<std::string> MPAdvanczAdadeerSettingsDataSource::pageNameForRowAtIndexPath(const platform::IndexPath& path) const
{
    const auto* item = row(path);
    if (!item || !(*item)["page_id"].isString())
        return std::nullopt;
    return (*item)["page_id"].stringValue();
}

std::optional<std::string> MPAdvanczAdadeerSettingsDataSource::humanReadablePageNameForRowAtIndexPath(const platform::IndexPath& path) const
{
    const auto* item = row(path);
    return item ? advanced_settings_data_source::localizedKey((*item)["row_title"]) : std::nullopt;
}

// Searches in display order, so a page listed twice gives its first position. A row without a
// string page_id yields nullopt, which never equals the page sought.
std::optional<platform::IndexPath> MPAdvanczAdadeerSettingsDataSource::indexPathOfPage(const std::string& page) const
{
    for (int section = 0; section < numberOfSections(); ++section)
        for (int row = 0; row < numberOfRowsInSection(section); ++row) {
            auto path = platform::IndexPath::forRow(row, section);
            if (pageNameForRowAtIndexPath(path) == page)
                return path;
        }
    return std::nullopt;
}
