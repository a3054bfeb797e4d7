/*
 * Keeps the list of photo albums in step with the platform's library. A walk starts in enumerate,
 * which announces it and posts walkAlbums to the main queue; that either hands the reported albums
 * to completeEnumeration or ends in failEnumeration when access is not authorized. A generation
 * number ties each posted walk to the enumerate call that made it. Platform work that may answer
 * elsewhere, such as change reports and saving, comes back through the main queue.
 */
#include "ContentProviders/DocumentsStorage/MPALAssetsLibrary.h"

#include "platform/foundation/DispatchQueue.h"

// The change watch needs a weak pointer to the finished object, which a constructor cannot
// provide, so a library built directly gets no change reports. The weak pointer keeps the watch
// from holding its own owner alive, and is locked only on the main queue.
std::shared_ptr<MPALAssetsLibrary> MPALAssetsLibrary::create()
{
    auto library = std::make_shared<MPALAssetsLibrary>();
    std::weak_ptr<MPALAssetsLibrary> weak = library;
    library->m_changeWatch = platform::PhotoLibrary::watchChanges([weak](const std::vector<std::string>& changes) {
        platform::DispatchQueue::main()->async([weak, changes] {
            if (auto library = weak.lock())
                library->assetsLibraryDidChange(changes);
        });
    });
    return library;
}

MPALAssetsLibrary::MPALAssetsLibrary()
{
    storeEnumerationRequired(true);
}

MPALAssetsLibrary::~MPALAssetsLibrary() = default;

// Statuses 0 to 3 pass through unchanged; any other number, such as 7, becomes 0, which
// requestAuthorization treats as not yet decided.
MPAssetsLibraryAuthorizationStatus MPALAssetsLibrary::authorizationStatusFromALAuthorizationStatus(int status)
{
    return status >= 0 && status <= 3 ? status : 0;
}

MPAssetsLibraryAuthorizationStatus MPALAssetsLibrary::authorizationStatus()
{
    return authorizationStatusFromALAuthorizationStatus(static_cast<int>(platform::PhotoLibrary::authorizationStatus()));
}

void MPALAssetsLibrary::requestAuthorization(AuthorizationCompletion completion)
{
    // With a status already known the completion runs directly, before this method returns;
    // otherwise it runs later on the main queue.
    if (authorizationStatus() != 0) {
        if (completion)
            completion(authorizationStatus());
        return;
    }
    // Walking a platform library makes the platform ask the user; the
    // first report answers with the status read afresh.
    // The completion is the caller's: it goes to the main thread whole, so
    // whatever it holds is let go of there.
    platform::PhotoLibrary::requestAuthorization([completion = std::move(completion)](platform::PhotoAuthorizationStatus) mutable {
        platform::DispatchQueue::main()->async([completion = std::move(completion)] {
            if (completion)
                completion(authorizationStatus());
        });
    });
}

void MPALAssetsLibrary::assetsLibraryDidChange(const std::vector<std::string>& changes)
{
    if (!changes.empty())
        requireEnumeration();
}

void MPALAssetsLibrary::enumerate()
{
    if (isEnumerating())
        return;
    const unsigned generation = ++m_platformLibraryGeneration;
    setEnumerating(true);
    notifyDelegateDidStartEnumeration();
    EnumerationLists lists;
    // The removal list starts with every album held now; walkAlbums then passes in what the
    // platform reports.
    lists.removal = m_mutableGroups;
    std::weak_ptr<MPALAssetsLibrary> weak = std::static_pointer_cast<MPALAssetsLibrary>(shared_from_this());
    platform::DispatchQueue::main()->async([weak, lists = std::move(lists), generation]() mutable {
        if (auto library = weak.lock())
            library->walkAlbums(std::move(lists), generation);
    });
}

void MPALAssetsLibrary::walkAlbums(EnumerationLists lists, unsigned generation)
{
    // A posted walk runs only while its own generation is current and the enumeration is still
    // open.
    if (generation != m_platformLibraryGeneration || !isEnumerating())
        return;
    if (platform::PhotoLibrary::authorizationStatus() != platform::PhotoAuthorizationStatus::Authorized) {
        failEnumeration(platform::PhotoLibrary::accessError());
        return;
    }
    // The library album, then the saved photos and the other albums.
    auto reported = platform::PhotoLibrary::fetchAlbums(platform::PhotoAlbumType::Smart, platform::kPhotoAlbumSubtypeUserLibrary);
    auto regular = platform::PhotoLibrary::fetchAlbums(platform::PhotoAlbumType::Regular);
    reported.insert(reported.end(), regular.begin(), regular.end());
    // Updating an album can start its own walk and call delegates, so the loop runs over a copy
    // that changes to the member cannot disturb.
    const auto held = m_mutableGroups;
    for (const auto& album : reported) {
        MPAssetsGroupRef existing;
        for (const auto& group : held) {
            // Search and refresh in one: the update returns false for an album with another
            // identifier and changes nothing. The cast relies on the list holding only
            // MPALAssetsGroup objects.
            if (std::static_pointer_cast<MPALAssetsGroup>(group)->updateWithALAssetsGroup(album)) {
                existing = group;
                break;
            }
        }
        auto candidate = existing ? existing : MPALAssetsGroup::initWithALAssetsGroup(album);
        lists.take(candidate, existing != nullptr, candidate->numberOfAssets());
    }
    completeEnumeration(std::move(lists));
}

// The albums are moved out first, so delegates called during their invalidation already see an
// empty list. Enumerating is cleared before the failure notice, and self keeps the library alive
// if a delegate lets go of it.
void MPALAssetsLibrary::failEnumeration(const platform::Error& error)
{
    auto self = shared_from_this();
    const auto groups = std::move(m_mutableGroups);
    m_mutableGroups.clear();
    for (const auto& group : groups)
        group->invalidate();
    setEnumerating(false);
    stopEnumerateAutomatically();
    notifyDelegateDidFailWithError(error);
}

// Ignored during a walk. Unlike a failed walk, this drops the albums without invalidating each
// one, so holders elsewhere keep them as they are.
void MPALAssetsLibrary::invalidate()
{
    if (isEnumerating())
        return;
    ++m_platformLibraryGeneration;
    m_mutableGroups.clear();
    stopEnumerateAutomatically();
    storeEnumerationRequired(true);
}

// The work captures no library object, so the save finishes and answers even if the library is
// gone. Success is reported as true with an empty error.
void MPALAssetsLibrary::saveImageFromUrl(const std::string& path, SaveCompletion completion)
{
    platform::DispatchQueue::global()->async([path, completion = std::move(completion)]() mutable {
        // The platform reads the file and writes its data; it always
        // answers with the new asset or an error, so the write-failed error
        // for an answer with neither never arises here.
        auto saved = platform::PhotoLibrary::saveImage(path);
        std::optional<platform::Error> error;
        if (!saved)
            error = saved.error();
        platform::DispatchQueue::main()->async([completion = std::move(completion), error] {
            if (completion)
                completion(!error, error);
        });
    });
}
