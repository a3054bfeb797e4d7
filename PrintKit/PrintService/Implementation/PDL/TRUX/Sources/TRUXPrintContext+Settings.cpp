// The print context's second half: setting names and the kit's numbers,
// the papers offered, applying a print info, and the print-settings
// constraints. Whatever tries settings on the kit sets them back before it
// answers, except applying a print info.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintContext.h"

#include <algorithm>
#include <cctype>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintSettingsConstrains.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsPrinter.h"

namespace trux_print_context_settings_detail {

constexpr std::string_view kBorderlessSuffix = "-borderless";
// Media source numbers as the kit takes them. mediaSourceValueForName and mediaSourceName both use
// these constants, which keeps the two directions in step.
constexpr int32_t kMainTray = 1;
constexpr int32_t kPhotoTray = 6;
constexpr int32_t kAutomaticSource = 7;
// The same number as "photo-5x7-13x18" in knownPaperSizeNames. constrainPaperTrays compares
// against it, so the two have to change together.
constexpr int32_t kPhoto5x7 = 24;

// The position in a name table is the kit's number for that setting. The match is exact, case
// included, and a missing or unknown name gives -1, which callers treat as "can't be applied".
int32_t positionOf(const std::vector<std::string>& table, const std::optional<std::string>& name)
{
    if (!name)
        return -1;
    auto found = std::find(table.begin(), table.end(), *name);
    return found == table.end() ? -1 : int32_t(found - table.begin());
}

// The reverse of positionOf. The range check comes before the indexing, so a negative or too large
// number becomes "unknown".
std::string nameAt(const std::vector<std::string>& table, int32_t value)
{
    return value >= 0 && std::size_t(value) < table.size() ? table[std::size_t(value)] : "unknown";
}

// A value that isn't an array gives an empty list, and items that aren't strings are passed over,
// so callers only have to test for empty.
std::vector<std::string> stringsOf(const platform::Value& values)
{
    std::vector<std::string> names;
    if (const auto* items = values.asArray()) {
        for (const auto& item : *items) {
            if (const std::string* text = item.asString())
                names.push_back(*text);
        }
    }
    return names;
}

// The defaults are positions in the name tables: "normal", "plain-paper" and "color". They stand
// in when the context has no mode to report.
struct ModeSettings {
    int32_t quality { 0 }, media { 0 }, colorMode { 2 }, font { 0 };
};

ModeSettings selectedMode(TRUXContextRef context)
{
    ModeSettings mode;
    // On failure a fresh ModeSettings is returned, not `mode`: the kit call writes its out values
    // even when it fails, which could replace the colour default 2 with 0, "black-and-white".
    if (!context || truxContextGetPrintModeSettings(context, &mode.quality, &mode.media, &mode.colorMode, &mode.font) != 0)
        return {};
    return mode;
}

// Only `text` is lowered, so `part` has to be given in lower case. The lambda takes unsigned char
// because std::tolower is undefined for negative values.
bool containsIgnoringCase(std::string text, std::string_view part)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text.find(part) != std::string::npos;
}

} // namespace trux_print_context_settings_detail

const std::vector<std::string>& TRUXPrintContext::knownQualityNames()
{
    // The order is the numbering: "best" is sent to the kit as 2. Moving or inserting a name would
    // change the meaning of those after it.
    static const std::vector<std::string> names { "normal", "draft", "best", "hires-photo", "fast-draft", "automatic", "fast-normal" };
    return names;
}

const std::vector<std::string>& TRUXPrintContext::knownMediaNames()
{
    // Numbered by position like the qualities. "plain-paper" has to stay first, because
    // constrainPrintModes tests for media 0 when it decides on two-sided printing.
    static const std::vector<std::string> names { "plain-paper", "premium-paper", "photo-paper", "transparency-paper",
        "hires-photo-paper", "automatic", "advanced-photo-paper", "cd-dvd" };
    return names;
}

const std::vector<std::string>& TRUXPrintContext::knownColorModeNames()
{
    // Numbered by position. "color" is 2, the number that ModeSettings and
    // applyPrintSettingsFromPrintInfo use as their default.
    static const std::vector<std::string> names { "black-and-white", "grayscale", "color" };
    return names;
}

const std::vector<std::pair<std::string, int32_t>>& TRUXPrintContext::knownPaperSizeNames()
{
    // Here the number is written beside each name, so the order of rows carries no meaning. Names
    // and numbers each occur once, which lets paperSizeWithName and paperNameWithSize undo each
    // other.
    static const std::vector<std::pair<std::string, int32_t>> names {
        { "na-letter", 0 }, { "iso-a4", 1 }, { "na-legal", 2 }, { "photo-4x6-10x15", 3 }, { "iso-a6", 4 },
        { "na-4x6-index", 5 }, { "iso-b4", 6 }, { "iso-b5", 7 }, { "oufuku", 8 }, { "hagaki", 9 },
        { "iso-a6-w-tab", 10 }, { "iso-a3", 11 }, { "iso-a5", 12 }, { "b", 13 }, { "superb", 14 },
        { "executive", 15 }, { "flsa", 16 }, { "custom", 17 }, { "na-number-10-envelope", 18 },
        { "iso-a2-envelope", 19 }, { "iso-c6-envelope", 20 }, { "dl-envelope", 21 }, { "jis-number-3-envelope", 22 },
        { "jis-number-4-envelope", 23 }, { "photo-5x7-13x18", 24 }, { "cd-dvd-80", 25 }, { "cd-dvd-120", 26 },
        { "panorama-4x8-10x20", 27 }, { "panorama-4x12-10x30", 28 }, { "photo-l-35x5", 29 }, { "iso-a2", 30 },
        { "iso-a1", 31 }, { "iso-a0", 32 }, { "FitToPaper", 33 }, { "Auto", 34 }, { "11x14", 35 }, { "arch-A", 36 },
        { "arch-B", 37 }, { "iso-c3", 38 }, { "iso-c4", 39 }, { "jis-b4", 40 }, { "arch-C", 41 }, { "arch-D", 42 },
        { "arch-E", 43 }, { "iso-b3", 44 }, { "iso-b2", 45 }, { "iso-b1", 46 }, { "iso-c2", 47 }, { "iso-c1", 48 },
        { "jis-b3", 49 }, { "jis-b2", 50 }, { "jis-b1", 51 },
    };
    return names;
}

const std::vector<std::string>& TRUXPrintContext::defaultPaperSizeNames()
{
    // Tried by forEachAcceptedPaper when the device capabilities hold no dictionary of paper
    // sizes.
    static const std::vector<std::string> names { "na-letter", "na-legal", "iso-a4", "photo-4x6-10x15", "photo-5x7-13x18",
        "photo-l-35x5" };
    return names;
}

const std::vector<std::string>& TRUXPrintContext::extendedPaperSizeNames()
{
    static const std::vector<std::string> names;
    return names;
}

// Expects a plain name: "na-letter" gives 0, but "na-letter-borderless" gives -1. Names that may
// carry the suffix go through paperSizeValueForName.
int32_t TRUXPrintContext::paperSizeWithName(std::string_view name)
{
    for (const auto& [known, value] : knownPaperSizeNames()) {
        if (known == name)
            return value;
    }
    return -1;
}

std::string TRUXPrintContext::paperNameWithSize(int32_t size)
{
    for (const auto& [known, value] : knownPaperSizeNames()) {
        if (value == size)
            return known;
    }
    return "unknown";
}

int32_t TRUXPrintContext::paperSizeValueForName(std::string_view name, bool* isFullBleed)
{
    // Splits a paper name into size and bleed: "photo-4x6-10x15-borderless" is cut to
    // "photo-4x6-10x15", so the answer is 3 with full bleed true. The flag is written even if the
    // size turns out unknown, and isFullBleed may be null when only the size matters.
    const std::size_t suffix = name.find(trux_print_context_settings_detail::kBorderlessSuffix);
    const bool fullBleed = suffix != std::string_view::npos;
    if (isFullBleed)
        *isFullBleed = fullBleed;
    return paperSizeWithName(fullBleed ? name.substr(0, suffix) : name);
}

int32_t TRUXPrintContext::qualityValueForName(const std::optional<std::string>& name)
{
    return trux_print_context_settings_detail::positionOf(knownQualityNames(), name);
}

int32_t TRUXPrintContext::mediaTypeValueForName(const std::optional<std::string>& name)
{
    return trux_print_context_settings_detail::positionOf(knownMediaNames(), name);
}

int32_t TRUXPrintContext::colorModeValueForName(const std::optional<std::string>& name)
{
    return trux_print_context_settings_detail::positionOf(knownColorModeNames(), name);
}

// Unlike the quality, media and colour lookups this has no failure value: a missing or unknown
// name means the automatic source.
int32_t TRUXPrintContext::mediaSourceValueForName(const std::optional<std::string>& name)
{
    using namespace trux_print_context_settings_detail;
    if (name == "main-tray")
        return kMainTray;
    if (name == "photo-tray")
        return kPhotoTray;
    return kAutomaticSource;
}

// A missing name, "off" and an unknown name all give 0, which duplexModeName reads back as "off".
int32_t TRUXPrintContext::duplexModeValueForName(const std::optional<std::string>& name)
{
    if (name == "short-edge-binding")
        return 1;
    if (name == "long-edge-binding")
        return 2;
    return 0;
}

// Builds the form that paperSizeValueForName takes apart, with the same suffix constant, so a
// known paper's name can be parsed back to the same size and bleed.
std::string TRUXPrintContext::paperSizeName() const
{
    std::string name = paperNameWithSize(truxContextGetPaper(m_printContext));
    if (isFullBleedEnabled())
        name += trux_print_context_settings_detail::kBorderlessSuffix;
    return name;
}

bool TRUXPrintContext::setPaper(const GBPaper* paper)
{
    if (!paper)
        return false;
    bool fullBleed = false;
    const int32_t size = paperSizeValueForName(paper->name(), &fullBleed);
    // A null paper or unknown name is refused before the kit is called, so the selected paper
    // stays as it was.
    if (size < 0)
        return false;
    return truxContextSetPaper(m_printContext, size, fullBleed ? 1 : 0) == 0;
}

// Without a selected mode this answers "normal", the name of the ModeSettings default, and not
// "unknown". The media and colour names behave alike, giving "plain-paper" and "color".
std::string TRUXPrintContext::qualityName() const
{
    return trux_print_context_settings_detail::nameAt(knownQualityNames(), trux_print_context_settings_detail::selectedMode(m_printContext).quality);
}

std::string TRUXPrintContext::mediaTypeName() const
{
    return trux_print_context_settings_detail::nameAt(knownMediaNames(), trux_print_context_settings_detail::selectedMode(m_printContext).media);
}

std::string TRUXPrintContext::colorModeName() const
{
    return trux_print_context_settings_detail::nameAt(knownColorModeNames(),
        trux_print_context_settings_detail::selectedMode(m_printContext).colorMode);
}

std::string TRUXPrintContext::mediaSourceName() const
{
    switch (truxContextGetMediaSource(m_printContext)) {
    case trux_print_context_settings_detail::kMainTray: return "main-tray";
    case trux_print_context_settings_detail::kPhotoTray: return "photo-tray";
    case trux_print_context_settings_detail::kAutomaticSource: return "automatic";
    default: return "unknown";
    }
}

std::string TRUXPrintContext::duplexModeName() const
{
    switch (truxContextGetDuplex(m_printContext)) {
    case 1: return "short-edge-binding";
    case 2: return "long-edge-binding";
    default: return "off";
    }
}

platform::Value TRUXPrintContext::currentSettings() const
{
    // "media", "quality" and "colorMode" are the same keys, with the same names as values, that
    // applyPrintSettingsFromPrintInfo reads from a print info.
    return platform::Value::dictionary({ { "media", mediaTypeName() }, { "quality", qualityName() }, { "colorMode", colorModeName() },
        { "paperSource", mediaSourceName() }, { "duplex-mode", duplexModeName() } });
}

std::optional<std::vector<std::string>> TRUXPrintContext::supportedPaperSizes() const
{
    const auto* sizes = m_deviceCapabilities["SupportedPaperSizes"].asDictionary();
    // No dictionary and an empty one mean different things to forEachAcceptedPaper: the first
    // makes it try the default names, the second leaves it no paper to offer.
    if (!sizes)
        return std::nullopt;
    std::vector<std::string> names;
    for (const auto& [name, entry] : *sizes)
        names.push_back(name);
    return names;
}

// An empty answer isn't final: constrainPrintModes then takes the media names from the print info.
std::vector<std::string> TRUXPrintContext::supportedPaperTypes() const
{
    return trux_print_context_settings_detail::stringsOf(m_deviceCapabilities["SupportedPaperTypes"]);
}

bool TRUXPrintContext::isMonochrome() const { return m_deviceCapabilities["Monochrome"].boolValue(); }

bool TRUXPrintContext::allowsTwoSidedPrintingForSelectedPaper() const
{
    const std::string name = paperNameWithSize(truxContextGetPaper(m_printContext));
    // Two-sided printing is allowed unless the capabilities say otherwise: a paper the table
    // doesn't know, or one without the entry, counts as allowed.
    if (name == "unknown")
        return true;
    const platform::Value& allowed = m_deviceCapabilities["SupportedPaperSizes"][name]["TwoSidedPrintingAllowed"];
    return allowed.isNull() ? true : allowed.boolValue();
}

bool TRUXPrintContext::isFullBleedEnabled() const { return m_printContext && truxContextGetFullBleed(m_printContext) != 0; }

bool TRUXPrintContext::isFullBleedAvailable()
{
    if (isFullBleedEnabled())
        return true;
    // Finds out by trying: the current paper is selected with full bleed, then selected again
    // without it. Restoring bleed 0 is right because the early return above has already handled
    // the case where it was on. The method therefore changes the context for a moment and can't be
    // const.
    const int32_t paper = truxContextGetPaper(m_printContext);
    const bool available = truxContextSetPaper(m_printContext, paper, 1) == 0;
    (void)truxContextSetPaper(m_printContext, paper, 0);
    return available;
}

bool TRUXPrintContext::isLongEdgeDuplexAutorotationEnabled() const
{
    return m_printContext && truxContextGetDuplexAutoRotate(m_printContext) != 0;
}

namespace trux_print_context_settings_detail {

// The names a model offers, each tried plain and borderless on the kit.
template<typename Add>
void forEachAcceptedPaper(TRUXContextRef context, const std::optional<std::vector<std::string>>& supported, Add add)
{
    // Paper and bleed are saved before the first trial and selected again after the last, so the
    // trials don't show outside. `add` runs while the accepted paper is still selected, and
    // buildAvailablePapers depends on that to read the paper's measurements. One name can yield
    // two entries, plain first and borderless second, or none.
    const int32_t savedPaper = truxContextGetPaper(context);
    const int32_t savedBleed = truxContextGetFullBleed(context);
    const std::vector<std::string> names = supported ? *supported : TRUXPrintContext::defaultPaperSizeNames();
    for (const auto& name : names) {
        // The size is looked up from the plain name, and the bleed goes to the kit as a separate
        // argument. A name missing from the table gives -1 and is skipped without a trial.
        const int32_t size = TRUXPrintContext::paperSizeWithName(name);
        if (size < 0)
            continue;
        if (truxContextSetPaper(context, size, 0) == 0)
            add(name);
        if (truxContextSetPaper(context, size, 1) == 0)
            add(GBPaper::borderlessPaperNameForName(name));
    }
    (void)truxContextSetPaper(context, savedPaper, savedBleed);
}

} // namespace trux_print_context_settings_detail

std::vector<std::string> TRUXPrintContext::availablePaperSizes()
{
    std::vector<std::string> names;
    trux_print_context_settings_detail::forEachAcceptedPaper(m_printContext, supportedPaperSizes(),
        [&](const std::string& name) { names.push_back(name); });
    return names;
}

std::vector<std::shared_ptr<GBPaper>> TRUXPrintContext::buildAvailablePapers()
{
    std::vector<std::shared_ptr<GBPaper>> papers;
    // The paper must be made inside the callback: after the loop the context is back on the saved
    // paper, and every entry would get that one's size. A name for which no paper can be made is
    // dropped, so this list may be shorter than availablePaperSizes.
    trux_print_context_settings_detail::forEachAcceptedPaper(m_printContext, supportedPaperSizes(), [&](const std::string& name) {
        if (auto paper = makePaperSelectedInContextWithName(name))
            papers.push_back(std::move(paper));
    });
    return papers;
}

std::shared_ptr<GBPaper> TRUXPrintContext::makePaperSelectedInContextWithName(const std::string& name) const
{
    const platform::Size size = paperSize();
    const platform::Rect rect = pageRect();
    return GBPaperDescriptionManager::defaultManager()->makePaperWithNamePageRect(name, { size.width * 72, size.height * 72 },
        platform::Rect { { rect.origin.x * 72, rect.origin.y * 72 }, { rect.size.width * 72, rect.size.height * 72 } });
}

bool TRUXPrintContext::applyPrintInfo(GBPrintInfo* printInfo)
{
    // Both results are taken before they are combined, so a refused paper doesn't keep the other
    // settings from being applied.
    const bool paper = applyPaperSizeFromPrintInfo(printInfo);
    const bool settings = applyPrintSettingsFromPrintInfo(printInfo);
    return paper && settings;
}

// Safe to call with no print info or no paper: the first is caught here and the second by
// setPaper, and both give false.
bool TRUXPrintContext::applyPaperSizeFromPrintInfo(const GBPrintInfo* printInfo)
{
    return printInfo && setPaper(printInfo->paper().get());
}

// The answer tells only whether the print mode was selected. Tray and duplex are applied even when
// the mode is refused, and their results don't reach the caller. A print info without attributes
// changes nothing at all.
bool TRUXPrintContext::applyPrintSettingsFromPrintInfo(GBPrintInfo* printInfo)
{
    if (!printInfo || !printInfo->attributes().count())
        return false;
    const platform::Value& attributes = printInfo->attributes();
    // An absent attribute and one that isn't a string both become nullopt, which the lookups below
    // turn into -1.
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (const std::string* value = attributes[key].asString())
            return *value;
        return std::nullopt;
    };
    const int32_t quality = qualityValueForName(text("quality"));
    const int32_t media = mediaTypeValueForName(text("media"));
    // An absent colour mode means colour, 2, but one that is present and unknown gives -1 and
    // stops the mode from being selected. Quality and media have no such default: without either
    // of them no mode is tried.
    const int32_t colorMode = attributes.contains("colorMode") ? colorModeValueForName(text("colorMode")) : 2;
    bool answer = false;
    if (quality >= 0 && media >= 0 && colorMode >= 0)
        answer = truxContextSelectPrintMode(m_printContext, quality, media, colorMode, 0) == 0;
    const std::string tray = printInfo->selectedPaperTray();
    // Without a tray name the current source is kept. This check is needed because
    // mediaSourceValueForName would turn an empty name into the automatic source.
    if (!tray.empty())
        (void)truxContextSetMediaSource(m_printContext, mediaSourceValueForName(tray));
    (void)truxContextSetDuplex(m_printContext, duplexModeValueForName(printInfo->duplexMode()));
    return answer;
}

// Takes the printable area in output pixels and selects a custom sheet large enough to hold it
// plus the margins. At 300 dpi a width of 2400 is 8 inches, and with margins of 0.25 on the left
// and right the sheet becomes 8.5 wide.
bool TRUXPrintContext::applyCustomPrintableArea(platform::Size printableArea)
{
    float margins[4] = { 0, 0, 0, 0 }; // left, right, top, bottom
    // If the margins can't be read, all four count as zero, whatever the call left in the array.
    if (truxContextGetPaperMargins(m_printContext, kCustomPaperSize, margins) != 0)
        std::fill(std::begin(margins), std::end(margins), 0.0f);
    const platform::Size dpi = outputDPI();
    // Checked before the divisions below, since a resolution of zero would give an infinite size.
    // Nothing has been changed in the kit at this point.
    if (dpi.width <= 0 || dpi.height <= 0)
        return false;
    const float width = float(printableArea.width / dpi.width) + margins[0] + margins[1];
    const float height = float(printableArea.height / dpi.height) + margins[2] + margins[3];
    // The size is set before the custom paper is selected, so the selection works with the new
    // dimensions. Both calls are made in any case, and both have to succeed for a true answer.
    const bool sized = truxContextSetCustomPaperSize(m_printContext, width, height) == 0;
    const bool selected = truxContextSetPaper(m_printContext, kCustomPaperSize, 0) == 0;
    return sized && selected;
}

// Lists the trays and print modes the kit accepts for the print info's paper. That paper has to be
// selected first, because both helpers ask the kit under whatever paper is current. The earlier
// paper and bleed are selected again at the end. Null means no print info or a paper the kit
// refused.
std::shared_ptr<TRUXPrintSettingsConstrains> TRUXPrintContext::printSettingsConstrainsForPrintInfo(GBPrintInfo* printInfo)
{
    if (!printInfo)
        return nullptr;
    const int32_t savedPaper = truxContextGetPaper(m_printContext);
    const int32_t savedBleed = truxContextGetFullBleed(m_printContext);
    if (!applyPaperSizeFromPrintInfo(printInfo))
        return nullptr;
    auto constrains = std::make_shared<TRUXPrintSettingsConstrains>();
    constrainPaperTrays(*constrains, *printInfo);
    constrainPrintModes(*constrains, *printInfo);
    (void)truxContextSetPaper(m_printContext, savedPaper, savedBleed);
    return constrains;
}

// Differs from printSettingsConstrainsForPrintInfo in leaving the paper alone: modes are judged
// against the paper now selected in the context, not the print info's, and no trays are added.
std::shared_ptr<TRUXPrintSettingsConstrains> TRUXPrintContext::printModesConstrainsForPrintInfo(GBPrintInfo* printInfo)
{
    if (!printInfo)
        return nullptr;
    auto constrains = std::make_shared<TRUXPrintSettingsConstrains>();
    constrainPrintModes(*constrains, *printInfo);
    return constrains;
}

void TRUXPrintContext::constrainPaperTrays(TRUXPrintSettingsConstrains& constrains, GBPrintInfo& printInfo)
{
    using namespace trux_print_context_settings_detail;
    const auto trays = stringsOf(printInfo.applicableValuesForPrintSetting("selectedTray"));
    if (trays.empty())
        return;
    // The suffix is stripped in the lookup, so plain and borderless 5x7 both give 24. Without a
    // paper the value is -1, and the 5x7 rule below can't apply.
    const int32_t paper = printInfo.paper() ? paperSizeValueForName(printInfo.paper()->name(), nullptr) : -1;
    const int32_t savedSource = truxContextGetMediaSource(m_printContext);
    const std::string printerName = printInfo.printer() ? printInfo.printer()->name().value_or("") : "";
    for (const auto& tray : trays) {
        const int32_t source = mediaSourceValueForName(tray);
        // Setting the source is the test itself: a tray the kit refuses is left out. The source in
        // use before is set again after the loop.
        if (truxContextSetMediaSource(m_printContext, source) != 0)
            continue;
        // Acceptance by the kit isn't enough for 5x7 paper in the photo tray. The tray is offered
        // only if the capabilities declare "5x7PhotoTray" or the printer's name contains the given
        // text, in either case.
        if (paper == kPhoto5x7 && source == kPhotoTray && !m_deviceCapabilities["5x7PhotoTray"].boolValue()
            && !containsIgnoringCase(printerName, "rowlite"))
            continue;
        constrains.appendPaperTray(tray);
    }
    (void)truxContextSetMediaSource(m_printContext, savedSource);
}

// Tries each combination of media, quality and colour on the kit and records those it takes
// exactly. Two media, three qualities and two colour modes make twelve trials. The mode read at
// the start is selected again at the end.
void TRUXPrintContext::constrainPrintModes(TRUXPrintSettingsConstrains& constrains, GBPrintInfo& printInfo)
{
    using namespace trux_print_context_settings_detail;
    std::vector<std::string> media = supportedPaperTypes();
    // The model's own media list comes first, and the print info's values are used only when that
    // list is empty.
    if (media.empty())
        media = stringsOf(printInfo.applicableValuesForPrintSetting("media"));
    const auto qualities = stringsOf(printInfo.applicableValuesForPrintSetting("quality"));
    const auto colorModes = stringsOf(printInfo.applicableValuesForPrintSetting("colorMode"));
    // Read before the first trial, because each successful trial replaces the selected mode.
    const ModeSettings kept = selectedMode(m_printContext);
    for (const auto& mediaName : media) {
        const int32_t mediaValue = mediaTypeValueForName(mediaName);
        for (const auto& qualityName : qualities) {
            const int32_t qualityValue = qualityValueForName(qualityName);
            for (const auto& colorName : colorModes) {
                const int32_t colorValue = colorModeValueForName(colorName);
                // A name outside the tables has no number to send, so the combination is skipped
                // before the kit is asked.
                if (mediaValue < 0 || qualityValue < 0 || colorValue < 0)
                    continue;
                if (truxContextSelectPrintMode(m_printContext, qualityValue, mediaValue, colorValue, 0) != 0)
                    continue;
                // Success alone doesn't prove that the requested mode was taken, so the mode is
                // read back and all three numbers compared. Without this, one real mode could be
                // listed under several names.
                const ModeSettings chosen = selectedMode(m_printContext);
                if (chosen.quality != qualityValue || chosen.media != mediaValue || chosen.colorMode != colorValue)
                    continue; // the kit substituted a nearby mode
                // Two-sided printing needs an installed duplex unit, plain paper (media 0), a
                // paper size that allows it and a kit that reports it possible. The last is asked
                // of the context as it stands, so this has to come after the mode's selection.
                const bool duplex = m_duplexInstalled && mediaValue == 0 && allowsTwoSidedPrintingForSelectedPaper()
                    && truxContextIsDuplexCapable(m_printContext) != 0;
                constrains.appendPrintMode(qualityName, mediaName, colorName, duplex);
            }
        }
    }
    (void)truxContextSelectPrintMode(m_printContext, kept.quality, kept.media, kept.colorMode, kept.font);
}
