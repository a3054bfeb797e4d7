/*
 * Turns the children of an alert's details element into one dictionary and writes such a
 * dictionary back as XML. Reading goes through fixed sets of keys, in which some give lists and
 * the rest single texts, so an element outside them is dropped. Writing follows a separate table
 * that fixes the order, and takes the shape of each value from the value itself.
 */
#include "tova/resources/MPTOVAAlertDetails.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/resources/MPTOVAMarkerColor.h"
#include "tova/resources/MPTOVAUserAction.h"

PLATFORM_DEFINE_CLASS(MPTOVAAlertDetails);

namespace alert_details_detail {

// These keys are read as single texts. A new key must also go into kWriteOrder, or it would be
// read but not written back.
constexpr const char* kStringKeys[] = {
    "AlertDetailsSubscriptionError",
    "AlertDetailsLocation",
    "AlertDetailsFirmwareUpdateType",
    "AlertDetailsCopyJobError",
    "AlertDetailsEstimatedTimeToCompletion",
    "AlertDetailsErrorCode",
    "AlertDetailsDoorCoverLocation",
    "AlertDetailsJamLocation",
    "AlertDetailsJamClearAccessLocation",
    "AlertDetailsOutputBin",
    "AlertDetailsInputBin",
    "AlertDetailsMediaType",
    "AlertDetailsMediaSize",
};

// The order in which the printer expects the details.
constexpr const char* kWriteOrder[] = {
    "AlertDetailsMarkerColor",
    "AlertDetailsConsumableTypeEnum",
    "AlertDetailsMarkerLocation",
    "AlertDetailsOutputBin",
    "AlertDetailsInputBin",
    "AlertDetailsMediaType",
    "AlertDetailsMediaSize",
    "AlertDetailsErrorCode",
    "AlertDetailsDoorCoverLocation",
    "AlertDetailsJamLocation",
    "AlertDetailsJamClearAccessLocation",
    "AlertDetailsUserAction",
    "AlertDetailsCopyJobError",
    "AlertDetailsEstimatedTimeToCompletion",
    "AlertDetailsSubscriptionError",
    "AlertDetailsLocation",
    "AlertDetailsFirmwareUpdateType",
};

template <class T>
platform::Value objectList(const std::vector<std::shared_ptr<T>>& objects)
{
    platform::Value list = platform::Value::array();
    for (const auto& object : objects)
        list.append(platform::Value(std::static_pointer_cast<platform::Object>(object)));
    return list;
}

platform::Value stringList(const std::vector<std::string>& strings)
{
    platform::Value list = platform::Value::array();
    for (const auto& text : strings)
        list.append(platform::Value(text));
    return list;
}

// Writes a string or an object that can encode itself; an item of another kind produces no
// element.
void encodeItem(MPXMLCoder& coder, const platform::Value& item, const std::string& key)
{
    if (const auto* text = item.asString()) {
        coder.encodeString(*text, key);
        return;
    }
    if (auto coding = std::dynamic_pointer_cast<MPXMLCoding>(item.asObject()))
        coder.encodeObject(coding.get(), key);
}

} // namespace alert_details_detail

bool MPTOVAAlertDetails::initWithXMLCoder(MPXMLCoder& coder)
{
    namespace detail = alert_details_detail;
    platform::Value details = platform::Value::dictionary();
    if (auto actions = coder.decodeArrayOfObjects<MPTOVAUserAction>(kMPTOVAAlertDetailsUserAction))
        details.set(kMPTOVAAlertDetailsUserAction, detail::objectList(*actions));
    // An empty list of colours leaves no key, whereas a list of actions is stored whenever the
    // coder returns one, even if it is empty.
    if (auto colors = coder.decodeArrayOfObjects<MPTOVAMarkerColor>(kMPTOVAAlertDetailsMarkerColor); colors && !colors->empty())
        details.set(kMPTOVAAlertDetailsMarkerColor, detail::objectList(*colors));
    for (const char* key : { "AlertDetailsConsumableTypeEnum", "AlertDetailsMarkerLocation" })
        if (auto strings = coder.decodeArrayOfStringsforKey(key); !strings.empty())
            details.set(key, detail::stringList(strings));
    for (const char* key : detail::kStringKeys)
        if (auto text = coder.decodeStringForKey(key))
            details.set(key, *text);
    // With nothing read the member stays null instead of becoming an empty dictionary, so callers
    // can test for null.
    if (details.count() > 0)
        m_details = std::move(details);
    // Details without any known child still count as read.
    return true;
}

void MPTOVAAlertDetails::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    if (!m_details.isDictionary())
        return;
    // The loop runs over the table and not the dictionary, so a key put in through setDetails that
    // the table lacks is not written.
    for (const char* key : alert_details_detail::kWriteOrder) {
        if (!m_details.contains(key))
            continue;
        const platform::Value& value = m_details[key];
        // Keys are kept without a prefix: "AlertDetailsInputBin" is written as
        // "ad:AlertDetailsInputBin".
        const std::string element = std::string("ad:") + key;
        // A list becomes one sibling element per item, all with the same name and no element
        // around them. Two colours give two AlertDetailsMarkerColor elements, and an empty list
        // gives none.
        if (const auto* items = value.asArray()) {
            for (const auto& item : *items)
                alert_details_detail::encodeItem(coder, item, element);
        } else {
            alert_details_detail::encodeItem(coder, value, element);
        }
    }
}
