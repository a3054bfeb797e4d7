#pragma once
// The marker colour that alerts carry ("AlertDetailsMarkerColor") and the
// demo printer builds for its states: a colour name with its consumable
// label code, localisation key and ink icon. Read from and written as the
// bare text of its element. Equal when the names are equal.
// A value: made on any thread and not changed afterwards.

#include <optional>
#include <string>
#include <string_view>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/resources/IMPMarkerColor.h"

class MPTOVAMarkerColor : public platform::Object, public MPXMLCoding, public IMPMarkerColor {
    PLATFORM_CLASS(MPTOVAMarkerColor, platform::Object)
public:
    MPTOVAMarkerColor() = default;
    explicit MPTOVAMarkerColor(std::optional<std::string> name) : m_name(std::move(name)) { }

    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    const std::optional<std::string>& name() const override { return m_name; }
    std::string localizedName() const override;
    std::optional<std::string> imageName() const override;

    // The consumable label code of a colour name ("Black" → "k"); nothing
    // for names without one.
    static std::optional<std::string_view> labelCodeForName(std::string_view name);
    static std::optional<std::string_view> localizationKeyForName(std::string_view name);
    static std::optional<std::string_view> imageNameForName(std::string_view name);

    bool isEqual(const MPTOVAMarkerColor& other) const { return m_name == other.m_name; }
    bool operator==(const MPTOVAMarkerColor& other) const { return isEqual(other); }
    // The name's hash.
    std::size_t hash() const;
    std::string description() const override;

private:
    std::optional<std::string> m_name;
};
