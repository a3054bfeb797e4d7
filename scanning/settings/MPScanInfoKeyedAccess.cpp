/*
 * Maps setting keys to type-checked calls of the matching MPScanInfo setters and registers that
 * map with GBSettingValues as the way to write an MPScanInfo by key. A write finds the key's
 * setter and runs it; false means that the key is unknown or the value is of the wrong kind, and
 * no setter has run. Reads bypass the map and take the attribute stored under the key.
 */
#include "scanning/settings/MPScanInfoKeyedAccess.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "printui/settings/GBSettingValues.h"
#include "scanning/MPScanInfo.h"

namespace scan_info_keyed_access_detail {

using Setter = std::function<bool(MPScanInfo&, const platform::Value&)>;

// Null is accepted and passed on as nullopt, so a text setting can be cleared. A number given for
// "quality" returns false before the setter is reached.
Setter textSetter(void (MPScanInfo::*set)(std::optional<std::string>))
{
    return [set](MPScanInfo& info, const platform::Value& value) {
        if (!value.isNull() && !value.isString())
            return false;
        (info.*set)(value.isNull() ? std::nullopt : std::optional<std::string>(value.stringValue()));
        return true;
    };
}

Setter flagSetter(void (MPScanInfo::*set)(std::optional<bool>))
{
    // Flags arrive as numbers. Null becomes nullopt, which keeps "not set" distinct from false.
    return [set](MPScanInfo& info, const platform::Value& value) {
        if (!value.isNull() && !value.isNumber())
            return false;
        (info.*set)(value.isNull() ? std::nullopt : std::optional<bool>(value.boolValue()));
        return true;
    };
}

Setter countSetter(void (MPScanInfo::*set)(unsigned))
{
    return [set](MPScanInfo& info, const platform::Value& value) {
        // Unlike the text and flag setters, this one refuses null: the target takes a plain
        // unsigned, which has no empty state to pass on.
        if (!value.isNumber())
            return false;
        (info.*set)(static_cast<unsigned>(value.integerValue(0)));
        return true;
    };
}

const std::map<std::string, Setter, std::less<>>& setters()
{
    // Built on the first call and shared afterwards. A key added here must also be the name its
    // setter stores under, since reads look up the attribute by that same key.
    static const std::map<std::string, Setter, std::less<>> table {
        { "contentType", textSetter(&MPScanInfo::setContentType) },
        { "inputSourceType", textSetter(&MPScanInfo::setInputSourceType) },
        { "quality", textSetter(&MPScanInfo::setQuality) },
        { "colorSpace", textSetter(&MPScanInfo::setColorSpace) },
        { "fileFormat", textSetter(&MPScanInfo::setFileFormat) },
        { "grayRendering", textSetter(&MPScanInfo::setGrayRendering) },
        { "backgroundNoiseRemoval", flagSetter(&MPScanInfo::setBackgroundNoiseRemoval) },
        { "autoDeskew", flagSetter(&MPScanInfo::setAutoDeskew) },
        { "compressionFactor", countSetter(&MPScanInfo::setCompressionFactor) },
        { "bitDepth", countSetter(&MPScanInfo::setBitDepth) },
        { "sharpeningLevel", countSetter(&MPScanInfo::setSharpeningLevel) },
        { "noiseRemoval", countSetter(&MPScanInfo::setNoiseRemoval) },
    };
    return table;
}

// Registered when the library loads.
const bool kRegistered = [] {
    // The constant exists so that its initialiser runs this call at load time.
    MPScanInfoKeyedAccess::registerWithSettingValues();
    return true;
}();

} // namespace scan_info_keyed_access_detail

namespace MPScanInfoKeyedAccess {

void registerWithSettingValues()
{
    // A function-level static is initialised once, so the load-time call registers and a later
    // explicit call passes straight through.
    static const bool once = [] {
        GBSettingValues::registerKeyedAccess(MPScanInfo::staticClass(),
            { // Every key is kept in the attribute dictionary under its own name.
                [](const MPServiceInfo& info, const std::string& key) -> std::optional<platform::Value> { return info.attributes()[key]; },
                [](MPServiceInfo& info, const platform::Value& value, const std::string& key) {
                    const auto& table = scan_info_keyed_access_detail::setters();
                    auto found = table.find(key);
                    // The cast relies on the registration above being for MPScanInfo's class;
                    // registering these functions for another class would make it invalid.
                    return found != table.end() && found->second(static_cast<MPScanInfo&>(info), value);
                } });
        return true;
    }();
    (void)once;
}

} // namespace MPScanInfoKeyedAccess
