/*
 * Builds papers from a table of sizes in inches and resolves the names of media lists, tray lists
 * and display texts. The first call of genericPapers() runs the rows through
 * papersForDescription(), which scales them to points, clips the printable area, attaches the
 * lists and adds a borderless variant where allowed; the resulting map is then kept. The make
 * functions take their geometry from the caller, and those that look up attributes by name read
 * them from that map. Rows set with setPaperDescriptions() after the map is built do not reach it.
 */
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"

#include "platform/foundation/Bundle.h"

namespace gb_paper_description_detail {

// Lengths are in inches, and left and top are the origin of the printable area. The bottom and
// right margins are not given; they are what the area leaves over. For "na-letter" the bottom is
// 11 − 0.125 − 10.375 = 0.5.
GBPaperSizeDescription row(std::string name, float width, float height, float left, float top, float pageWidth,
    float pageHeight, bool borderless, std::string media, std::string trays)
{
    return { std::move(name), width, height, left, top, pageWidth, pageHeight, borderless, std::move(media), std::move(trays) };
}

platform::Value list(std::initializer_list<const char*> names)
{
    platform::Value::Array array;
    for (const char* name : names)
        array.emplace_back(name);
    return platform::Value(std::move(array));
}

double points(float inches)
{
    // The product is taken in 32-bit float and widened afterwards, so the lengths carry float
    // precision like the margin arithmetic in GBPaper. 8.5 gives exactly 612; a size such as 8.27
    // is slightly off its decimal value.
    return static_cast<double>(inches * 72.0f);
}

} // namespace gb_paper_description_detail

std::shared_ptr<GBPaperDescriptionManager> GBPaperDescriptionManager::defaultManager()
{
    // One object shared by its callers, so setPaperDescriptions() on it is seen by the others too.
    // The language makes the first construction safe between threads.
    static const auto manager = std::make_shared<GBPaperDescriptionManager>();
    return manager;
}

const std::vector<GBPaperSizeDescription>& GBPaperDescriptionManager::paperSizeTable()
{
    using gb_paper_description_detail::row;
    // These are names that namedList() looks up, not the lists themselves. A misspelt one raises
    // no error; the paper just goes without that attribute.
    static const char* const all = "supportedAllPaperTypes";
    static const char* const photo = "supportedPhotoMedia";
    static const char* const mainTray = "supportedMainTray";
    static const char* const allTrays = "supportedAllTrays";
    // The name becomes the key in the generic map, so it has to be unique: a second row of the
    // same name would replace the first one's paper. Six rows allow a borderless variant, which
    // makes 35 + 6 = 41 papers. "FitToPaper" and "Auto" carry the letter geometry as a nominal
    // size, since isFlexible() papers take their real one from elsewhere.
    static const std::vector<GBPaperSizeDescription> table {
        row("na-letter", 8.5f, 11, 0.25f, 0.125f, 8, 10.375f, false, all, mainTray),
        row("iso-a4", 8.27f, 11.69f, 0.135f, 0.125f, 8, 11.065f, false, all, mainTray),
        row("iso-a3", 11.69f, 16.54f, 0.2f, 0.125f, 11.29f, 15.905f, false, all, mainTray),
        row("superb", 13, 19, 0.2f, 0.125f, 12.6f, 18.375f, false, all, mainTray),
        row("b", 11, 17, 0.2f, 0.125f, 10.6f, 16.375f, false, all, mainTray),
        row("na-legal", 8.5f, 14, 0.25f, 0.125f, 8, 13.375f, false, all, mainTray),
        row("photo-4x6-10x15", 4, 6, 0.125f, 0.125f, 3.75f, 5.75f, true, photo, allTrays),
        row("na-4x6-index", 4, 6, 0.125f, 0.125f, 3.75f, 5.375f, true, photo, allTrays),
        row("iso-a6-w-tab", 4.13f, 5.83f, 0.125f, 0.125f, 3.88f, 5.58f, true, all, allTrays),
        row("photo-5x7-13x18", 5, 7, 0.125f, 0.125f, 4.75f, 6.375f, true, photo, allTrays),
        row("photo-l-35x5", 3.5f, 5, 0.125f, 0.125f, 3.25f, 4.75f, true, photo, allTrays),
        row("panorama-4x12-10x30", 4, 12, 0.125f, 0.125f, 3.75f, 11.375f, true, photo, allTrays),
        row("iso-a2", 16.54f, 23.38f, 0.196f, 0.67f, 16.33f, 23.19f, false, all, allTrays),
        row("iso-a1", 23.38f, 33.08f, 0.196f, 0.67f, 23.19f, 32.91f, false, all, allTrays),
        row("iso-a0", 33.08f, 46.76f, 0.196f, 0.67f, 32.91f, 46.61f, false, all, allTrays),
        row("FitToPaper", 8.5f, 11, 0.25f, 0.125f, 8, 10.375f, false, all, allTrays),
        row("Auto", 8.5f, 11, 0.25f, 0.125f, 8, 10.375f, false, all, allTrays),
        row("11x14", 11, 14, 0.125f, 0.125f, 10.75f, 13.75f, false, all, allTrays),
        row("arch-A", 9, 12, 0.125f, 0.125f, 8.75f, 11.75f, false, all, allTrays),
        row("arch-B", 12, 18, 0.125f, 0.125f, 11.75f, 17.75f, false, all, allTrays),
        row("iso-b4", 9.8425f, 13.8976f, 0.125f, 0.125f, 9.5925f, 13.6476f, false, all, allTrays),
        row("iso-c3", 12.7559f, 18.0315f, 0.125f, 0.125f, 12.5059f, 17.7815f, false, all, allTrays),
        row("iso-c4", 9.0157f, 12.7559f, 0.125f, 0.125f, 8.7657f, 12.5059f, false, all, allTrays),
        row("jis-b4", 10.1181f, 14.33f, 0.125f, 0.125f, 9.8681f, 14.08f, false, all, allTrays),
        row("arch-C", 18, 24, 0.125f, 0.125f, 17.75f, 23.75f, false, all, allTrays),
        row("arch-D", 24, 36, 0.125f, 0.125f, 23.75f, 35.75f, false, all, allTrays),
        row("arch-E", 36, 48, 0.125f, 0.125f, 35.75f, 47.75f, false, all, allTrays),
        row("iso-b3", 13.8976f, 19.685f, 0.125f, 0.125f, 13.6476f, 19.435f, false, all, allTrays),
        row("iso-b2", 19.685f, 27.8346f, 0.125f, 0.125f, 19.435f, 27.5846f, false, all, allTrays),
        row("iso-b1", 27.8346f, 39.37f, 0.125f, 0.125f, 27.5846f, 39.12f, false, all, allTrays),
        row("iso-c2", 18.0315f, 25.5118f, 0.125f, 0.125f, 17.7815f, 25.2618f, false, all, allTrays),
        row("iso-c1", 25.5118f, 36.1024f, 0.125f, 0.125f, 25.2618f, 35.8524f, false, all, allTrays),
        row("jis-b3", 14.3307f, 20.2756f, 0.125f, 0.125f, 14.0807f, 20.0256f, false, all, allTrays),
        row("jis-b2", 20.2756f, 28.6614f, 0.125f, 0.125f, 20.0256f, 28.4114f, false, all, allTrays),
        row("jis-b1", 28.6614f, 40.5519f, 0.125f, 0.125f, 28.4114f, 40.3019f, false, all, allTrays),
    };
    return table;
}

const platform::Value& GBPaperDescriptionManager::supportedAllPaperTypes()
{
    // The helper needs its namespace here because the variable being declared is also called list
    // and hides it.
    static const platform::Value list = gb_paper_description_detail::list({ "photo-paper", "plain-paper" });
    return list;
}

const platform::Value& GBPaperDescriptionManager::supportedPhotoMedia()
{
    static const platform::Value list = gb_paper_description_detail::list({ "photo-paper" });
    return list;
}

const platform::Value& GBPaperDescriptionManager::supportedPlainMedia()
{
    static const platform::Value list = gb_paper_description_detail::list({ "plain-paper" });
    return list;
}

const platform::Value& GBPaperDescriptionManager::supportedAllTrays()
{
    static const platform::Value list = gb_paper_description_detail::list({ "photo-tray", "main-tray" });
    return list;
}

const platform::Value& GBPaperDescriptionManager::supportedMainTray()
{
    static const platform::Value list = gb_paper_description_detail::list({ "main-tray" });
    return list;
}

const platform::Value& GBPaperDescriptionManager::supportedPhotoTray()
{
    static const platform::Value list = gb_paper_description_detail::list({ "photo-tray" });
    return list;
}

namespace gb_paper_description_detail {

// Maps a list name from a table row to the list, or to null when the name is unknown. The pointer
// refers to a function-local static, so it stays valid after the call and must not be freed.
const platform::Value* namedList(std::string_view name)
{
    using Manager = GBPaperDescriptionManager;
    // Holds functions rather than values, so a list is built when it is first asked for. The
    // std::less<> comparison lets find() take a string_view without making a std::string.
    static const std::map<std::string, const platform::Value& (*)(), std::less<>> lists {
        { "supportedAllPaperTypes", &Manager::supportedAllPaperTypes },
        { "supportedPhotoMedia", &Manager::supportedPhotoMedia },
        { "supportedPlainMedia", &Manager::supportedPlainMedia },
        { "supportedAllTrays", &Manager::supportedAllTrays },
        { "supportedMainTray", &Manager::supportedMainTray },
        { "supportedPhotoTray", &Manager::supportedPhotoTray },
    };
    auto found = lists.find(name);
    return found == lists.end() ? nullptr : &found->second();
}

} // namespace gb_paper_description_detail

platform::Value GBPaperDescriptionManager::paperAttributesForDescription(const GBPaperSizeDescription& description)
{
    // Starts as null and becomes a dictionary with the first set(), so a row with two unknown
    // names yields null. The GBPaper constructor turns that into an empty dictionary.
    platform::Value attributes;
    if (const auto* media = gb_paper_description_detail::namedList(description.supporedPaperTypesMethod))
        attributes.set("supportedPaperTypes", *media);
    if (const auto* trays = gb_paper_description_detail::namedList(description.supporedPaperSourcesMethod))
        attributes.set("supportedPaperSources", *trays);
    return attributes;
}

const std::map<std::string, std::string, std::less<>>& GBPaperDescriptionManager::localizedPaperNameDictionary()
{
    // A borderless name shares the key of its plain form, so the two display alike. Some names
    // here have no row in the size table, such as "panorama-4x8-10x20" and the metric-only and
    // US-only ones; they get a display name but no generic paper.
    static const std::map<std::string, std::string, std::less<>> names {
        { "na-letter", "cLetter-8Dot5X11In" },
        { "iso-a4", "cISO-A4" },
        { "iso-a3", "cISO-A3" },
        { "superb", "cSuperb-13X19In" },
        { "b", "cB11x17in" },
        { "na-legal", "cLegal" },
        { "photo-4x6-10x15", "c4X6In10X15Cm" },
        { "photo-4x6-10x15-borderless", "c4X6In10X15Cm" },
        { "photo-4x6-10x15-metric-only", "cPhoto-4x6-10x15-metric-only" },
        { "photo-4x6-10x15-borderless-metric-only", "cPhoto-4x6-10x15-metric-only" },
        { "photo-4x6-10x15-US-only", "cPhoto-4x6-10x15-US-only" },
        { "photo-4x6-10x15-borderless-US-only", "cPhoto-4x6-10x15-US-only" },
        { "na-4x6-index", "cIndexCard4X6In" },
        { "na-4x6-index-borderless", "cIndexCard4X6In" },
        { "iso-a6-w-tab", "cISO-a6-w-tab" },
        { "iso-a6-w-tab-borderless", "cISO-a6-w-tab" },
        { "photo-5x7-13x18", "c5X7In13X18Cm" },
        { "photo-5x7-13x18-borderless", "c5X7In13X18Cm" },
        { "photo-l-35x5", "c3Dot5X5In9X13Cm" },
        { "photo-l-35x5-borderless", "c3Dot5X5In9X13Cm" },
        { "panorama-4x8-10x20", "cPanorama4X8In10X20Cm" },
        { "panorama-4x8-10x20-borderless", "cPanorama4X8In10X20Cm" },
        { "panorama-4x12-10x30", "cPanorama4X12In10X30Cm" },
        { "panorama-4x12-10x30-borderless", "cPanorama4X12In10X30Cm" },
        { "iso-a2", "cISO-A2" },
        { "iso-a1", "cISO-A1" },
        { "iso-a0", "cISO-A0" },
        { "FitToPaper", "cFitToPaper" },
        { "Auto", "cAuto" },
        { "11x14", "c11x14" },
        { "arch-A", "cArch-A" },
        { "arch-B", "cArch-B" },
        { "arch-C", "cArch-C" },
        { "arch-D", "cArch-D" },
        { "arch-E", "cArch-E" },
        { "iso-b4", "cISO-B4" },
        { "iso-b3", "cISO-B3" },
        { "iso-b2", "cISO-B2" },
        { "iso-b1", "cISO-B1" },
        { "iso-c4", "cISO-C4" },
        { "iso-c3", "cISO-C3" },
        { "iso-c2", "cISO-C2" },
        { "iso-c1", "cISO-C1" },
        { "jis-b4", "cJIS-B4" },
        { "jis-b3", "cJIS-B3" },
        { "jis-b2", "cJIS-B2" },
        { "jis-b1", "cJIS-B1" },
    };
    return names;
}

std::string GBPaperDescriptionManager::humanReadableNameForPaper(std::string_view name)
{
    if (name.empty())
        return std::string(name);
    const auto& names = localizedPaperNameDictionary();
    // The match is on the whole name. No suffix is stripped, so a borderless name without its own
    // entry comes back as it is.
    auto found = names.find(name);
    if (found == names.end())
        return std::string(name);
    return platform::localized(found->second);
}

const GBPaperDescriptionManager::PaperMap& GBPaperDescriptionManager::genericPapers()
{
    // Concurrent first callers wait here until the map is complete. buildPapers() must not come
    // back to genericPapers(), directly or through genericAttributesForName(), because it would
    // re-enter the same call_once and hang. If building throws, the flag stays unset and the next
    // call tries again.
    std::call_once(m_genericPapersOnce, [this] { m_genericPapers = buildPapers(); });
    return m_genericPapers;
}

std::shared_ptr<GBPaper> GBPaperDescriptionManager::genericPaperNamed(std::string_view name)
{
    const auto& papers = genericPapers();
    auto found = papers.find(name);
    // Hands out the map's own paper, not a copy. Calling setMargins() on it would change that
    // paper for the manager's other users; take copy() before altering it.
    return found == papers.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<GBPaper>> GBPaperDescriptionManager::papersForDescription(const GBPaperSizeDescription& description) const
{
    using gb_paper_description_detail::points;
    platform::Size size { points(description.width), points(description.height) };
    platform::Rect pageRect { points(description.pageX), points(description.pageY), points(description.pageWidth),
        points(description.pageHeight) };
    // A few rows (the large ISO A sizes) give a printable area that reaches
    // past the sheet's bottom or right edge; no printer prints off the sheet,
    // so the area is kept on it and those margins become 0 rather than negative.
    pageRect = pageRect.intersection(platform::Rect { 0, 0, size.width, size.height });
    // The attributes come from the row itself and not from a lookup by name. This runs while the
    // generic map is being built, and the lookup would need that map.
    auto paper = makePaperWithNamePageRectAttributes(description.name, size, pageRect, paperAttributesForDescription(description));
    std::vector<std::shared_ptr<GBPaper>> papers { paper };
    if (description.allowBorderless) {
        // Made from the finished paper, so it has the same size and lists. The result is null if
        // the row's name already ends in "-borderless", and then the plain paper stands alone.
        if (auto borderless = borderlessPaperForPaper(paper))
            papers.push_back(std::move(borderless));
    }
    return papers;
}

GBPaperDescriptionManager::PaperMap GBPaperDescriptionManager::buildPapers() const
{
    PaperMap papers;
    // The map sorts by name, so the table order is lost here; paperDescriptions() still has it.
    for (const auto& description : m_paperDescriptions) {
        // The returned vector lives until the loop ends, so its pointers can be moved into the
        // map. The key is read before the move takes effect.
        for (auto& paper : papersForDescription(description))
            papers[paper->name()] = std::move(paper);
    }
    return papers;
}

platform::Value GBPaperDescriptionManager::genericAttributesForName(std::string_view name)
{
    // May build the whole generic map on the first call. An unknown name gives null, which the
    // paper then holds as an empty dictionary.
    if (auto paper = genericPaperNamed(name))
        return paper->attributes();
    return {};
}

std::shared_ptr<GBPaper> GBPaperDescriptionManager::makePaperWithName(const std::string& name, platform::Size size,
    platform::EdgeInsets margins)
{
    // The name selects the attributes and nothing else: the generic paper's own size and margins
    // are not consulted, and the caller's may differ from them.
    return GBPaper::paperNamed(name, size, margins, genericAttributesForName(name));
}

std::shared_ptr<GBPaper> GBPaperDescriptionManager::makePaperWithNamePageRect(const std::string& name, platform::Size size,
    const platform::Rect& pageRect)
{
    // The rectangle is used as given, without the clipping that papersForDescription() does, so it
    // has to lie on the sheet for the margins to come out at 0 or more.
    return makePaperWithNamePageRectAttributes(name, size, pageRect, genericAttributesForName(name));
}

std::shared_ptr<GBPaper> GBPaperDescriptionManager::makePaperWithNamePageRectAttributes(const std::string& name,
    platform::Size size, const platform::Rect& pageRect, platform::Value attributes) const
{
    return GBPaper::paperNamedWithPageRect(name, size, pageRect, std::move(attributes));
}

std::shared_ptr<GBPaper> GBPaperDescriptionManager::makePaperWithNameImageSize(const std::string& name, platform::Size imageSize,
    platform::EdgeInsets margins, platform::Size devicePaperSize)
{
    // The device paper's height is not used, so a roll may report one of whatever length.
    float width = static_cast<float>(devicePaperSize.width);
    float printableWidth = width - static_cast<float>(margins.left) - static_cast<float>(margins.right);
    float imageWidth = static_cast<float>(imageSize.width);
    // Scales the image to the printable width and keeps its proportions. On a roll 1000 wide with
    // side margins of 50, a 300 × 200 image gets 900 × 200 / 300 = 600; top and bottom margins of
    // 25 bring the sheet to 650. An image of zero width gives 0 instead of a division by zero,
    // leaving a sheet as long as its two margins.
    float contentHeight = imageWidth > 0 ? printableWidth * static_cast<float>(imageSize.height) / imageWidth : 0;
    float height = static_cast<float>(margins.top) + static_cast<float>(margins.bottom) + contentHeight;
    return GBPaper::paperNamed(name, { width, height }, margins, genericAttributesForName(name));
}

std::shared_ptr<GBPaper> GBPaperDescriptionManager::borderlessPaperForPaper(const std::shared_ptr<GBPaper>& paper)
{
    // Refusing a borderless paper keeps the suffix from being added twice. Whether the size table
    // allows the variant is not checked here; papersForDescription() looks at allowBorderless
    // before it calls.
    if (!paper || paper->isBorderless())
        return nullptr;
    // The empty margins make pageRect() cover the full sheet.
    return GBPaper::paperNamed(GBPaper::borderlessPaperNameForName(paper->name()), paper->size(), {}, paper->attributes());
}
