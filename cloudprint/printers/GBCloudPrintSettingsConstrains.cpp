/*
 * Answers which values of a print setting can be offered, by narrowing the printer's bins and
 * translating between two vocabularies. A question first filters the bins by the current choices,
 * then collects the cloud values for that setting from those bins or from the processing elements,
 * and last keeps the system values that the matcher can map to one of them. Nothing is cached, so
 * a new value set takes effect at the next question. Null and an empty array differ: the first
 * sets no limit, the second leaves nothing to choose.
 */
#include "cloudprint/printers/GBCloudPrintSettingsConstrains.h"

#include <algorithm>

#include "cloudprint/printers/NSDictionary+GBCPPrinterAttributes.h"

PLATFORM_DEFINE_CLASS(GBCloudPrintSettingsConstrains);

namespace {

namespace Elements = NSDictionary_ProcessingElementsAddition;
namespace Bins = NSArray_InputBinsAddition;
namespace Bin = NSDictionary_InputBinAddition;

std::string withoutBorderless(std::string name)
{
    static constexpr std::string_view kBorderless = "-borderless";
    // The search begins again from the front after each removal and ends because the name gets
    // shorter every time. "photo-4x6-10x15-borderless" becomes "photo-4x6-10x15".
    for (auto at = name.find(kBorderless); at != std::string::npos; at = name.find(kBorderless))
        name.erase(at, kBorderless.size());
    return name;
}

std::vector<std::string> binNames(const std::vector<platform::Value>& bins)
{
    std::vector<std::string> names;
    for (const auto& bin : bins) {
        // A bin without a name is skipped, so the result can be shorter than the bins and its
        // positions need not match theirs.
        if (auto name = Bin::name(bin))
            names.push_back(*name);
    }
    return names;
}

} // namespace

std::shared_ptr<GBCloudPrintSettingsConstrains> GBCloudPrintSettingsConstrains::constrainsWithSupportedProcessingElements(
    const platform::Value& supportedProcessingElements, std::shared_ptr<const GBCPNameMatcher> nameMatcher,
    std::shared_ptr<GBPaper> paper)
{
    // Refusing a missing matcher here is what lets the other methods use it without a check.
    if (!supportedProcessingElements.isDictionary() || !nameMatcher)
        return nullptr;
    auto constrains = std::make_shared<GBCloudPrintSettingsConstrains>();
    constrains->m_supportedProcessingElements = supportedProcessingElements;
    constrains->m_nameMatcher = std::move(nameMatcher);
    constrains->m_paper = std::move(paper);
    return constrains;
}

platform::Value GBCloudPrintSettingsConstrains::currentValueSet() const
{
    m_thread.check();
    return m_currentValueSet;
}

void GBCloudPrintSettingsConstrains::setCurrentValueSet(const platform::Value& values)
{
    m_thread.check();
    m_currentValueSet = values;
}

bool GBCloudPrintSettingsConstrains::maps(std::string_view setting, const platform::Value& value,
    const GBCPNameMatcher::CPValues& cpValues) const
{
    return m_nameMatcher->matchedCPValueForSettingName(setting, value, cpValues).has_value();
}

platform::Value GBCloudPrintSettingsConstrains::availableValuesForSetting(std::string_view key,
    const GBCPNameMatcher::CPValues& availableCPValues) const
{
    platform::Value available = platform::Value::array();
    // A setting unknown to the matcher gives an empty array here, not null.
    if (auto values = m_nameMatcher->applicapableValuesForSetting(key)) {
        for (const auto& value : *values) {
            if (maps(key, value, availableCPValues))
                available.append(value);
        }
    }
    return available;
}

bool GBCloudPrintSettingsConstrains::binFitsChoices(const platform::Value& bin) const
{
    // Each test is skipped when its choice is absent. A bin that lacks a list is tested against an
    // empty one.
    if (m_paper) {
        auto sizes = Bin::supportedCPMediaSizes(bin).value_or(GBCPNameMatcher::CPValues {});
        // The bins list sizes, not margins, so a borderless paper is looked up under its plain
        // name.
        if (!maps("paper-option", platform::Value(withoutBorderless(m_paper->name())), sizes))
            return false;
    }
    const platform::Value& media = m_currentValueSet["media"];
    if (!media.isNull() && !maps("media", media, Bin::supportedCPMediaTypes(bin).value_or(GBCPNameMatcher::CPValues {})))
        return false;
    const platform::Value& duplex = m_currentValueSet["duplex-mode"];
    // Single-sided printing suits any bin; every other value needs a bin with duplex.
    if (!duplex.isNull() && duplex != platform::Value("off") && !Bin::isDuplexSupported(bin))
        return false;
    return true;
}

std::vector<platform::Value> GBCloudPrintSettingsConstrains::filteredCPInputBins() const
{
    m_thread.check();
    const auto bins = Elements::supportedCPInputBins(m_supportedProcessingElements).value_or(std::vector<platform::Value> {});
    const platform::Value& tray = m_currentValueSet["selectedTray"];
    // A chosen tray decides alone: paper, media and duplex are not tested. The result is its one
    // bin, or none if no bin matches.
    if (!tray.isNull()) {
        auto name = m_nameMatcher->matchedCPValueForSettingName("selectedTray", tray, binNames(bins));
        if (auto bin = Bins::CPInputBinWithName(bins, name))
            return { *bin };
        return {};
    }
    std::vector<platform::Value> fitting;
    std::copy_if(bins.begin(), bins.end(), std::back_inserter(fitting), [&](const platform::Value& bin) { return binFitsChoices(bin); });
    return fitting;
}

platform::Value GBCloudPrintSettingsConstrains::availableValuesForSetting(std::string_view key) const
{
    m_thread.check();
    const auto bins = filteredCPInputBins();
    if (key == "media")
        return availableValuesForSetting(key, Bins::supportedCPMediaTypes(bins));
    // Quality and colour belong to the printer as a whole, so the narrowed bins play no part in
    // them.
    if (key == "quality")
        return availableValuesForSetting(key, Elements::supportedCPQuality(m_supportedProcessingElements).value_or(GBCPNameMatcher::CPValues {}));
    if (key == "colorMode")
        return availableValuesForSetting(key, Elements::supportedCPColor(m_supportedProcessingElements).value_or(GBCPNameMatcher::CPValues {}));
    if (key == "duplex-mode") {
        // Decided before the bins are looked at, by exact name: "na-legal-borderless" does not
        // fall under this rule.
        if (m_legalDuplexDisabled && m_paper && m_paper->name() == "na-legal")
            return platform::Value::array({ "off" });
        if (Bins::isDuplexSupported(bins))
            return platform::Value::array({ "off", "on" });
        // Null rather than an array of "off": without a duplex bin there is no choice to limit.
        return {};
    }
    if (key == "selectedTray")
        return availableValuesForSetting(key, binNames(bins));
    return {};
}
