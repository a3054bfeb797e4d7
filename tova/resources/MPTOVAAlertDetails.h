#pragma once
// The details of a product status alert (element AlertDetails): the answers
// the alert accepts, the marker colours, consumable types and locations it
// concerns, and a set of single texts (jam location, media size ...).
// Kept as one dictionary keyed by element local name: lists of
// MPTOVAUserAction and MPTOVAMarkerColor objects, lists of strings, or
// strings. Written back in the printer's order with the "ad:" prefix.
// Decoded on the data-model thread and handed whole to the sender's
// thread; a copy is changed and written on the answering thread.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

inline constexpr const char* kMPTOVAAlertDetailsUserAction = "AlertDetailsUserAction";
inline constexpr const char* kMPTOVAAlertDetailsMarkerColor = "AlertDetailsMarkerColor";

class MPTOVAAlertDetails : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAAlertDetails, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    // A dictionary, or null when nothing was read.
    const platform::Value& details() const { return m_details; }
    void setDetails(platform::Value details) { m_details = std::move(details); }
    // Kept for writers; reading leaves it empty.
    const std::map<std::string, std::vector<std::string>>& allKeysByNamespacePrefix() const { return m_allKeysByNamespacePrefix; }

private:
    platform::Value m_details;
    std::map<std::string, std::vector<std::string>> m_allKeysByNamespacePrefix;
};
