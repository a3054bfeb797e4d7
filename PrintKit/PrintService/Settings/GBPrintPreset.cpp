/*
 * Picks the papers, paper options and default paper that go with a named set of print settings, by
 * printing category. Factories build a preset of the category's class, and the base methods reach
 * that category through virtual calls, so a subclass changes a result by overriding a paper list
 * or a default name. For the default paper a loaded device size is considered first, then a known
 * loaded width, matched to the nearest supported paper, and last the tray type. Name and settings
 * are written only on construction, by decode, and by copyInto, which fills a new object before it
 * is handed out.
 */
#include "PrintKit/PrintService/Settings/GBPrintPreset.h"

#include <cmath>
#include <functional>
#include <limits>

#include "PrintKit/PrintService/Settings/GBLocaleRegion.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(GBPrintPreset);
PLATFORM_DEFINE_CODABLE(GBPrintPreset);
PLATFORM_DEFINE_CLASS(GBPhotoPrintPreset);
PLATFORM_DEFINE_CODABLE(GBPhotoPrintPreset);
PLATFORM_DEFINE_CLASS(GBMultiplePhotosPrintPreset);
PLATFORM_DEFINE_CODABLE(GBMultiplePhotosPrintPreset);
PLATFORM_DEFINE_CLASS(GBEverydayPrintPreset);
PLATFORM_DEFINE_CODABLE(GBEverydayPrintPreset);

namespace gb_print_preset_detail {

std::shared_ptr<GBContentComposition> composition(const char* name)
{
    return GBContentComposition::compositionWithName(std::string(name));
}

std::shared_ptr<GBPaperOption> single(const char* name)
{
    return GBPaperOption::singlePaperOptionForPaperName(std::string(name));
}

// The order counts here and in the two lists below, because the nearest-width search keeps the
// earlier paper on a tie: "na-legal" stands before "na-letter", both are 612 points wide, and so
// legal wins for 612.
const std::vector<const char*>& trayPapers()
{
    static const std::vector<const char*> names { "na-legal", "na-letter", "11x14", "arch-A", "arch-B", "iso-a3", "iso-a4",
        "iso-b4", "iso-c3", "iso-c4", "superb", "jis-b4" };
    return names;
}

const std::vector<const char*>& largePapers()
{
    static const std::vector<const char*> names { "iso-a0", "iso-a1", "iso-a2", "arch-C", "arch-D", "arch-E", "iso-b3",
        "iso-b2", "iso-b1", "iso-c2", "iso-c1", "jis-b3", "jis-b2", "jis-b1" };
    return names;
}

// Mixes sheet and large sizes, since with this tray type either may be loaded. No arch or JIS
// paper is on it, so a width search for tray type 4 cannot return one.
const std::vector<const char*>& unknownTrayPapers()
{
    static const std::vector<const char*> names { "na-legal", "na-letter", "iso-a0", "iso-a1", "iso-a2", "iso-a3", "iso-a4",
        "iso-b4", "iso-b3", "iso-b2", "iso-b1" };
    return names;
}

// Makes new strings on each call, so a caller may change its result without touching the shared
// tables. The iterators do not convert to std::string, so the braces pick the range constructor
// and not a two-element list.
std::vector<std::string> asStrings(const std::vector<const char*>& names)
{
    return { names.begin(), names.end() };
}

// Differs from the unknown-width marker by at least one float step at 1.
bool isWidthKnown(float width)
{
    // A NaN width fails this comparison too and therefore counts as unknown, which keeps it out of
    // the nearest-width search.
    return std::fabs(width - GBSettingsValue::kUnlimitedLength) >= 1.1920929e-7f;
}

} // namespace gb_print_preset_detail

// Settings that are not a dictionary, null included, are dropped and the member keeps its empty
// dictionary, so settings() on a constructed preset is a dictionary whatever was passed in.
GBPrintPreset::GBPrintPreset(std::string name, platform::Value settings) : m_name(std::move(name))
{
    if (settings.isDictionary())
        m_settings = std::move(settings);
}

// The pointer is to the base, but the object is of the photo class, so virtual calls through it
// give the photo answers. The two factories below work the same way for their classes.
std::shared_ptr<GBPrintPreset> GBPrintPreset::photoCategoryPresetNamed(std::string name, platform::Value settings)
{
    return presetNamed<GBPhotoPrintPreset>(std::move(name), std::move(settings));
}

std::shared_ptr<GBPrintPreset> GBPrintPreset::multiplePhotosCategoryPresetNamed(std::string name, platform::Value settings)
{
    return presetNamed<GBMultiplePhotosPrintPreset>(std::move(name), std::move(settings));
}

std::shared_ptr<GBPrintPreset> GBPrintPreset::everydayCategoryPresetNamed(std::string name, platform::Value settings)
{
    return presetNamed<GBEverydayPrintPreset>(std::move(name), std::move(settings));
}

// The map is filled once, inside the initialiser of a local static, which C++ runs under a lock
// even when several threads call first. Later calls return the same map and the same preset
// objects.
const GBPrintPreset::PresetMap& GBPrintPreset::defaultPresets()
{
    static const PresetMap presets = [] {
        std::vector<std::shared_ptr<GBPrintPreset>> list {
            photoCategoryPresetNamed("Photo-Normal",
                platform::Value::dictionary(
                    { { "media", "photo-paper" }, { "quality", "normal" }, { "paperSource", "photo-tray" } })),
            everydayCategoryPresetNamed("Plain-Normal",
                platform::Value::dictionary({ { "media", "plain-paper" }, { "quality", "normal" } })),
            multiplePhotosCategoryPresetNamed("MultiplePhotos-Normal",
                platform::Value::dictionary(
                    { { "media", "photo-paper" }, { "quality", "normal" }, { "paperSource", "photo-tray" } })),
        };
        PresetMap map;
        // The key comes from the preset's own virtual categoryName(), not from its name:
        // "Plain-Normal" is filed under "everyday". A second preset of the same category would
        // replace the earlier one.
        for (auto& preset : list)
            map[preset->categoryName()] = preset;
        return map;
    }();
    return presets;
}

// The match is exact and case-sensitive: "Photo" finds a preset, while "photo" gives null. So does
// "general", as the base category has no default preset.
std::shared_ptr<GBPrintPreset> GBPrintPreset::defaultPresetForCategory(const std::string& category)
{
    const auto& presets = defaultPresets();
    auto found = presets.find(category);
    return found == presets.end() ? nullptr : found->second;
}

// categoryName() is a virtual member, so a temporary instance of each class is made just to ask
// for its key. This keeps the keys in step with the overrides.
const std::map<std::string, const platform::ClassObject*, std::less<>>& GBPrintPreset::presetClassesCatalog()
{
    static const std::map<std::string, const platform::ClassObject*, std::less<>> catalog {
        { GBPhotoPrintPreset().categoryName(), &GBPhotoPrintPreset::staticClass() },
        { GBMultiplePhotosPrintPreset().categoryName(), &GBMultiplePhotosPrintPreset::staticClass() },
        { GBEverydayPrintPreset().categoryName(), &GBEverydayPrintPreset::staticClass() },
    };
    return catalog;
}

// The stored name doubles as the lookup key for the translated text, so renaming a preset also
// changes which translation is looked up. name() still returns the untranslated form.
std::string GBPrintPreset::humanReadableName() const
{
    return platform::localized(m_name);
}

// Lists the 12 tray papers, the 14 large papers, then "FitToPaper" and "Auto", 28 in all, as plain
// options with no explicit compositions. The everyday class inherits this list; the photo class
// replaces it.
GBPrintPreset::PaperOptions GBPrintPreset::supportedPaperOptions() const
{
    static const char* const names[] { "na-legal", "na-letter", "11x14", "arch-A", "arch-B", "iso-a3", "iso-a4", "iso-b4",
        "iso-c3", "iso-c4", "superb", "jis-b4", "iso-a0", "iso-a1", "iso-a2", "arch-C", "arch-D", "arch-E", "iso-b3", "iso-b2",
        "iso-b1", "iso-c2", "iso-c1", "jis-b3", "jis-b2", "jis-b1", "FitToPaper", "Auto" };
    PaperOptions options;
    for (const char* name : names)
        options.push_back(gb_print_preset_detail::single(name));
    return options;
}

std::vector<std::string> GBPrintPreset::supportedPaperSizesWithTrayType(unsigned trayType, bool devicePaperSizeLoaded) const
{
    using namespace gb_print_preset_detail;
    // A size reported by the device overrides the tray type, so this test has to come before the
    // switch.
    if (devicePaperSizeLoaded)
        return { "FitToPaper" };
    switch (trayType) {
    case 1:
        return asStrings(trayPapers());
    case 2:
    case 3:
        return asStrings(largePapers());
    case 4:
        return asStrings(unknownTrayPapers());
    // Type 0 and any number above 4 end up here and get the class's own list through the virtual
    // call, for example the nine photo papers for a photo preset.
    default:
        return supportedPaperSizes();
    }
}

std::shared_ptr<GBPaper> GBPrintPreset::defaultPaperForPresetWithTrayType(unsigned trayType, bool devicePaperSizeLoaded,
    float loadedPaperWidth) const
{
    // A known width decides before the tray type does: a roll (type 3) of width 1684 gives
    // "iso-a1", whereas the same roll with unknown width falls through to the names below.
    if (!devicePaperSizeLoaded && gb_print_preset_detail::isWidthKnown(loadedPaperWidth))
        return appropriateSupportedPaperForWidth(loadedPaperWidth, trayType);
    // Types 1 and 4 follow the locale's measuring system and type 2 is fixed. The rest, rolls of
    // unknown width included, use the virtual defaultPaperSizeName(), so the answer there differs
    // by category.
    std::string name;
    if (devicePaperSizeLoaded)
        name = "FitToPaper";
    else if (trayType == 1 || trayType == 4)
        name = GBLocaleRegion::currentLocaleUsesMetricSystem() ? "iso-a4" : "na-letter";
    else if (trayType == 2)
        name = "iso-a2";
    else
        name = defaultPaperSizeName();
    return GBPaperDescriptionManager::defaultManager()->genericPaperNamed(name);
}

std::shared_ptr<GBPaper> GBPrintPreset::appropriateSupportedPaperForWidth(double width, unsigned trayType) const
{
    auto names = supportedPaperSizesWithTrayType(trayType, false);
    // The unlimited length passed here reads as an unknown width, so the call back into the
    // default-paper method cannot return to this search and recurse without end.
    if (names.empty())
        return defaultPaperForPresetWithTrayType(trayType, false, GBSettingsValue::kUnlimitedLength);
    auto manager = GBPaperDescriptionManager::defaultManager();
    // A name without a generic paper counts as width 0, which avoids dereferencing null. The
    // result can still be null if the first name has no paper and no later one is nearer.
    auto widthOf = [](const std::shared_ptr<GBPaper>& paper) { return paper ? paper->size().width : 0.0; };
    auto best = manager->genericPaperNamed(names.front());
    for (std::size_t index = 1; index < names.size(); ++index) {
        auto paper = manager->genericPaperNamed(names[index]);
        // The strict comparison is what keeps the earlier paper on a tie. For width 600 in tray
        // type 1, letter at 612 is 12 away and A4 at about 595 is 5 away, so A4 replaces the
        // earlier choice.
        if (std::fabs(widthOf(paper) - width) < std::fabs(widthOf(best) - width))
            best = paper;
    }
    return best;
}

// Expects a new object that nobody else holds yet, because it overwrites the name and settings in
// place. The caller picks the class; this fills the private fields that subclasses cannot reach.
std::shared_ptr<GBPrintPreset> GBPrintPreset::copyInto(std::shared_ptr<GBPrintPreset> preset) const
{
    preset->m_name = m_name;
    preset->m_settings = m_settings;
    return preset;
}

// Each subclass has to override this with its own type; an inherited copy() would produce an
// object of the parent class, with the parent's papers and category.
std::shared_ptr<GBPrintPreset> GBPrintPreset::copy() const
{
    return copyInto(std::make_shared<GBPrintPreset>());
}

bool GBPrintPreset::isEqualToPreset(const GBPrintPreset& other) const
{
    return m_name == other.m_name && GBSettingsValue::isEqual(m_settings, other.m_settings);
}

// The class test must come first, since the cast after it is unchecked. It measures the other
// object against this object's class.
bool GBPrintPreset::isEqualToObject(const platform::Object& other) const
{
    return other.isKindOfClass(objectClass()) && isEqualToPreset(static_cast<const GBPrintPreset&>(other));
}

// Uses the same two fields as isEqualToPreset, so that equal presets hash alike. A field added to
// one must be added to the other.
std::size_t GBPrintPreset::hashValue() const
{
    return std::hash<std::string>()(m_name) ^ GBSettingsValue::hash(m_settings);
}

void GBPrintPreset::encode(platform::Coder& coder) const
{
    // A coder without keys takes the name, then the settings, in sequence.
    bool keyed = coder.allowsKeyedCoding();
    coder.encodeString(m_name, keyed ? "preset-name" : "");
    coder.encodeValue(m_settings, keyed ? "preset-settings" : "");
}

// Reads in the order encode writes, which matters when the coder has no keys. A missing name
// becomes empty and settings of another type become an empty dictionary, so decoding never fails
// here.
bool GBPrintPreset::decode(platform::Decoder& decoder)
{
    bool keyed = decoder.allowsKeyedCoding();
    m_name = decoder.decodeString(keyed ? "preset-name" : "").value_or("");
    platform::Value settings = decoder.decodeValue(keyed ? "preset-settings" : "");
    m_settings = settings.isDictionary() ? settings : platform::Value(platform::Value::Dictionary {});
    return true;
}

std::string GBPrintPreset::description() const
{
    return std::string(objectClass().name()) + " { name: " + m_name + ", settings: " + m_settings.description() + " }";
}

// Both names also appear in supportedPaperSizes() below. The multiple-photos class inherits this
// choice.
std::string GBPhotoPrintPreset::defaultPaperSizeName() const
{
    return GBLocaleRegion::currentCountryCode() == "JP" ? "photo-l-35x5-borderless" : "photo-4x6-10x15-borderless";
}

std::vector<std::string> GBPhotoPrintPreset::supportedPaperSizes() const
{
    return { "photo-l-35x5-borderless", "photo-l-35x5", "photo-4x6-10x15-borderless", "photo-4x6-10x15",
        "photo-5x7-13x18-borderless", "photo-5x7-13x18", "na-legal", "na-letter", "iso-a4" };
}

std::shared_ptr<GBContentComposition> GBPhotoPrintPreset::customContentComposition() const
{
    return GBContentComposition::compositionWithName(std::string("custom-composition"));
}

GBPrintPreset::PaperOptions GBPhotoPrintPreset::supportedPaperOptions() const
{
    using gb_print_preset_detail::composition;
    using gb_print_preset_detail::single;
    // Builds a separate list for each paper. The virtual call decides its length: five
    // compositions for a photo preset, four for multiple photos, where the override returns null.
    auto fixedSizes = [this] {
        GBPaperOption::Compositions list { composition("3.5x5-composition"), composition("4x6-composition"),
            composition("5x7-composition"), composition("full-page-composition") };
        if (auto custom = customContentComposition())
            list.push_back(std::move(custom));
        return list;
    };
    auto fullPage = composition("full-page-composition");
    PaperOptions options;
    options.push_back(GBPaperOption::borderlessPaperOptionForPaperName(std::string("photo-l-35x5")));
    options.push_back(GBPaperOption::borderlessPaperOptionForPaperName(std::string("photo-4x6-10x15"),
        { fullPage, composition("two-2.5x3.25-composition"), composition("two-64x84-composition") }, fullPage));
    options.push_back(GBPaperOption::borderlessPaperOptionForPaperName(std::string("photo-5x7-13x18")));
    options.push_back(GBPaperOption::singlePaperOptionForPaperName(std::string("na-legal"), fixedSizes(), fullPage));
    options.push_back(GBPaperOption::singlePaperOptionForPaperName(std::string("na-letter"), fixedSizes(), fullPage));
    for (const char* name : { "11x14", "arch-A", "arch-B", "iso-a3" })
        options.push_back(single(name));
    options.push_back(GBPaperOption::singlePaperOptionForPaperName(std::string("iso-a4"), fixedSizes(), fullPage));
    // "iso-a4" was added before this loop because it carries the fixed compositions. "Auto" closes
    // the loop, and "FitToPaper" follows as the last of 31 options.
    for (const char* name : { "iso-b4", "iso-c3", "iso-c4", "superb", "jis-b4", "iso-a0", "iso-a1", "iso-a2", "arch-C",
             "arch-D", "arch-E", "iso-b3", "iso-b2", "iso-b1", "iso-c2", "iso-c1", "jis-b3", "jis-b2", "jis-b1", "Auto" })
        options.push_back(single(name));
    auto fitToPage = composition("fit-to-page-composition");
    options.push_back(GBPaperOption::singlePaperOptionForPaperName(std::string("FitToPaper"), { fitToPage }, fitToPage));
    return options;
}

std::shared_ptr<GBPrintPreset> GBPhotoPrintPreset::copy() const
{
    return copyInto(std::make_shared<GBPhotoPrintPreset>());
}

// Needed although the parent already has a copy(): the inherited one would return a photo preset,
// and the custom composition would reappear in its options.
std::shared_ptr<GBPrintPreset> GBMultiplePhotosPrintPreset::copy() const
{
    return copyInto(std::make_shared<GBMultiplePhotosPrintPreset>());
}

std::string GBEverydayPrintPreset::defaultPaperSizeName() const
{
    return GBLocaleRegion::currentLocaleUsesMetricSystem() ? "iso-a4" : "na-letter";
}

// Differs from the base only for a loaded device size, where "Auto" is offered as well. The
// qualified call avoids calling this override again.
std::vector<std::string> GBEverydayPrintPreset::supportedPaperSizesWithTrayType(unsigned trayType, bool devicePaperSizeLoaded) const
{
    if (devicePaperSizeLoaded)
        return { "FitToPaper", "Auto" };
    return GBPrintPreset::supportedPaperSizesWithTrayType(trayType, false);
}

// Chooses "Auto" where the base would choose "FitToPaper"; both are in the list this class offers
// for a loaded size. Other cases go to the base, whose virtual calls still come back to this class
// for names and lists.
std::shared_ptr<GBPaper> GBEverydayPrintPreset::defaultPaperForPresetWithTrayType(unsigned trayType,
    bool devicePaperSizeLoaded, float loadedPaperWidth) const
{
    if (devicePaperSizeLoaded)
        return GBPaperDescriptionManager::defaultManager()->genericPaperNamed("Auto");
    return GBPrintPreset::defaultPaperForPresetWithTrayType(trayType, false, loadedPaperWidth);
}

std::shared_ptr<GBPrintPreset> GBEverydayPrintPreset::copy() const
{
    return copyInto(std::make_shared<GBEverydayPrintPreset>());
}
