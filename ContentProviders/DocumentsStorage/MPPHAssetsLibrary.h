#pragma once
// The photo library over the newer platform framework (system 8.0 on).
// Its walk goes through the smart and the regular albums on workers,
// guarded by the library's lock, and ends on the main thread with one
// update record. Every change the platform reports re-walks the library and
// turns automatic mode on. Still images only.
//
// Lives on the main thread (see MPAssetsLibrary); change reports reach it
// there.

#include <memory>
#include <mutex>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPAssetsLibrary.h"
#include "ContentProviders/DocumentsStorage/MPPHAssetCollection.h"
#include "platform/photos/PhotoLibrary.h"

class MPPHAssetsLibrary final : public MPAssetsLibrary {
public:
    // Registers for the platform's change reports for its whole life.
    static std::shared_ptr<MPPHAssetsLibrary> create(unsigned systemVersion);
    explicit MPPHAssetsLibrary(unsigned systemVersion);
    ~MPPHAssetsLibrary() override;

    static MPAssetsLibraryAuthorizationStatus authorizationStatus();
    static MPAssetsLibraryAuthorizationStatus authorizationStatusFromPHAuthorizationStatus(int status);
    // Asks the platform when not determined and answers on the main queue;
    // otherwise answers at once.
    static void requestAuthorization(AuthorizationCompletion completion);

    void enumerate() override;
    // Does nothing while walking; otherwise forgets the albums, ends
    // automatic mode and needs a walk.
    void invalidate() override;
    std::vector<MPAssetsGroupRef> groups() const override;
    void saveImageFromUrl(const std::string& path, SaveCompletion completion) override;

    // Every change report walks the library again, in automatic mode.
    void photoLibraryDidChange();
    bool shouldEnumerateSmartAlbumCollection(const platform::PhotoAlbum& collection) const;

private:
    void replaceGroups(std::vector<MPAssetsGroupRef> groups) override;
    struct Walk;
    void processCollection(const std::shared_ptr<Walk>& walk, const platform::PhotoAlbum& collection);
    void countCollection(const std::shared_ptr<Walk>& walk, int fetch);

    const unsigned m_systemVersion;
    mutable std::mutex m_mutex; // the library's lock
    std::vector<MPAssetsGroupRef> m_mutableCollections;
    std::unique_ptr<platform::PhotoLibrary::ChangeWatch> m_changeWatch;
};
