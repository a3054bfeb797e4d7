#pragma once
// Which values a print setting may take, given the values of the settings
// it depends on. The base class constrains nothing; its shared instance
// (emptyConstrains) stands for a printer without constraints. Print
// services derive from it and answer from their print modes and trays.
//
// Contract: the print settings hand over the values of the settings that
// precede a setting in their priority order (setCurrentValueSet), then ask
// availableValuesForSetting; a non-empty answer narrows the setting's
// values, null or an empty array leaves it unconstrained.
// The base is immutable and safe from any thread; subclasses live on the
// thread of the print settings that ask them (the main thread).

#include <memory>
#include <string_view>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class GBPrintSettingsConstrains : public platform::Object {
    PLATFORM_CLASS(GBPrintSettingsConstrains, platform::Object)
public:
    static std::shared_ptr<GBPrintSettingsConstrains> emptyConstrains();

    virtual bool isEmpty() const { return true; }
    virtual platform::Value currentValueSet() const { return {}; }
    virtual void setCurrentValueSet(const platform::Value& values) { }
    // An array of allowed values, or null when the setting is not constrained.
    virtual platform::Value availableValuesForSetting(std::string_view key) const { return {}; }
};
