#pragma once
// Setting values as the settings screens handle them: comparing two values
// (paper options and content compositions by their content, everything
// else as values), the titles of a setting's values, and reading and
// writing a setting of any service info by its key.
// Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PrintKit/PrintService/Settings/MPServiceInfo.h"
#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Value.h"

namespace GBSettingValues {

// Equal values; objects that compare by content (paper options, content
// compositions) compare so, other objects by identity.
[[nodiscard]] bool areEqual(const platform::Value& a, const platform::Value& b);

// Value → the title shown for it, in the order of the values.
using ItemTitles = std::vector<std::pair<platform::Value, std::string>>;
// Null when no entry is equal to `value`.
[[nodiscard]] const std::string* titleForValue(const ItemTitles& titles, const platform::Value& value);
// Each value of the array `values` with its label in `labels` (a dictionary
// keyed by the value's text: strings as they are, numbers in decimal);
// values without a label are left out.
[[nodiscard]] ItemTitles titlesFromLabels(const platform::Value& values, const platform::Value& labels);

// How one kind of service info reads and writes its settings by key.
struct KeyedAccess {
    // Null when the info does not know the key.
    std::function<std::optional<platform::Value>(const MPServiceInfo&, const std::string& key)> valueForKey;
    // False when the info does not know the key; nothing is stored then.
    std::function<bool(MPServiceInfo&, const platform::Value&, const std::string& key)> setValueForKey;
};
// The access used for infos of `cls` and its subclasses (the latest
// registration of the closest class wins). Print settings know every key.
void registerKeyedAccess(const platform::ClassObject& cls, KeyedAccess access);

// The keyed read; a key the info does not know is read from its attribute
// dictionary.
[[nodiscard]] platform::Value valueForKey(const MPServiceInfo& info, const std::string& key);
// The keyed write followed by the info's re-validation of the settings
// that depend on the key; a key the info does not know goes straight into
// its attribute dictionary, without validation.
void setValueForKeyAndValidate(MPServiceInfo& info, const platform::Value& value, const std::string& key);

} // namespace GBSettingValues
