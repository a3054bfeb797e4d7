#pragma once
// The fixed catalogue of paper sizes and the generic papers made from it
// (used whenever no printer supplies its own papers), the display names of
// papers, and the named media and tray lists that paper attributes carry.
// The shared manager and its tables are built on first use and read-only
// afterwards; build them on the main thread, read them from any thread.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Settings/GBPaperSizeDescription.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

class GBPaperDescriptionManager {
public:
    using PaperMap = std::map<std::string, std::shared_ptr<GBPaper>, std::less<>>;

    static std::shared_ptr<GBPaperDescriptionManager> defaultManager();

    // The 35 rows in table order.
    static const std::vector<GBPaperSizeDescription>& paperSizeTable();
    // "supportedPaperTypes" and "supportedPaperSources" from the row's
    // named lists; a name matching no list contributes nothing; null when
    // neither resolves.
    static platform::Value paperAttributesForDescription(const GBPaperSizeDescription& description);
    static const platform::Value& supportedAllPaperTypes();
    static const platform::Value& supportedPhotoMedia();
    static const platform::Value& supportedPlainMedia();
    static const platform::Value& supportedAllTrays();
    static const platform::Value& supportedMainTray();
    static const platform::Value& supportedPhotoTray();
    // Paper name → localisation key (47 entries).
    static const std::map<std::string, std::string, std::less<>>& localizedPaperNameDictionary();
    // The localised display name, or the name itself when the table lacks it.
    static std::string humanReadableNameForPaper(std::string_view name);
    static std::string borderlessPaperNameForName(std::string_view name) { return GBPaper::borderlessPaperNameForName(name); }

    const std::vector<GBPaperSizeDescription>& paperDescriptions() const { return m_paperDescriptions; }
    void setPaperDescriptions(std::vector<GBPaperSizeDescription> descriptions) { m_paperDescriptions = std::move(descriptions); }
    // Name → paper for every row and the borderless variants; built once.
    const PaperMap& genericPapers();
    // The paper of a name among the generic papers, or null.
    std::shared_ptr<GBPaper> genericPaperNamed(std::string_view name);
    // The row's paper, then its borderless variant when the row allows one.
    std::vector<std::shared_ptr<GBPaper>> papersForDescription(const GBPaperSizeDescription& description) const;
    PaperMap buildPapers() const;

    // Papers with explicit geometry and the attributes of the generic paper
    // of that name (empty when there is none). Lengths in points.
    std::shared_ptr<GBPaper> makePaperWithName(const std::string& name, platform::Size size, platform::EdgeInsets margins);
    std::shared_ptr<GBPaper> makePaperWithNamePageRect(const std::string& name, platform::Size size, const platform::Rect& pageRect);
    std::shared_ptr<GBPaper> makePaperWithNamePageRectAttributes(const std::string& name, platform::Size size,
        const platform::Rect& pageRect, platform::Value attributes) const;
    // A paper as wide as the loaded paper and just long enough for the
    // image at the full printable width (roll paper).
    std::shared_ptr<GBPaper> makePaperWithNameImageSize(const std::string& name, platform::Size imageSize,
        platform::EdgeInsets margins, platform::Size devicePaperSize);
    // Null for a paper that is already borderless; otherwise the same size
    // and attributes, name + "-borderless" and no margins.
    static std::shared_ptr<GBPaper> borderlessPaperForPaper(const std::shared_ptr<GBPaper>& paper);

private:
    platform::Value genericAttributesForName(std::string_view name);

    std::vector<GBPaperSizeDescription> m_paperDescriptions { paperSizeTable() };
    std::once_flag m_genericPapersOnce;
    PaperMap m_genericPapers;
};
