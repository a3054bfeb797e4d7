#pragma once
// The printer's eSCL configuration (resource "eSCLConfig" of the eSCL
// manifest): whether scanning over eSCL is switched on.
// Decoded on the data-model thread and handed whole to the sender's thread.

#include <optional>
#include <string>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"

class MPTOVAeSCLConfig : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAeSCLConfig, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::optional<std::string> manifestResourceType() const override { return "eSCL:eSclManifest"; }
    std::optional<std::string> resourceType() const override { return "eSCLConfig"; }
    std::optional<std::string> name() const override { return "eSCLConfig"; }

    // Exactly when "State" reads "enabled".
    bool state() const { return m_state; }

private:
    bool m_state { false };
};
