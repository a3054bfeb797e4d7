#pragma once
// The printer's usage counters (ProductUsageDyn, listed directly in the
// discovery tree), as far as the ink subscription needs them: the pages
// printed on trial cartridges without enrolment. Read only.
// Decoded on the data-model thread and handed whole to the sender's
// thread; not changed afterwards.

#include <optional>
#include <string>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "tova/MPTOVATree.h"

class MPTOVAProductUsageDyn : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAProductUsageDyn, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaProductUsageDyn"; }
    std::optional<std::string> name() const override { return "pudyn:ProductUsageDyn"; }

    // A number; null when absent or not numeric.
    const platform::Value& trialUnenrolledImpressions() const { return m_trialUnenrolledImpressions; }

private:
    platform::Value m_trialUnenrolledImpressions;
};
