// The labels of print settings and their values, and the one-line summary
// the print toolbar shows. Texts come from the main bundle's string table.

#include <algorithm>

#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"
#include "platform/foundation/Bundle.h"

namespace gb_print_info_labels_detail {

// Builds a table from setting value to label. The second item of a pair is a key into the string
// table, not the text itself. Lookups happen on each call; nothing is cached here.
platform::Value texts(std::initializer_list<std::pair<const std::string, const char*>> entries)
{
    platform::Value table { platform::Value::Dictionary {} };
    for (const auto& [value, key] : entries)
        table.set(value, platform::localized(key));
    return table;
}

// An absent category equals neither literal, so it counts as not being a photo category.
bool isPhotoCategory(const std::optional<std::string>& category)
{
    return category == "Photo" || category == "MultiplePhotos";
}

} // namespace gb_print_info_labels_detail

platform::Value GBPrintInfo::localizedSettingNames() const
{
    return gb_print_info_labels_detail::texts({
        { "colorMode", "cColorMode" },
        { "pageRange", "cPageRange" },
        { "pageOrder", "cPageOrder" },
        { "media", "cPaperType" },
        { "paperSource", "cPaperSource" },
        { "content-composition", "cImageSize" },
        { "duplex-mode", "c2Sided" },
        { "quality", "cQuality" },
        { "numberOfCopies", "cCopies" },
    });
}

platform::Value GBPrintInfo::localizedSettingValues() const
{
    using gb_print_info_labels_detail::texts;
    platform::Value values { platform::Value::Dictionary {} };
    values.set("colorMode", texts({ { "color", "cColor" }, { "black-and-white", "cBlackOnly" }, { "grayscale", "cGrayscale" } }));
    // The numeric values, keyed by their decimal text.
    values.set("pageRange", texts({ { "0", "cAllPages" }, { "1", "cSinglePage" }, { "2", "cMultiplePages" } }));
    values.set("pageOrder", texts({ { "0", "cAutomatic" }, { "1", "cNormal" }, { "2", "cReverse" } }));
    values.set("media", texts({ { "photo-paper", "cPhotoPaper" }, { "plain-paper", "cPlainPaper" } }));
    values.set("paperSource",
        texts({ { "photo-tray", "cPhotoTray" }, { "main-tray", "cMainTray" }, { "auto-tray-selection", "cAutomatic" } }));
    auto option = paperOption();
    // The two whole-page compositions have no size of their own to show, so they are labelled with
    // the paper option's name, or with a general text when no option is set. This depends on the
    // current settings, which is why they are added after the fixed table.
    std::string wholePage = option ? option->humanReadableName() : platform::localized("cFillThePage");
    platform::Value compositions = texts({
        { "4x6-composition", "c4X6In10X15Cm" },
        { "3x5-composition", "c3X5In" },
        { "5x7-composition", "c5X7In13X18Cm" },
        { "3.5x5-composition", "c3Dot5X5In9X13Cm" },
        { "8.5x11-composition", "cLetter-8Dot5X11In" },
        { "8.27x11.69-composition", "cISO-A4" },
        { "custom-composition", "cCustomSize" },
        { "two-2.5x3.25-composition", "cTwo2Dot5X3Dot25InchWallets" },
        { "two-64x84-composition", "cTwo64X84MmWallets" },
    });
    compositions.set("full-page-composition", wholePage);
    compositions.set("fit-to-page-composition", wholePage);
    values.set("content-composition", compositions);
    values.set("duplex-mode",
        texts({ { "off", "cOff" }, { "short-edge-binding", "cShortEdgeBinding" }, { "long-edge-binding", "cLongEdgeBinding" },
            { "on", "Duplex On" } }));
    values.set("quality", texts({ { "draft", "cDraft" }, { "normal", "cNormal" }, { "best", "cBest" } }));
    return values;
}

// Without a printer no setting counts as changeable, so the summary below then leaves out the
// media word and the colour mode.
bool GBPrintInfo::printerListsChangeableSetting(const std::string& key) const
{
    if (!m_printer)
        return false;
    auto names = m_printer->namesOfChangeableSettings();
    return std::find(names.begin(), names.end(), key) != names.end();
}

// Builds the summary from the paper option's name. Photo presets add the media word or use the
// form "composition on paper" and return before the colour mode is considered; other presets may
// add a colour label.
std::string GBPrintInfo::printSettingsDescriptionIncludingColorMode(bool includeColorMode)
{
    auto option = paperOption();
    std::string base = option ? option->humanReadableName() : std::string();
    if (gb_print_info_labels_detail::isPhotoCategory(originatedPresetCategory())) {
        std::string mediaWord;
        // The media word stays empty for media other than the two tested here, or if the printer
        // does not let the setting be changed.
        if (auto media = mediaType(); media && printerListsChangeableSetting("media")) {
            if (*media == "plain-paper")
                mediaWord = platform::localized("cPlain");
            else if (*media == "photo-paper")
                mediaWord = platform::localized("cPhotoPaperType");
        }
        auto composition = contentComposition();
        // When the picture fills the paper, naming the composition would add nothing. The empty
        // test avoids a trailing space when there is no media word.
        if (!composition || composition->isFullPageContent() || composition->isFitToPageContent())
            return mediaWord.empty() ? base : base + " " + mediaWord;
        std::string compositionLabel = localizedSettingValues()["content-composition"][composition->name()].stringValue();
        std::string paperName = m_paper ? m_paper->name() : std::string();
        std::string paperLabel;
        // Of the sized compositions labelled above, the two wallet layouts report units other than
        // 0; the rest take the default branch and reuse the option's name.
        switch (composition->contentCompositionDisplayUnits()) {
        case 1:
            paperLabel = GBPaperDescriptionManager::humanReadableNameForPaper(paperName + "-US-only");
            break;
        case 2:
            paperLabel = GBPaperDescriptionManager::humanReadableNameForPaper(paperName + "-metric-only");
            break;
        default:
            paperLabel = base;
            break;
        }
        // The placeholders are numbered, so a translation may reorder them, but the arguments must
        // stay in the order composition, paper, media. The media word may be empty.
        return GBSettingsValue::format(platform::localized("c%1$@On%2$@%3$@"), { compositionLabel, paperLabel, mediaWord });
    }
    auto mode = colorMode();
    // Needs a mode that is set, a printer that lets it be changed and a caller that wants it. If
    // one is missing, the model check below decides.
    if (mode && printerListsChangeableSetting("colorMode") && includeColorMode)
        return base + " " + localizedSettingValues()["colorMode"][*mode].stringValue();
    // Last resort is the model name: a recognised model that is not a colour one gets the
    // black-only label. This applies even when includeColorMode is false.
    std::string printerName = m_printer ? m_printer->name().value_or("") : std::string();
    if (NSString_NSStringModelNameExtension::isRowliteDeviceModelName(printerName)
        && !NSString_NSStringModelNameExtension::isColorRowliteDeviceModelName(printerName))
        return base + " " + platform::localized("cBlackOnly");
    return base;
}

std::string GBPrintInfo::profileHumanReadableName() const
{
    // Uses the paper's own name, not that of the paper option. The preset category, for example
    // "MultiplePhotos", serves directly as the string table key.
    std::string paperName = m_paper ? m_paper->humanReadableName() : std::string();
    return paperName + " " + platform::localized(originatedPresetCategory().value_or(""));
}
