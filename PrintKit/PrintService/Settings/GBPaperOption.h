#pragma once
// One entry of a print screen's paper list: the paper name shown, the
// concrete paper names that satisfy it in preference order (borderless
// first for a borderless option), and the content compositions allowed on
// it. A value: compared by name and compatible names, archived by key.
// Immutable; safe to share between threads once made.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Settings/GBContentComposition.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Settings/GBSettingsValue.h"
#include "platform/foundation/Coding.h"
#include "platform/foundation/Object.h"

class GBPaperOption : public platform::Object, public platform::Coding, public GBValueObject {
    PLATFORM_CLASS(GBPaperOption, platform::Object)
public:
    using Compositions = std::vector<std::shared_ptr<GBContentComposition>>;

    GBPaperOption() = default;

    // Null without a name or with no compatible name. No allowed
    // compositions become ["full-page-composition"]; no default becomes the
    // first allowed one (the default need not be among them).
    static std::shared_ptr<GBPaperOption> initWithName(const std::optional<std::string>& name,
        std::vector<std::string> compatiblePaperNames, Compositions allowedContentCompositions = {},
        std::shared_ptr<GBContentComposition> defaultComposition = nullptr);
    // Compatible names [name].
    static std::shared_ptr<GBPaperOption> singlePaperOptionForPaperName(const std::optional<std::string>& name,
        Compositions allowed = {}, std::shared_ptr<GBContentComposition> defaultComposition = nullptr);
    // Compatible names [name + "-borderless", name].
    static std::shared_ptr<GBPaperOption> borderlessPaperOptionForPaperName(const std::optional<std::string>& name,
        Compositions allowed = {}, std::shared_ptr<GBContentComposition> defaultComposition = nullptr);

    const std::string& name() const { return m_name; }
    const std::vector<std::string>& compatiblePaperNames() const { return m_compatiblePaperNames; }
    const Compositions& allowedContentCompositions() const { return m_allowedContentCompositions; }
    const std::shared_ptr<GBContentComposition>& defaultContentComposition() const { return m_defaultContentComposition; }

    bool isFlexiblePaperOption() const { return m_name == "Auto" || m_name == "FitToPaper"; }
    std::string humanReadableName() const;
    bool isCompatibleWithPaper(const std::shared_ptr<GBPaper>& paper) const;
    bool isCompatibleWithPaperName(const std::string& name) const;
    // The paper for the first compatible name (option order) that occurs
    // among the papers; null when none does.
    std::shared_ptr<GBPaper> mostProperPaperFromTheList(const std::vector<std::shared_ptr<GBPaper>>& papers) const;

    std::shared_ptr<GBPaperOption> copy() const;
    bool isEqualToObject(const platform::Object& other) const override;
    std::size_t hashValue() const override;

    void encode(platform::Coder& coder) const override;
    bool decode(platform::Decoder& decoder) override;
    std::string description() const override;

private:
    std::string m_name;
    std::vector<std::string> m_compatiblePaperNames;
    Compositions m_allowedContentCompositions;
    std::shared_ptr<GBContentComposition> m_defaultContentComposition;
};
