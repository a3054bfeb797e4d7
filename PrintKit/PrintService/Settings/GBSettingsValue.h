#pragma once
// How print settings keep geometry and objects inside their attribute
// dictionaries: sizes as {"width", "height"}, ranges as {"location",
// "length"}, affine transforms as the text "[a, b, c, d, tx, ty]", and
// value objects (papers, paper options, compositions, presets) that compare
// by value. Pure functions, safe from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

// An object that is compared by value when it sits inside a settings value.
class GBValueObject {
public:
    virtual ~GBValueObject() = default;
    virtual bool isEqualToObject(const platform::Object& other) const = 0;
    virtual std::size_t hashValue() const = 0;
};

struct GBRange {
    std::size_t location { 0 };
    std::size_t length { 0 };
    bool operator==(const GBRange&) const = default;
};

namespace GBSettingsValue {

// The largest 32-bit float: an unknown loaded width, the height of a roll.
inline constexpr float kUnlimitedLength = 3.4028235e38f;

platform::Value fromSize(platform::Size size);
// Zero size for anything that is not a stored size.
platform::Size toSize(const platform::Value& value);
platform::Value fromRange(GBRange range);
std::optional<GBRange> toRange(const platform::Value& value);
std::string fromTransform(const platform::AffineTransform& transform);
// Null for a text that is not six numbers in that form.
std::optional<platform::AffineTransform> toTransform(std::string_view text);

// Deep equality in which value objects compare with isEqualToObject and
// other objects by identity.
bool isEqual(const platform::Value& a, const platform::Value& b);
// A hash that agrees with isEqual.
std::size_t hash(const platform::Value& value);
bool objectsEqual(const std::shared_ptr<platform::Object>& a, const std::shared_ptr<platform::Object>& b);

// The strings of an array value, in order (non-strings skipped).
std::vector<std::string> strings(const platform::Value& value);
platform::Value fromStrings(const std::vector<std::string>& strings);
// Whether an array value holds an element equal (isEqual) to `element`.
bool arrayContains(const platform::Value& array, const platform::Value& element);

// Replaces "%1$@", "%2$@", … and "%@" (in turn) with the arguments; "%%" is "%".
std::string format(std::string_view pattern, const std::vector<std::string>& arguments);

} // namespace GBSettingsValue
