/*
 * Reads, writes and compares setting values for service infos of different classes. A process-wide
 * list pairs a class with its accessors, and both reading and writing look up the entry closest to
 * the info's own class. Where no accessor takes the key, the info's attribute dictionary is used
 * instead. Only a write taken by an accessor is followed by validation.
 */
#include "printui/settings/GBSettingValues.h"

#include <map>

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"

namespace gb_setting_values_detail {

// The class object is not owned and has to outlive the list, from which entries are not removed.
struct Registration {
    const platform::ClassObject* cls;
    GBSettingValues::KeyedAccess access;
};

// Built on first use, so the GBPrintInfo entry comes first even if another class is registered
// during static initialization.
std::vector<Registration>& registrations()
{
    static std::vector<Registration> list {
        { &GBPrintInfo::staticClass(),
            { [](const MPServiceInfo& info, const std::string& key) -> std::optional<platform::Value> {
                 return static_cast<const GBPrintInfo&>(info).valueForKey(key);
             },
                [](MPServiceInfo& info, const platform::Value& value, const std::string& key) {
                    static_cast<GBPrintInfo&>(info).setValueForKey(value, key);
                    // Claims every key, so no write to a print info falls through to the
                    // attributes from here, and each one is validated.
                    return true;
                } } },
    };
    return list;
}

// The registration of the closest class of `info`, or null.
const GBSettingValues::KeyedAccess* accessFor(const MPServiceInfo& info)
{
    // Points into the list, so it must be used before another registration can move the entries.
    const GBSettingValues::KeyedAccess* found = nullptr;
    std::size_t bestDepth = 0;
    for (const auto& registration : registrations()) {
        if (!info.isKindOfClass(*registration.cls))
            continue;
        // Counts the classes from the registered one up to the root. If a class at depth 2 and its
        // subclass at depth 3 both match, the subclass wins; on a tie the later registration does.
        std::size_t depth = 0;
        for (const auto* cls = registration.cls; cls; cls = cls->superclass())
            ++depth;
        if (!found || depth >= bestDepth) {
            found = &registration.access;
            bestDepth = depth;
        }
    }
    return found;
}

} // namespace gb_setting_values_detail

namespace GBSettingValues {

// Two objects are equal if they are the same one, or both null, or if the left one is a
// GBValueObject that finds the right one equal. Other pairs of distinct objects are unequal, and
// values that are not both objects use plain ==.
bool areEqual(const platform::Value& a, const platform::Value& b)
{
    if (a.isObject() && b.isObject()) {
        auto left = a.asObject();
        auto right = b.asObject();
        if (left == right)
            return true;
        if (!left || !right)
            return false;
        if (const auto* comparable = dynamic_cast<const GBValueObject*>(left.get()))
            return comparable->isEqualToObject(*right);
        return false;
    }
    return a == b;
}

// The first match wins. The pointer leads into `titles` and lasts only as long as that list is
// unchanged.
const std::string* titleForValue(const ItemTitles& titles, const platform::Value& value)
{
    for (const auto& [candidate, title] : titles)
        if (areEqual(candidate, value))
            return &title;
    return nullptr;
}

// Labels are looked up by the value's string form, "draft" under "draft". Values that are neither
// string nor number, or have no string label, are left out, and a picker then shows their row
// without text.
ItemTitles titlesFromLabels(const platform::Value& values, const platform::Value& labels)
{
    ItemTitles titles;
    if (!values.isArray() || !labels.isDictionary())
        return titles;
    for (std::size_t i = 0; i < values.count(); ++i) {
        const auto& value = values.at(i);
        if (!value.isString() && !value.isNumber())
            continue;
        const auto& label = labels[value.stringValue()];
        if (label.isString())
            titles.emplace_back(value, label.stringValue());
    }
    return titles;
}

void registerKeyedAccess(const platform::ClassObject& cls, KeyedAccess access)
{
    gb_setting_values_detail::registrations().push_back({ &cls, std::move(access) });
}

platform::Value valueForKey(const MPServiceInfo& info, const std::string& key)
{
    if (const auto* access = gb_setting_values_detail::accessFor(info); access && access->valueForKey)
        if (auto value = access->valueForKey(info, key))
            return *value;
    return info.attributes()[key];
}

// The value must be stored before validation, which works on what the info holds by then.
void setValueForKeyAndValidate(MPServiceInfo& info, const platform::Value& value, const std::string& key)
{
    if (const auto* access = gb_setting_values_detail::accessFor(info); access && access->setValueForKey)
        if (access->setValueForKey(info, value, key)) {
            info.validateValueForKey(key);
            return;
        }
    info.mutableAttributes().set(key, value);
}

} // namespace GBSettingValues
