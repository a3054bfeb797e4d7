#pragma once
// What paper a printer supports (MediaCap) and what is loaded in its trays
// (MediaHandlingDyn), both listed directly in the discovery tree. Read
// only.
// Decoded on the data-model thread and handed whole to the sender's
// thread; not changed afterwards.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "tova/MPTOVATree.h"

class MPTOVAMediaCap : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAMediaCap, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaMediaCap"; }
    std::optional<std::string> name() const override { return std::nullopt; }

    const std::vector<std::string>& supportedMediaSizes() const { return m_supportedMediaSizes; }
    const std::vector<std::string>& supportedMediaTypes() const { return m_supportedMediaTypes; }

private:
    std::vector<std::string> m_supportedMediaSizes;
    std::vector<std::string> m_supportedMediaTypes;
};

// Element InputTray.
class MPTOVAInputTray : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAInputTray, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    const std::optional<std::string>& inputBin() const { return m_inputBin; }
    const std::optional<std::string>& trayState() const { return m_trayState; }
    const std::optional<std::string>& mediaSizeName() const { return m_mediaSizeName; }
    // A number; null when absent or not numeric.
    const platform::Value& mediaSizeWidth() const { return m_mediaSizeWidth; }
    const std::optional<std::string>& mediaSizeWidthUnit() const { return m_mediaSizeWidthUnit; }

private:
    std::optional<std::string> m_inputBin;
    std::optional<std::string> m_trayState;
    std::optional<std::string> m_mediaSizeName;
    platform::Value m_mediaSizeWidth;
    std::optional<std::string> m_mediaSizeWidthUnit;
};

class MPTOVAMediaHandlingDyn : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAMediaHandlingDyn, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaMediaHandlingDyn"; }
    std::optional<std::string> name() const override { return "mhdyn:MediaHandlingDyn"; }

    // Nothing when the document lists no tray.
    const std::optional<std::vector<std::shared_ptr<MPTOVAInputTray>>>& inputTrays() const { return m_inputTrays; }

private:
    std::optional<std::vector<std::shared_ptr<MPTOVAInputTray>>> m_inputTrays;
};
