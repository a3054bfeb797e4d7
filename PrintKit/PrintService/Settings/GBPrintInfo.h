#pragma once
// Every setting of one print job: the paper (a field of its own, archived
// under "paper"), the printer it is meant for, and the attribute dictionary
// of the other settings (paper option, content composition, media, tray,
// orientation, colour, quality, two-sided mode, copies, page range and
// order, job name, content type, transform, originating preset). Also keeps
// the settings consistent with the printer and with each other (validation
// and paper selection) and gives their labels and summary.
// Not thread-safe: built and changed on the main thread; rendering threads
// only read it while a job runs.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrintKit/PrintService/Settings/GBContentComposition.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Settings/GBPaperOption.h"
#include "PrintKit/PrintService/Settings/GBPrintPreset.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsConstrains.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsPrinter.h"
#include "PrintKit/PrintService/Settings/GBSettingsValue.h"
#include "PrintKit/PrintService/Settings/MPServiceInfo.h"
#include "platform/graphics/Geometry.h"

// What a printer reports about its loaded paper (lengths in points;
// 3.4028235e38 where unknown).
struct GBLoadedPaperInfo {
    unsigned trayType { 4 };
    bool isLoadedPaperSizeAvailable { false };
    float loadedPaperWidth { GBSettingsValue::kUnlimitedLength };
    platform::Size pickedPaperSizeOnFrontPanel { GBSettingsValue::kUnlimitedLength, GBSettingsValue::kUnlimitedLength };
};

class GBPrintInfo : public MPServiceInfo, public GBValueObject {
    PLATFORM_CLASS(GBPrintInfo, MPServiceInfo)
public:
    using Papers = std::vector<std::shared_ptr<GBPaper>>;
    using PaperOptions = std::vector<std::shared_ptr<GBPaperOption>>;

    // The defaults: identity transform, content mode 0, one page, automatic
    // page order, colour, one-sided, automatic tray selection, main tray.
    GBPrintInfo();

    static std::shared_ptr<GBPrintInfo> initWithDictionary(const platform::Value& dictionary)
    {
        return MPServiceInfo::initWithDictionary<GBPrintInfo>(dictionary);
    }
    // Portrait, the category's default preset applied and its default paper
    // for an unknown loaded paper; a category without preset gives neither.
    static std::shared_ptr<GBPrintInfo> defaultPrintInfoForPresetCategory(const std::string& category);
    static std::shared_ptr<GBPrintInfo> defaultPhotoProfilzAdadeInfo() { return defaultPrintInfoForPresetCategory("Photo"); }
    static std::shared_ptr<GBPrintInfo> defaultMultiplePhotosProfilzAdadeInfo()
    {
        return defaultPrintInfoForPresetCategory("MultiplePhotos");
    }
    static std::shared_ptr<GBPrintInfo> defaultEverydayProfilzAdadeInfo() { return defaultPrintInfoForPresetCategory("everyday"); }

    void applyPreset(const GBPrintPreset& preset);

    // Generic access to the attributes.
    platform::Value valueForPrintSetting(std::string_view key) const;
    void setValueForPrintSetting(const platform::Value& value, std::string_view key);
    platform::Value valueForKey(std::string_view key) const { return valueForPrintSetting(key); }
    void setValueForKey(const platform::Value& value, std::string_view key) { setValueForPrintSetting(value, key); }
    bool boolForKey(std::string_view key) const;
    void setBoolForKey(bool value, std::string_view key);
    unsigned long integerForKey(std::string_view key) const;
    void setIntegerForKey(unsigned long value, std::string_view key);

    // Named settings.
    std::optional<std::string> jobName() const { return stringSetting("job-name"); }
    void setJobName(const std::optional<std::string>& name) { setOptionalString(name, "job-name"); }
    std::optional<std::string> contentMIMEType() const { return stringSetting("content-MIME-type"); }
    void setContentMIMEType(const std::optional<std::string>& type) { setOptionalString(type, "content-MIME-type"); }
    std::optional<std::string> targetPrinterName() const { return stringSetting("target-printer-name"); }
    void setTargetPrinterName(const std::optional<std::string>& name) { setOptionalString(name, "target-printer-name"); }
    unsigned printOrientation() const { return static_cast<unsigned>(integerForKey("orientation")); }
    // Stores only a value that differs from the current one.
    void setPrintOrientation(unsigned orientation);
    unsigned printOrientationMode() const { return static_cast<unsigned>(integerForKey("orientationMode")); }
    void setPrintOrientationMode(unsigned mode) { setIntegerForKey(mode, "orientationMode"); }
    unsigned pageOrder() const { return static_cast<unsigned>(integerForKey("pageOrder")); }
    void setPageOrder(unsigned order) { setIntegerForKey(order, "pageOrder"); }
    unsigned long documentPageCount() const { return integerForKey("documentPageCount"); }
    // Drops a stored range that covers at least the new count.
    void setDocumentPageCount(unsigned long count);
    // (0, documentPageCount) when none is stored.
    GBRange pageRange() const;
    void setPageRange(GBRange range);
    // 0 or a non-number reads as 1.
    unsigned long numberOfCopies() const;
    void setNumberOfCopies(unsigned long copies) { setIntegerForKey(copies, "numberOfCopies"); }
    std::optional<std::string> colorMode() const { return stringSetting("colorMode"); }
    void setColorMode(const std::string& mode) { setValueForPrintSetting(mode, "colorMode"); }
    std::optional<std::string> duplexMode() const { return stringSetting("duplex-mode"); }
    void setDuplexMode(const std::string& mode) { setValueForPrintSetting(mode, "duplex-mode"); }
    std::optional<std::string> mediaType() const { return stringSetting("media"); }
    void setMediaType(const std::string& media) { setValueForPrintSetting(media, "media"); }
    std::optional<std::string> paperSource() const { return stringSetting("paperSource"); }
    void setPaperSource(const std::string& source) { setValueForPrintSetting(source, "paperSource"); }
    std::optional<std::string> quality() const { return stringSetting("quality"); }
    void setQuality(const std::string& quality) { setValueForPrintSetting(quality, "quality"); }
    unsigned trayType() const { return static_cast<unsigned>(integerForKey("trayType")); }
    // Also lets the printer refresh its paper list for the new type.
    void setTrayType(unsigned trayType);
    platform::Size devicePaperSize() const;
    void setDevicePaperSize(platform::Size size);
    std::shared_ptr<GBContentComposition> contentComposition() const;
    void setContentComposition(const std::shared_ptr<GBContentComposition>& composition);
    std::shared_ptr<GBPaperOption> paperOption() const;
    // With the rules of paper selection: see the validation section below.
    void setPaperOption(const std::shared_ptr<GBPaperOption>& option);
    // Identity when absent or unreadable.
    platform::AffineTransform transform() const;
    void setTransform(const platform::AffineTransform& transform);
    unsigned contentMode() const { return static_cast<unsigned>(integerForKey("content-mode")); }
    void setContentMode(unsigned mode) { setIntegerForKey(mode, "content-mode"); }
    std::optional<std::string> originatedPresetCategory() const { return stringSetting("originated-preset-category"); }
    std::optional<std::string> originatedPresetName() const { return stringSetting("originated-preset-name"); }
    std::vector<std::string> suggestedPaperNames() const;

    // Paper, printer and geometry (points).
    const std::shared_ptr<GBPaper>& paper() const { return m_paper; }
    void setPaper(const std::shared_ptr<GBPaper>& paper) { setPaperValidate(paper, true); }
    const std::shared_ptr<GBPrintSettingsPrinter>& printer() const { return m_printer; }
    void setPrinter(const std::shared_ptr<GBPrintSettingsPrinter>& printer);
    platform::Size paperSizeForPrintOrientation(unsigned orientation) const;
    platform::Size paperSize() const { return paperSizeForPrintOrientation(printOrientation()); }
    platform::Rect pageRectForPrintOrientation(unsigned orientation) const;
    platform::Rect pageRect() const { return pageRectForPrintOrientation(printOrientation()); }
    platform::Rect imageablePageRect() const;
    bool isDevicePaperSizeLoaded() const;
    bool isUnlimitedDevicePaperHeight() const;
    // Whether the document length exceeds the paper length by more than 3 mm.
    static bool isDocumentDimensionExceedsPaperDimension(double documentLength, double paperLength);
    // 0 or 1 for a PDF page of the given size (after its rotation); null
    // stands for no page.
    unsigned printOrientationForPDFPage(const std::optional<platform::Size>& pageSize) const;
    void applyPaperSourceInfo(const GBLoadedPaperInfo& info);
    std::string selectedPaperTray();

    // Pages.
    unsigned long selectedPageCount() const { return pageRange().length; }
    bool isPageSelectedForIndex(std::size_t index) const;
    // 0 all pages, 1 one page, 2 several pages.
    unsigned pageRangeEnum() const;

    void resetDocumentSpecificSettings();

    // The key of the saved last-used settings of a printer for this print
    // info's preset category ("general" when it has none) in the user
    // default "printers-last-used-settings". Null for a printer without a
    // serial number: such printers cannot be told apart, so they get no
    // saved record rather than one shared by all of them.
    std::optional<std::string> lastUsedSettingsKeyForSerialNumber(const std::optional<std::string>& serialNumber) const;

    // Equal attributes and papers; the printer is not compared.
    bool isEqualToObject(const platform::Object& other) const override;
    std::size_t hashValue() const override;
    // From the defaults: the attributes, then printer and paper with their
    // re-validation.
    std::shared_ptr<MPServiceInfo> copy() const override;
    std::shared_ptr<GBPrintInfo> copyPrintInfo() const { return std::static_pointer_cast<GBPrintInfo>(copy()); }

    void encode(platform::Coder& coder) const override;
    bool decode(platform::Decoder& decoder) override;
    std::string description() const override;

    // Validation and paper selection.
    static const std::vector<std::string>& printSettingsPriorties();
    platform::Value applicableValuesForPrintSetting(std::string_view key);
    platform::Value availableValuesForPrintSetting(std::string_view key);
    static bool isValidationRequiredForPrintSetting(std::string_view key);
    void validateValueForKey(const std::string& key) override;
    void validateForSelectedSetting(const std::optional<std::string>& key);
    void validateSetting(const std::string& key, const platform::Value& relatedSettingValues);
    std::shared_ptr<GBPrintSettingsConstrains> printSettingsConstrains();
    void setPrintSettingsConstrains(const std::shared_ptr<GBPrintSettingsConstrains>& constrains);
    void setPaperValidate(const std::shared_ptr<GBPaper>& paper, bool validate);
    Papers availablePapers();
    PaperOptions availablePaperOptions();
    GBPaperOption::Compositions availableContentCompositions() const;
    void adjustToCurrentPaperOptionAttributes();
    void adjustPaperToCurrentPaperOption();
    void validatePaper();
    void validatePaperOptionForPaper(const std::shared_ptr<GBPaper>& paper);

    // Labels and summaries.
    platform::Value localizedSettingNames() const override;
    platform::Value localizedSettingValues() const override;
    std::string printSettingsDescription() { return printSettingsDescriptionIncludingColorMode(true); }
    std::string printSettingsDescriptionWithoutColorMode() { return printSettingsDescriptionIncludingColorMode(false); }
    std::string printSettingsDescriptionIncludingColorMode(bool includeColorMode);
    std::string profileHumanReadableName() const;

private:
    std::optional<std::string> stringSetting(std::string_view key) const;
    void setOptionalString(const std::optional<std::string>& value, std::string_view key);
    void dropValueCaches();
    const platform::Value& applicableValues();
    PaperOptions presetPaperOptions() const;
    bool printerListsChangeableSetting(const std::string& key) const;

    std::shared_ptr<GBPrintSettingsPrinter> m_printer;
    std::shared_ptr<GBPaper> m_paper;
    std::shared_ptr<GBPrintSettingsConstrains> m_printSettingsConstrains;
    // Setting key → values allowed under the constraints.
    platform::Value m_availablzAdadeSettingsValues { platform::Value::Dictionary {} };
    // Setting key → values the settings screens may offer; null until built.
    platform::Value m_applicablzAdadeSettingsValues;
};
