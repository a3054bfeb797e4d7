#pragma once
// The translation between the print framework's setting names and values
// ("paper-option" with "na-letter") and a cloud printer's ticket names and
// values ("mediasize" with "NaLetter_8.5x11in"). This class is the root of
// the concrete matchers and answers nothing itself; nameMatcherForModelName
// picks the shared matcher for a printer model: the laser-line matcher for
// a laser-line model name, otherwise the base matcher.
//
// Print values are values (orientation is a number); cloud values are
// texts. A list of available values that is absent means "any"; an empty
// one offers nothing.
//
// Matchers are immutable: their tables are made when the matcher is made,
// so the shared matchers may be used from any thread at once.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class GBCPNameMatcher : public platform::Object {
    PLATFORM_CLASS(GBCPNameMatcher, platform::Object)
public:
    using CPValues = std::vector<std::string>;
    using Values = std::vector<platform::Value>;

    GBCPNameMatcher() = default;

    // The shared base matcher (nameMatcherForModelName with no model name).
    static std::shared_ptr<const GBCPNameMatcher> defaultNameMatcher();
    // The shared laser-line matcher for a laser-line model name, otherwise
    // the shared base matcher. Each is made once, on first request.
    static std::shared_ptr<const GBCPNameMatcher> nameMatcherForModelName(std::optional<std::string_view> modelName);

    // The print values the matcher can map for a setting; none when the
    // setting has no value table.
    [[nodiscard]] virtual std::optional<Values> applicapableValuesForSetting(std::string_view setting) const;
    [[nodiscard]] virtual std::optional<std::string> matchedSettingForCPSetting(std::string_view cpSetting) const;
    [[nodiscard]] virtual std::optional<std::string> matchedCPSettingForSetting(std::string_view setting) const;
    // The cloud value, among the available ones, that a print value maps to.
    [[nodiscard]] virtual std::optional<std::string> matchedCPValueForSettingName(std::string_view setting,
        const platform::Value& value, const std::optional<CPValues>& availableCPValues) const;
    // The print value, among the available ones, that a cloud value maps to;
    // null when there is none.
    [[nodiscard]] virtual platform::Value matchedValueForCPSettingName(std::string_view cpSetting, std::string_view cpValue,
        const std::optional<Values>& availableValues) const;
};
