// Keeping print settings consistent with their printer and with each
// other: the prioritised settings against the printer's constraints, the
// paper against the papers offered, the paper option against the paper
// and the composition against the paper option.

#include <algorithm>
#include <cmath>

#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"

namespace gb_print_info_validation_detail {

// Size and margin distances in validatePaper that differ by no more than this count as equal.
constexpr double kSizeTolerance = 0.01;

platform::Value numbers(std::initializer_list<int> values)
{
    platform::Value::Array array;
    for (int value : values)
        array.emplace_back(value);
    return platform::Value(std::move(array));
}

// The order of the values matters: validateSetting falls back to the first one that is available.
platform::Value texts(std::initializer_list<const char*> values)
{
    platform::Value::Array array;
    for (const char* value : values)
        array.emplace_back(value);
    return platform::Value(std::move(array));
}

// Tests for a non-empty array; the type of the elements is not examined.
bool hasStrings(const platform::Value& value)
{
    return value.isArray() && value.count() > 0;
}

} // namespace gb_print_info_validation_detail

// Order is precedence: a setting is validated against the values of those before it and gives way
// to them. Moving an entry changes which setting yields in a conflict.
const std::vector<std::string>& GBPrintInfo::printSettingsPriorties()
{
    static const std::vector<std::string> priorities { "media", "quality", "colorMode", "duplex-mode", "selectedTray",
        "paperSource" };
    return priorities;
}

bool GBPrintInfo::isValidationRequiredForPrintSetting(std::string_view key)
{
    const auto& priorities = printSettingsPriorties();
    return std::find(priorities.begin(), priorities.end(), key) != priorities.end();
}

// The values possible for the current paper and printer, before constraints narrow them. Built on
// first use and kept until dropValueCaches, so code that changes m_paper or m_printer has to drop
// the caches before validating settings.
const platform::Value& GBPrintInfo::applicableValues()
{
    using namespace gb_print_info_validation_detail;
    if (!m_applicablzAdadeSettingsValues.isNull())
        return m_applicablzAdadeSettingsValues;
    platform::Value values { platform::Value::Dictionary {} };
    values.set("colorMode", texts({ "color", "black-and-white", "grayscale" }));
    values.set("pageRange", numbers({ 0, 1, 2 }));
    values.set("duplex-mode", texts({ "off", "short-edge-binding", "long-edge-binding", "on" }));
    values.set("quality", texts({ "draft", "normal", "best" }));
    // If the paper says nothing about its types, no media entry is made.
    if (m_paper && m_paper->attributes().contains("supportedPaperTypes"))
        values.set("media", m_paper->attributes()["supportedPaperTypes"]);
    platform::Value trays = m_printer ? m_printer->supportedTrays() : platform::Value();
    // The two general trays stand in when there is no printer or it reports no trays.
    values.set("paperSource", hasStrings(trays) ? trays : texts({ "auto-tray-selection", "main-tray" }));
    values.set("trayType", numbers({ 0, 1, 2, 3, 4 }));
    values.set("pageOrder", numbers({ 0, 1, 2 }));
    if (m_paper && m_paper->attributes().contains("supportedPaperSources"))
        values.set("selectedTray", m_paper->attributes()["supportedPaperSources"]);
    m_applicablzAdadeSettingsValues = std::move(values);
    return m_applicablzAdadeSettingsValues;
}

platform::Value GBPrintInfo::applicableValuesForPrintSetting(std::string_view key)
{
    return applicableValues()[key];
}

platform::Value GBPrintInfo::availableValuesForPrintSetting(std::string_view key)
{
    // Tests for presence, not for content: a narrowed list that came out empty is still returned
    // instead of the wider applicable one.
    if (m_availablzAdadeSettingsValues.contains(key))
        return m_availablzAdadeSettingsValues[key];
    return applicableValuesForPrintSetting(key);
}

void GBPrintInfo::validateValueForKey(const std::string& key)
{
    // The filter matters because validateForSelectedSetting treats an unknown key like none and
    // would revalidate the whole list.
    if (isValidationRequiredForPrintSetting(key))
        validateForSelectedSetting(key);
}

// Keeps the selected setting and those ranked before it, and revalidates the ones after it. For
// "colorMode", at index 2, start is 3: duplex-mode, selectedTray and paperSource are checked
// against media, quality and colorMode. With no key, or an unknown one, start stays 0 and the full
// list is checked.
void GBPrintInfo::validateForSelectedSetting(const std::optional<std::string>& key)
{
    const auto& priorities = printSettingsPriorties();
    std::size_t start = 0;
    if (key) {
        auto found = std::find(priorities.begin(), priorities.end(), *key);
        if (found != priorities.end())
            start = static_cast<std::size_t>(found - priorities.begin()) + 1;
    }
    // Reached for the last entry: "paperSource" has index 5, so start is 6 and nothing ranks below
    // it.
    if (start >= priorities.size())
        return;
    platform::Value related { platform::Value::Dictionary {} };
    for (std::size_t index = 0; index < priorities.size(); ++index) {
        const auto& setting = priorities[index];
        // Validation comes before the value is collected, so a setting is not constrained by its
        // own old value and later settings see the corrected one. Settings before start are not
        // validated but still collected.
        if (index >= start)
            validateSetting(setting, related);
        if (m_attributes.contains(setting))
            related.set(setting, m_attributes[setting]);
    }
}

// Recomputes the available values of one setting from the constraints, then replaces the current
// value if it is not among them.
void GBPrintInfo::validateSetting(const std::string& key, const platform::Value& relatedSettingValues)
{
    // The old narrowing depended on earlier related values. It must go first, or it would stay in
    // force when the constraints no longer restrict this setting.
    m_availablzAdadeSettingsValues.remove(key);
    if (auto constrains = printSettingsConstrains()) {
        constrains->setCurrentValueSet(relatedSettingValues);
        platform::Value allowed = constrains->availableValuesForSetting(key);
        // An empty or non-array answer is taken as no restriction, so the applicable values remain
        // available.
        if (allowed.isArray() && allowed.count() > 0) {
            platform::Value::Array narrowed;
            if (const auto* applicable = applicableValuesForPrintSetting(key).asArray()) {
                // The intersection keeps the order of the applicable values, not that of the
                // constraints, which determines the fallback below. It is stored even when empty.
                for (const auto& value : *applicable) {
                    if (GBSettingsValue::arrayContains(allowed, value))
                        narrowed.push_back(value);
                }
            }
            m_availablzAdadeSettingsValues.set(key, platform::Value(std::move(narrowed)));
        }
    }
    platform::Value available = availableValuesForPrintSetting(key);
    // With nothing to choose from, the current value stays, and an unset setting remains unset.
    if (!available.isArray() || available.count() == 0)
        return;
    platform::Value current = m_attributes[key];
    // A missing value falls through, so validation also fills in settings that were not set.
    if (!current.isNull() && GBSettingsValue::arrayContains(available, current))
        return;
    // Prefers the printer's default if it is available, else the first value. With [draft, normal,
    // best] and a printer default of "normal" the result is "normal"; without a printer it is
    // "draft".
    platform::Value replacement = available.at(0);
    if (available.count() > 1 && m_printer) {
        platform::Value preferred = m_printer->defaultSettings()[key];
        if (!preferred.isNull() && GBSettingsValue::arrayContains(available, preferred))
            replacement = preferred;
    }
    m_attributes.set(key, replacement);
}

std::shared_ptr<GBPrintSettingsConstrains> GBPrintInfo::printSettingsConstrains()
{
    // Created on first need from the current settings and then kept. Without a printer the result
    // is null unless constraints were set from outside.
    if (!m_printSettingsConstrains && m_printer)
        m_printSettingsConstrains = m_printer->printSettingsConstrainsForPrintInfo(*this);
    return m_printSettingsConstrains;
}

void GBPrintInfo::setPrintSettingsConstrains(const std::shared_ptr<GBPrintSettingsConstrains>& constrains)
{
    if (constrains == m_printSettingsConstrains)
        return;
    m_printSettingsConstrains = constrains;
    // The narrowed lists came from the previous constraints. The applicable values depend on paper
    // and printer alone and can stay.
    m_availablzAdadeSettingsValues = platform::Value::Dictionary {};
    validateForSelectedSetting(std::nullopt);
}

// Clears what was derived from the old paper or printer. Constraints given through
// setPrintSettingsConstrains are dropped too, and the printer is asked for new ones at the next
// use.
void GBPrintInfo::dropValueCaches()
{
    m_availablzAdadeSettingsValues = platform::Value::Dictionary {};
    m_applicablzAdadeSettingsValues = {};
    m_printSettingsConstrains = nullptr;
}

// Passing false skips the checks of paper and paper option. validatePaper uses it to install its
// own choice, which keeps the two methods from calling each other without end.
void GBPrintInfo::setPaperValidate(const std::shared_ptr<GBPaper>& paper, bool validate)
{
    // Needs a current paper: with none set, even a null argument goes on to the validation of the
    // settings.
    if (m_paper && GBPapersEqual(m_paper, paper))
        return;
    m_paper = paper;
    if (validate) {
        validatePaper();
        validatePaperOptionForPaper(paper);
    }
    // Media and tray values may come from the paper's attributes, so the old lists must go before
    // the settings are checked.
    dropValueCaches();
    validateForSelectedSetting(std::nullopt);
}

void GBPrintInfo::setPrinter(const std::shared_ptr<GBPrintSettingsPrinter>& printer)
{
    // Compares pointers, so passing the same printer object again does not revalidate, even if its
    // capabilities have changed.
    if (printer == m_printer)
        return;
    m_printer = printer;
    setTargetPrinterName(m_printer ? m_printer->name() : std::nullopt);
    dropValueCaches();
    // The paper is settled first, because the option step tests the option against it and the
    // settings depend on it. Both steps can refill the caches through setPaperValidate, hence the
    // second drop before the final validation.
    validatePaper();
    adjustPaperToCurrentPaperOption();
    dropValueCaches();
    validateForSelectedSetting(std::nullopt);
}

GBPrintInfo::Papers GBPrintInfo::availablePapers()
{
    auto suggested = suggestedPaperNames();
    // Tests the attribute, not the list of names: an empty array means that no paper is suggested
    // and yields none, whereas a missing attribute lifts the restriction.
    bool hasSuggestions = m_attributes["originated-preset-supported-papers"].isArray();
    Papers papers;
    if (m_printer) {
        Papers printerPapers = m_printer->papers();
        if (!hasSuggestions)
            return printerPapers;
        // The result follows the order of the suggestions, not the printer's. Printer papers that
        // share a name are kept together, since they may differ in size or margins.
        for (const auto& name : suggested) {
            for (const auto& paper : printerPapers) {
                if (paper && paper->name() == name)
                    papers.push_back(paper);
            }
        }
        return papers;
    }
    auto manager = GBPaperDescriptionManager::defaultManager();
    if (!hasSuggestions) {
        for (const auto& [name, paper] : manager->genericPapers())
            papers.push_back(paper);
        return papers;
    }
    for (const auto& name : suggested) {
        // Suggested names for which the manager has no paper are skipped.
        if (auto paper = manager->genericPaperNamed(name))
            papers.push_back(std::move(paper));
    }
    return papers;
}

GBPrintInfo::PaperOptions GBPrintInfo::presetPaperOptions() const
{
    PaperOptions options;
    if (const auto* items = m_attributes["originated-preset-supported-paper-options"].asArray()) {
        for (const auto& item : *items) {
            if (auto option = item.as<GBPaperOption>())
                options.push_back(std::move(option));
        }
    }
    return options;
}

GBPrintInfo::PaperOptions GBPrintInfo::availablePaperOptions()
{
    Papers papers = availablePapers();
    PaperOptions options;
    for (auto& option : presetPaperOptions()) {
        // An option is offered if at least one of its compatible papers is available. Moving from
        // the loop variable is fine, as presetPaperOptions returns a fresh vector.
        if (option->mostProperPaperFromTheList(papers))
            options.push_back(std::move(option));
    }
    return options;
}

GBPaperOption::Compositions GBPrintInfo::availableContentCompositions() const
{
    auto option = paperOption();
    return option ? option->allowedContentCompositions() : GBPaperOption::Compositions {};
}

void GBPrintInfo::setPaperOption(const std::shared_ptr<GBPaperOption>& option)
{
    if (!option)
        return;
    auto current = paperOption();
    // Equality ignores compositions, so an option that differs from the current one in nothing
    // else is not taken over.
    if (current && current->isEqualToObject(*option))
        return;
    // A preset that lists options limits the choice to them; without such a list any option may be
    // set.
    if (m_attributes["originated-preset-supported-paper-options"].isArray()) {
        auto presetOptions = presetPaperOptions();
        bool offered = std::any_of(presetOptions.begin(), presetOptions.end(),
            [&](const auto& candidate) { return candidate->isEqualToObject(*option); });
        if (!offered)
            return;
    }
    // Looked up before anything is written, so an option without an available paper leaves the
    // settings untouched.
    auto paper = option->mostProperPaperFromTheList(availablePapers());
    if (!paper)
        return;
    // The option is stored first because the composition step reads it back through paperOption().
    // The paper needs no validation, having just come from the available ones.
    m_attributes.set("paper-option", std::static_pointer_cast<platform::Object>(option));
    adjustToCurrentPaperOptionAttributes();
    setPaperValidate(paper, false);
}

void GBPrintInfo::adjustToCurrentPaperOptionAttributes()
{
    auto option = paperOption();
    if (!option)
        return;
    auto composition = contentComposition();
    const auto& allowed = option->allowedContentCompositions();
    // Compositions match by name and mode, not by content size, so a custom composition keeps its
    // own size when the option allows it.
    bool isAllowed = composition && std::any_of(allowed.begin(), allowed.end(), [&](const auto& candidate) {
        return candidate && candidate->isEqualToObject(*composition);
    });
    if (!isAllowed)
        setContentComposition(option->defaultContentComposition());
}

// Moves to the paper the option ranks highest among those now offered. After a printer change, a
// borderless option can go from "photo-4x6-10x15" to its borderless variant. A paper the option
// does not list is left alone.
void GBPrintInfo::adjustPaperToCurrentPaperOption()
{
    auto option = paperOption();
    if (!option || !option->isCompatibleWithPaper(m_paper))
        return;
    auto proper = option->mostProperPaperFromTheList(availablePapers());
    if (proper && !GBPapersEqual(proper, m_paper))
        setPaperValidate(proper, false);
}

// Replaces a paper that is not on offer: first by one of the same name, else by the nearest one.
// With no papers available the current one stays, as there is nothing to compare it with.
void GBPrintInfo::validatePaper()
{
    using gb_print_info_validation_detail::kSizeTolerance;
    if (!m_paper)
        return;
    Papers papers = availablePapers();
    if (papers.empty())
        return;
    if (std::any_of(papers.begin(), papers.end(), [&](const auto& paper) { return GBPapersEqual(paper, m_paper); }))
        return;
    for (const auto& paper : papers) {
        if (paper->name() == m_paper->name()) {
            // The offered paper of that name brings its own size and margins. A flexible paper
            // keeps its values; in both cases the search ends here.
            if (!m_paper->isFlexible())
                setPaperValidate(paper, false);
            return;
        }
    }
    // The nearest paper: first by size, then, among papers of the same
    // size, by the largest margin difference.
    const platform::Size size = m_paper->size();
    const platform::EdgeInsets margins = m_paper->margins();
    // The longer side serves as the starting distance, so a paper further off than that is not
    // considered. The first paper is the result if none qualifies.
    const double largest = std::max(size.width, size.height);
    std::shared_ptr<GBPaper> best = papers.front();
    double bestSizeDistance = largest;
    double bestMarginDistance = largest;
    for (const auto& paper : papers) {
        // The larger of the two side differences counts. For 612 x 792 against 595.44 x 841.68
        // they are 16.56 and 49.68, so the distance is 49.68.
        double sizeDistance = std::max(std::fabs(paper->size().width - size.width), std::fabs(paper->size().height - size.height));
        platform::EdgeInsets other = paper->margins();
        double marginDistance = std::max({ std::fabs(other.top - margins.top), std::fabs(other.left - margins.left),
            std::fabs(other.bottom - margins.bottom), std::fabs(other.right - margins.right) });
        double limit;
        double newSizeDistance = bestSizeDistance;
        if (bestSizeDistance - sizeDistance > kSizeTolerance) {
            // A closer size resets the margin limit, since margins matter only between papers of
            // equal size. Suppose papers come with size and margin distances (49.68, 5), (0, 18)
            // and (0, 9), starting from 792: the first is taken, the second replaces it despite
            // its larger margin difference, and the third wins with 9 against 18.
            limit = largest;
            newSizeDistance = sizeDistance;
        } else if (std::fabs(bestSizeDistance - sizeDistance) <= kSizeTolerance) {
            limit = bestMarginDistance;
        } else {
            continue;
        }
        // A gain within the tolerance is not enough, so between equally good papers the earlier
        // one stays.
        if (limit - marginDistance > kSizeTolerance) {
            best = paper;
            bestMarginDistance = marginDistance;
        } else {
            bestMarginDistance = limit;
        }
        bestSizeDistance = newSizeDistance;
    }
    setPaperValidate(best, false);
    validatePaperOptionForPaper(best);
}

// An option that lists the paper is kept, so an existing choice survives a paper change. If no
// available option lists it, the current option stays as well.
void GBPrintInfo::validatePaperOptionForPaper(const std::shared_ptr<GBPaper>& paper)
{
    if (!paper)
        return;
    auto current = paperOption();
    if (current && current->isCompatibleWithPaperName(paper->name()))
        return;
    for (const auto& option : availablePaperOptions()) {
        if (option->isCompatibleWithPaperName(paper->name())) {
            m_attributes.set("paper-option", std::static_pointer_cast<platform::Object>(option));
            // Must follow the write above, since it checks the composition against the option now
            // stored.
            adjustToCurrentPaperOptionAttributes();
        }
    }
}
