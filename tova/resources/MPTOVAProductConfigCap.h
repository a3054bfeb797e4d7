#pragma once
// What the printer accepts as product settings (ProductConfigCap, listed
// directly in the discovery tree): its languages and, when the region can be
// written, its countries and regions. Read only.
// Decoded on the data-model thread and handed whole to the sender's
// thread; not changed afterwards.

#include <optional>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"

class MPTOVAProductConfigCap : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAProductConfigCap, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaProductConfigCap"; }
    std::optional<std::string> name() const override { return std::nullopt; }

    const std::vector<std::string>& languageSupport() const { return m_languageSupport; }
    // The last node under CountryAndRegionName is an "access" attribute
    // whose value is not "readOnly".
    bool isRegionWritable() const { return m_regionWritable; }
    // Only read when the region is writable.
    const std::optional<std::vector<std::string>>& countryAndRegionNameSupport() const
    {
        return m_countryAndRegionNameSupport;
    }

private:
    std::vector<std::string> m_languageSupport;
    bool m_regionWritable { false };
    std::optional<std::vector<std::string>> m_countryAndRegionNameSupport;
};
