/*
 * Picks the shared matcher for a printer model and gives the root class its empty answers. The
 * choice rests on the model name alone, and each shared matcher is handed out as a pointer to
 * const, so one object serves any number of holders. Real translation comes from the overrides in
 * the concrete matcher classes.
 */
#include "cloudprint/printers/GBCPNameMatcher.h"

#include "cloudprint/printers/GBCPNameMatcherBase.h"
#include "cloudprint/printers/GBCPRowliteNameMatcher.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"

PLATFORM_DEFINE_CLASS(GBCPNameMatcher);

std::shared_ptr<const GBCPNameMatcher> GBCPNameMatcher::defaultNameMatcher()
{
    // With no name the laser-line test is skipped, so this returns the very object an unrecognised
    // model gets, and comparing the two pointers holds.
    return nameMatcherForModelName(std::nullopt);
}

std::shared_ptr<const GBCPNameMatcher> GBCPNameMatcher::nameMatcherForModelName(std::optional<std::string_view> modelName)
{
    // Function-local statics: each made once, even when two threads ask first.
    if (modelName && NSString_NSStringModelNameExtension::isRowliteDeviceModelName(*modelName)) {
        static const std::shared_ptr<const GBCPNameMatcher> rowlite = std::make_shared<const GBCPRowliteNameMatcher>();
        return rowlite;
    }
    static const std::shared_ptr<const GBCPNameMatcher> base = std::make_shared<const GBCPNameMatcherBase>();
    return base;
}

std::optional<GBCPNameMatcher::Values> GBCPNameMatcher::applicapableValuesForSetting(std::string_view) const
{
    return std::nullopt;
}

std::optional<std::string> GBCPNameMatcher::matchedSettingForCPSetting(std::string_view) const
{
    return std::nullopt;
}

std::optional<std::string> GBCPNameMatcher::matchedCPSettingForSetting(std::string_view) const
{
    return std::nullopt;
}

std::optional<std::string> GBCPNameMatcher::matchedCPValueForSettingName(std::string_view, const platform::Value&,
    const std::optional<CPValues>&) const
{
    return std::nullopt;
}

platform::Value GBCPNameMatcher::matchedValueForCPSettingName(std::string_view, std::string_view,
    const std::optional<Values>&) const
{
    // A default-made value is null, the counterpart of nullopt above.
    return {};
}
