#pragma once
// How content is placed on the sheet: the whole page, fitted to the page,
// one image of a fixed size, a custom size, or two wallet images. A value:
// compared by name and mode, copied by value, archived by key. Lengths in
// points. Immutable apart from the content size; safe to share between
// threads once made.

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Settings/GBSettingsValue.h"
#include "platform/foundation/Coding.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

class GBContentComposition : public platform::Object, public platform::Coding, public GBValueObject {
    PLATFORM_CLASS(GBContentComposition, platform::Object)
public:
    // 0 one image on the sheet, 1 two images.
    enum Mode : int { kOneImage = 0, kTwoImages = 1 };

    GBContentComposition() = default;
    GBContentComposition(std::string name, int mode);
    GBContentComposition(std::string name, int mode, platform::Size contentSize);

    // A known composition's mode and size; a name outside the tables gives
    // a one-image composition without size. Null for a null name.
    static std::shared_ptr<GBContentComposition> compositionWithName(const std::optional<std::string>& name);
    // name → mode and name → content size of the known compositions.
    static const platform::Value& knownCompositionModes();
    static const platform::Value& knownCompositionSizes();

    const std::string& name() const { return m_name; }
    int compositionMode() const { return m_mode; }
    bool isContentSizeSpecified() const { return m_contentSizeSpecified; }
    platform::Size contentSize() const { return m_contentSize; }
    void setContentSize(platform::Size size) { m_contentSize = size; }

    bool isFullPageContent() const { return m_name == "full-page-composition"; }
    bool isFitToPageContent() const { return m_name == "fit-to-page-composition"; }
    bool isCustomContentSize() const { return m_name == "custom-composition"; }
    // 1 for the metric wallets, 2 for the inch wallets, 0 otherwise.
    int contentCompositionDisplayUnits() const;
    std::string humanReadableName() const;

    std::shared_ptr<GBContentComposition> copy() const;
    bool isEqualToObject(const platform::Object& other) const override;
    std::size_t hashValue() const override;

    void encode(platform::Coder& coder) const override;
    bool decode(platform::Decoder& decoder) override;
    std::string description() const override;

private:
    std::string m_name;
    int m_mode { 0 };
    bool m_contentSizeSpecified { false };
    platform::Size m_contentSize;
};
