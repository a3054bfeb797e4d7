#pragma once
// A print preset: a named set of print settings for one kind of printing,
// with the papers and paper options that kind offers. The base answers for
// the "general" category; the photo, multiple-photos and everyday classes
// answer for theirs. What would be class operations are virtual
// functions of an instance (any instance of the class answers them).
// Presets are values: immutable and safe to share between threads once made.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Settings/GBContentComposition.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Settings/GBPaperOption.h"
#include "PrintKit/PrintService/Settings/GBSettingsValue.h"
#include "platform/foundation/Coding.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class GBPrintPreset : public platform::Object, public platform::Coding, public GBValueObject {
    PLATFORM_CLASS(GBPrintPreset, platform::Object)
public:
    using PaperOptions = std::vector<std::shared_ptr<GBPaperOption>>;
    using PresetMap = std::map<std::string, std::shared_ptr<GBPrintPreset>, std::less<>>;

    GBPrintPreset() = default;
    GBPrintPreset(std::string name, platform::Value settings);

    template <class T = GBPrintPreset>
    static std::shared_ptr<T> presetNamed(std::string name, platform::Value settings)
    {
        return std::make_shared<T>(std::move(name), std::move(settings));
    }
    static std::shared_ptr<GBPrintPreset> photoCategoryPresetNamed(std::string name, platform::Value settings);
    static std::shared_ptr<GBPrintPreset> multiplePhotosCategoryPresetNamed(std::string name, platform::Value settings);
    static std::shared_ptr<GBPrintPreset> everydayCategoryPresetNamed(std::string name, platform::Value settings);

    // Category name → default preset: "Photo", "everyday", "MultiplePhotos".
    static const PresetMap& defaultPresets();
    // The default preset of a category, or null.
    static std::shared_ptr<GBPrintPreset> defaultPresetForCategory(const std::string& category);
    // Category name → class of the three subclasses.
    static const std::map<std::string, const platform::ClassObject*, std::less<>>& presetClassesCatalog();

    const std::string& name() const { return m_name; }
    const platform::Value& settings() const { return m_settings; }
    std::string humanReadableName() const;

    // The class's answers.
    virtual std::string categoryName() const { return "general"; }
    virtual std::string defaultPaperSizeName() const { return "na-letter"; }
    virtual std::vector<std::string> supportedPaperSizes() const { return { "na-letter", "iso-a4" }; }
    virtual std::shared_ptr<GBContentComposition> customContentComposition() const { return nullptr; }
    // Built anew on each call.
    virtual PaperOptions supportedPaperOptions() const;

    // Tray types: 1 tray, 2 top-feed tray, 3 roll, 4 unknown, 0 not reported.
    virtual std::vector<std::string> supportedPaperSizesWithTrayType(unsigned trayType, bool devicePaperSizeLoaded) const;
    // A generic paper, or null when the chosen name is none.
    virtual std::shared_ptr<GBPaper> defaultPaperForPresetWithTrayType(unsigned trayType, bool devicePaperSizeLoaded,
        float loadedPaperWidth) const;
    // The supported generic paper whose width is nearest `width` (the
    // earlier paper wins a tie).
    std::shared_ptr<GBPaper> appropriateSupportedPaperForWidth(double width, unsigned trayType) const;

    virtual std::shared_ptr<GBPrintPreset> copy() const;
    bool isEqualToPreset(const GBPrintPreset& other) const;
    bool isEqualToObject(const platform::Object& other) const override;
    std::size_t hashValue() const override;

    void encode(platform::Coder& coder) const override;
    bool decode(platform::Decoder& decoder) override;
    std::string description() const override;

protected:
    std::shared_ptr<GBPrintPreset> copyInto(std::shared_ptr<GBPrintPreset> preset) const;

private:
    std::string m_name;
    platform::Value m_settings { platform::Value::Dictionary {} };
};

class GBPhotoPrintPreset : public GBPrintPreset {
    PLATFORM_CLASS(GBPhotoPrintPreset, GBPrintPreset)
public:
    using GBPrintPreset::GBPrintPreset;
    std::string categoryName() const override { return "Photo"; }
    // "photo-l-35x5-borderless" where the locale's country is Japan.
    std::string defaultPaperSizeName() const override;
    std::vector<std::string> supportedPaperSizes() const override;
    std::shared_ptr<GBContentComposition> customContentComposition() const override;
    PaperOptions supportedPaperOptions() const override;
    std::shared_ptr<GBPrintPreset> copy() const override;
};

class GBMultiplePhotosPrintPreset : public GBPhotoPrintPreset {
    PLATFORM_CLASS(GBMultiplePhotosPrintPreset, GBPhotoPrintPreset)
public:
    using GBPhotoPrintPreset::GBPhotoPrintPreset;
    std::string categoryName() const override { return "MultiplePhotos"; }
    std::shared_ptr<GBContentComposition> customContentComposition() const override { return nullptr; }
    std::shared_ptr<GBPrintPreset> copy() const override;
};

class GBEverydayPrintPreset : public GBPrintPreset {
    PLATFORM_CLASS(GBEverydayPrintPreset, GBPrintPreset)
public:
    using GBPrintPreset::GBPrintPreset;
    std::string categoryName() const override { return "everyday"; }
    // "iso-a4" in a metric locale, else "na-letter".
    std::string defaultPaperSizeName() const override;
    std::vector<std::string> supportedPaperSizes() const override { return { "na-legal", "na-letter", "iso-a4" }; }
    std::vector<std::string> supportedPaperSizesWithTrayType(unsigned trayType, bool devicePaperSizeLoaded) const override;
    std::shared_ptr<GBPaper> defaultPaperForPresetWithTrayType(unsigned trayType, bool devicePaperSizeLoaded,
        float loadedPaperWidth) const override;
    std::shared_ptr<GBPrintPreset> copy() const override;
};
