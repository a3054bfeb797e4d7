/*
 * Holds the decoded document as a tree of shared records: the root owns an information record and
 * a settings record, and the settings own a language record. Values the printer may leave out are
 * optional, so absent and empty text stay apart. The root also implements MPTOVATree, which
 * supplies the resource type and the qualified element name used when it is serialized. To update
 * a setting, a caller changes the record reached through productSettings(), which is shared and
 * not copied, and then serializes the root.
 */
#pragma once
// The printer's product configuration (ProductConfigDyn, listed directly in
// the discovery tree): its identity and the settings that can be written
// back (language, country or region).
// Decoded on the data-model thread and handed whole to the sender's
// thread; not changed afterwards.

#include <memory>
#include <optional>
#include <string>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"

// Element ProductInformation; read only.
class MPTOVAProductInformationCap : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAProductInformationCap, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    const std::optional<std::string>& serialNumber() const { return m_serialNumber; }
    const std::optional<std::string>& makeAndModel() const { return m_makeAndModel; }
    const std::optional<std::string>& makeAndModelBase() const { return m_makeAndModelBase; }
    const std::optional<std::string>& productNumber() const { return m_productNumber; }
    const std::optional<std::string>& serviceID() const { return m_serviceID; }
    const std::optional<std::string>& SKUIdentifier() const { return m_SKUIdentifier; }
    // "set" exactly.
    bool isPasswordStateSet() const { return m_passwordStateSet; }
    // Version/Revision, else Version/Date.
    const std::optional<std::string>& fwVersion() const { return m_fwVersion; }

    // Shows the serial number and the two model names only, with "(null)" for an absent one.
    std::string description() const override;

private:
    std::optional<std::string> m_serialNumber;
    std::optional<std::string> m_makeAndModel;
    std::optional<std::string> m_makeAndModelBase;
    std::optional<std::string> m_productNumber;
    std::optional<std::string> m_serviceID;
    std::optional<std::string> m_SKUIdentifier;
    bool m_passwordStateSet { false };
    std::optional<std::string> m_fwVersion;
};

// Wraps a single string because the language sits one level down in the document, as
// DeviceLanguage inside ProductLanguage, and the coder reads and writes nested elements as
// objects.
class MPTOVAProductLanguage : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAProductLanguage, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    const std::optional<std::string>& deviceLanguage() const { return m_deviceLanguage; }
    // Does not touch the change mark of the settings that hold this record. A change made here is
    // written only if that mark is raised too; MPTOVAProductSettings::setLanguage does both.
    void setDeviceLanguage(std::optional<std::string> language) { m_deviceLanguage = std::move(language); }

private:
    std::optional<std::string> m_deviceLanguage;
};

// The numbers are positions in the name list of controlPanelAccessFromText, so a new or moved
// entry needs the same change there. Open is also the result for absent or unknown text.
enum MPTOVAControlPanelAccess : int {
    kMPTOVAControlPanelAccessOpen = 0,
    kMPTOVAControlPanelAccessMostlyOpen = 1,
    kMPTOVAControlPanelAccessMostlyRestricted = 2,
    kMPTOVAControlPanelAccessRestricted = 3,
    kMPTOVAControlPanelAccessStoredJobsOnly = 4,
};

// Element ProductSettings. Written with only what the setters changed.
class MPTOVAProductSettings : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAProductSettings, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    bool isDuplexerInstalled() const { return m_duplexerInstalled; }
    const std::optional<std::string>& region() const { return m_region; }
    // Marks the region changed only when it differs.
    void setRegion(std::optional<std::string> region);
    const std::shared_ptr<MPTOVAProductLanguage>& productLanguage() const { return m_productLanguage; }
    // Swaps the record without comparing or marking, so the new language is written only when the
    // language mark is up.
    void setProductLanguage(std::shared_ptr<MPTOVAProductLanguage> language) { m_productLanguage = std::move(language); }
    // Returned by value, since without a language record there is no string to refer to.
    std::optional<std::string> language() const;
    // Marks the language changed when it differs; the mark stays.
    void setLanguage(std::optional<std::string> language);
    const std::optional<std::string>& display() const { return m_display; }
    // Changes the held value only; encoding writes no display element.
    void setDisplay(std::optional<std::string> display) { m_display = std::move(display); }
    MPTOVAControlPanelAccess controlPanelAccess() const { return m_controlPanelAccess; }
    const std::optional<std::string>& oobePhase() const { return m_oobePhase; }
    bool languageChanged() const { return m_languageChanged; }
    // Sets the mark by hand, which forces the language into the next body or keeps it out,
    // whatever its value.
    void setLanguageChanged(bool changed) { m_languageChanged = changed; }
    bool regionChanged() const { return m_regionChanged; }
    void setRegionChanged(bool changed) { m_regionChanged = changed; }

private:
    bool m_duplexerInstalled { false };
    std::optional<std::string> m_region;
    // Null until a decode, setProductLanguage or setLanguage supplies a record.
    std::shared_ptr<MPTOVAProductLanguage> m_productLanguage;
    std::optional<std::string> m_display;
    MPTOVAControlPanelAccess m_controlPanelAccess { kMPTOVAControlPanelAccessOpen };
    std::optional<std::string> m_oobePhase;
    // Decoding assigns the fields directly and not through the setters, so a newly read record has
    // both marks down.
    bool m_languageChanged { false };
    bool m_regionChanged { false };
};

class MPTOVAProductConfigDyn : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAProductConfigDyn, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaProductConfigDyn"; }
    // The prefix must be one that encodeWithXMLCoder declares on the root element.
    std::optional<std::string> name() const override { return "prdcfgdyn2:ProductConfigDyn"; }

    const std::shared_ptr<MPTOVAProductInformationCap>& productInformation() const { return m_productInformation; }
    const std::shared_ptr<MPTOVAProductSettings>& productSettings() const { return m_productSettings; }
    // The marks travel with the settings record, so those of the new record decide what the next
    // body contains.
    void setProductSettings(std::shared_ptr<MPTOVAProductSettings> settings) { m_productSettings = std::move(settings); }

private:
    std::shared_ptr<MPTOVAProductInformationCap> m_productInformation;
    std::shared_ptr<MPTOVAProductSettings> m_productSettings;
};
