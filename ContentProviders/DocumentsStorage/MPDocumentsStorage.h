#pragma once
// The base of every document storage: the two local storages reached by
// class operations, the application-state hooks, the size and date texts
// lists show, and where generated thumbnails are kept.
//
// A class object of the object model (a registry makes cloud storages
// from their classes).
//
// Lives on the main thread, except defaultMainDocumentsStorage() and the
// thumbnail location, which are safe from any thread.

#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "platform/foundation/Object.h"

class MPMainDocumentsStorage;
class MPSharedDocumentsStorage;

class MPDocumentsStorage : public platform::Object {
    PLATFORM_CLASS(MPDocumentsStorage, platform::Object)

public:
    virtual ~MPDocumentsStorage() = default;

    static std::shared_ptr<MPMainDocumentsStorage> defaultMainDocumentsStorage();
    static std::shared_ptr<MPSharedDocumentsStorage> defaultSharedDocumentsStorage();
    // Lets go of the main storage (the next request makes a new one) and
    // stops it hearing the application's state. The storage acts on the
    // container's folders as they are when it works, so a test that moves
    // the container calls this when its container ends: a storage made
    // for one test must not merge or move the next test's documents.
    static void resetDefaultMainDocumentsStorageForTesting();
    static void registerIgnoredFolder(const std::string& name);
    static void enableDocumentSync();
    static void disableDocumentSync(bool keepLocalCopies);
    static void handleDidBecomeActive();
    static void didEnterBackground();
    static void updateMainDocumentItemWithUrl(const std::string& path);
    static void blockThumbnailForItemWithUrl(const std::string& path);
    static void unblockThumbnailForItemWithUrl(const std::string& path);

    // "c%dBytes", "c%Dot0FKb", "c%Dot0FMb" or "c%Dot0FGb" filled with the size.
    static std::string sizeLocalizedDescriptionForDocumentItem(const MPStoredDocumentItem& item);
    // The localisation key and the value the size text is made of.
    static std::pair<std::string, double> sizeDescriptionKeyAndValue(std::int64_t size);
    // "Today %@", "Yesterday %@" or the medium date and short time; none for
    // an item without a date.
    static std::optional<std::string> modifiedDateLocalizedDescriptionForStorageItem(const MPStorageItem* item,
        platform::Date now = platform::Date::now());

    virtual std::string storageName() const = 0;
    virtual std::optional<std::string> storageReadableName() const { return std::nullopt; }
    virtual MPStorageItemRef rootItem() = 0;
    virtual void addDelegate(const std::shared_ptr<MPDocumentsStorageDelegate>& delegate);
    virtual void removeDelegate(const MPDocumentsStorageDelegate* delegate);
    virtual void saveDocumentWithSourceURL(const std::optional<std::string>& sourcePath,
        const std::optional<std::string>& preferredName, bool shouldRemoveSource, MPSaveCompletion completion);

    // Schedules the thumbnail of an image file.
    void generateThumbnailForURL(const std::string& path);
    // Where the thumbnail of `sourcePath` is kept: the caches folder,
    // "<storageName>Thumbnails", the source folder's path below its
    // "Documents/", and "<name>_thumb.png". None when the folder is to be
    // made and cannot be.
    std::optional<std::string> generatedThumbnailURLForSourceURL(const std::string& sourcePath, bool createFolderIfNeeded) const;
};

namespace MPDocumentsStorageTexts {
// Fills the one placeholder (%d, %@ or a %f form) of a localised format.
std::string format(const std::string& format, const std::string& value);
std::string formatNumber(const std::string& format, double value);
} // namespace MPDocumentsStorageTexts
