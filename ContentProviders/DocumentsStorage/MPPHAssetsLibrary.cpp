/*
 * Walks the platform's smart and regular albums and turns them into the library's groups.
 * enumerate() fetches both lists and queues one global-queue job per album; a job matches its
 * album against the groups held at the start, records it in the shared Walk and then counts
 * itself. The job that completes the second fetch's count posts the collected lists to the main
 * queue, where completeEnumeration takes them. The library's lock guards the group list and the
 * Walk's changing parts. Platform change reports are passed to the main queue, where they start an
 * automatic walk.
 */
#include "ContentProviders/DocumentsStorage/MPPHAssetsLibrary.h"

#include <algorithm>

#include "platform/foundation/DispatchQueue.h"

namespace mp_ph_assets_library_detail {

// An exclusive upper bound, while the next constant is an inclusive lower one: 80099 still shows
// recently added and 80100 does not; 89999 hides self portraits and screenshots and 90000 shows
// them.
constexpr unsigned kRecentlyAddedUntilVersion = 80100;
constexpr unsigned kSelfPortraitsFromVersion = 90000;

constexpr int kSubtypePanoramas = 201;
constexpr int kSubtypeFavorites = 203;
constexpr int kSubtypeSelfPortraits = 210;
constexpr int kSubtypeScreenshots = 211;

} // namespace mp_ph_assets_library_detail

// One walk's working lists and counters, under the library's lock.
struct MPPHAssetsLibrary::Walk {
    // Workers change `lists`, `seen` and `finishedFetches` only under the lock. `held` and
    // `fetchCount` are filled before the first job is queued and not changed afterwards, so `held`
    // can be searched without it.
    EnumerationLists lists;
    std::vector<MPAssetsGroupRef> held; // the album list when the walk began
    std::size_t fetchCount[2] { 0, 0 };
    std::size_t seen[2] { 0, 0 };
    int finishedFetches { 0 };
};

std::shared_ptr<MPPHAssetsLibrary> MPPHAssetsLibrary::create(unsigned systemVersion)
{
    auto library = std::make_shared<MPPHAssetsLibrary>(systemVersion);
    // The library owns the watch, so a strong reference in the callback would be a cycle that
    // keeps both alive for good. The weak pointer is locked only on the main queue; a report that
    // comes after the library has gone does nothing.
    std::weak_ptr<MPPHAssetsLibrary> weak = library;
    library->m_changeWatch = platform::PhotoLibrary::watchChanges([weak](const std::vector<std::string>&) {
        // Reports arrive on the watch thread; the library is the main
        // thread's, and its last reference must not be dropped here.
        platform::DispatchQueue::main()->async([weak] {
            if (auto library = weak.lock())
                library->photoLibraryDidChange();
        });
    });
    return library;
}

MPPHAssetsLibrary::MPPHAssetsLibrary(unsigned systemVersion)
    : m_systemVersion(systemVersion)
{
    MPAssetsLibrary::setEnumerationRequired(true);
}

MPPHAssetsLibrary::~MPPHAssetsLibrary() = default;

// Values 0 to 3 pass unchanged and anything else becomes 0, so 4 or -1 reads as 0, the one status
// for which requestAuthorization asks the platform.
MPAssetsLibraryAuthorizationStatus MPPHAssetsLibrary::authorizationStatusFromPHAuthorizationStatus(int status)
{
    return status >= 0 && status <= 3 ? status : 0;
}

MPAssetsLibraryAuthorizationStatus MPPHAssetsLibrary::authorizationStatus()
{
    return authorizationStatusFromPHAuthorizationStatus(static_cast<int>(platform::PhotoLibrary::authorizationStatus()));
}

void MPPHAssetsLibrary::requestAuthorization(AuthorizationCompletion completion)
{
    const auto status = authorizationStatus();
    // A status already decided is answered on the calling thread, before this method returns;
    // callers must be ready for both that and the later answer on the main queue.
    if (status != 0) {
        if (completion)
            completion(status);
        return;
    }
    // The completion is the caller's: it goes to the main thread whole, so
    // whatever it holds is let go of there.
    platform::PhotoLibrary::requestAuthorization([completion = std::move(completion)](platform::PhotoAuthorizationStatus answer) mutable {
        if (!completion)
            return;
        const auto mapped = authorizationStatusFromPHAuthorizationStatus(static_cast<int>(answer));
        platform::DispatchQueue::main()->async([completion = std::move(completion), mapped] { completion(mapped); });
    });
}

bool MPPHAssetsLibrary::shouldEnumerateSmartAlbumCollection(const platform::PhotoAlbum& collection) const
{
    using namespace mp_ph_assets_library_detail;
    // Consulted for smart albums only. A subtype not listed here is left out, so a new one has to
    // be added before its album can appear.
    switch (collection.subtype) {
    case kSubtypePanoramas:
    case kSubtypeFavorites:
    case platform::kPhotoAlbumSubtypeUserLibrary:
        return true;
    case platform::kPhotoAlbumSubtypeRecentlyAdded:
        return m_systemVersion < kRecentlyAddedUntilVersion;
    case kSubtypeSelfPortraits:
    case kSubtypeScreenshots:
        return m_systemVersion >= kSelfPortraitsFromVersion;
    default:
        return false;
    }
}

std::vector<MPAssetsGroupRef> MPPHAssetsLibrary::groups() const
{
    std::lock_guard lock(m_mutex);
    return m_mutableCollections;
}

void MPPHAssetsLibrary::photoLibraryDidChange()
{
    enumerateAutomatically();
}

void MPPHAssetsLibrary::enumerate()
{
    if (!beginEnumerating())
        return;
    auto walk = std::make_shared<Walk>();
    {
        std::lock_guard lock(m_mutex);
        walk->held = m_mutableCollections;
        // Removal starts as the whole old list; the albums found again are reported through take()
        // with their `existing` flag set.
        walk->lists.removal = m_mutableCollections;
    }
    auto self = std::static_pointer_cast<MPPHAssetsLibrary>(shared_from_this());
    const std::vector<platform::PhotoAlbum> fetches[2] = {
        platform::PhotoLibrary::fetchAlbums(platform::PhotoAlbumType::Smart, platform::kPhotoAlbumSubtypeAny),
        platform::PhotoLibrary::fetchAlbums(platform::PhotoAlbumType::Regular, platform::kPhotoAlbumSubtypeAny),
    };
    // Both totals must be in place before the loop, because an empty fetch is counted at once and
    // queued jobs may count while the loop still runs.
    walk->fetchCount[0] = fetches[0].size();
    walk->fetchCount[1] = fetches[1].size();
    for (int fetch = 0; fetch < 2; ++fetch) {
        if (fetches[fetch].empty()) {
            countCollection(walk, fetch);
            continue;
        }
        for (const auto& collection : fetches[fetch]) {
            platform::DispatchQueue::global()->async([self, walk, collection, fetch] {
                if (fetch == 1 || self->shouldEnumerateSmartAlbumCollection(collection))
                    self->processCollection(walk, collection);
                // Counted even when the album was refused or had no items; one missed count and
                // the walk would never end.
                self->countCollection(walk, fetch);
            });
        }
    }
}

void MPPHAssetsLibrary::processCollection(const std::shared_ptr<Walk>& walk, const platform::PhotoAlbum& collection)
{
    const auto items = platform::PhotoLibrary::fetchAssets(collection);
    // Tests for items of every media type, so an album holding only films goes on to take() with a
    // count of 0, while one with nothing in it is neither refreshed nor taken.
    if (items.empty())
        return;
    MPAssetsGroupRef existing;
    for (const auto& group : walk->held) {
        auto held = std::static_pointer_cast<MPPHAssetCollection>(group);
        // The match and the refresh are one call: a group with another identifier refuses and
        // stays as it was, and the one that accepts has already been updated.
        if (held->updateWithAssetsCollection(collection)) {
            existing = group;
            break;
        }
    }
    MPAssetsGroupRef candidate = existing ? existing : MPPHAssetCollection::initWithAssetsCollection(collection, m_systemVersion);
    // The album's count (still images) from the fetch at hand, rather than
    // reading the folder again.
    const int stillImages = static_cast<int>(std::count_if(items.begin(), items.end(),
        [](const platform::PhotoAsset& item) { return item.mediaType == platform::PhotoMediaType::Image; }));
    // Fetching, matching and counting are done before locking, so that the workers wait for each
    // other only during take().
    std::lock_guard lock(m_mutex);
    walk->lists.take(candidate, existing != nullptr, stillImages);
}

void MPPHAssetsLibrary::countCollection(const std::shared_ptr<Walk>& walk, int fetch)
{
    {
        std::lock_guard lock(m_mutex);
        // With 3 smart and 0 regular albums, the empty fetch skips this test and raises
        // `finishedFetches` to 1; the first two smart jobs return here, and the third brings it to
        // 2 and goes on.
        if (walk->fetchCount[fetch] > 0 && ++walk->seen[fetch] < walk->fetchCount[fetch])
            return;
        if (++walk->finishedFetches < 2)
            return;
    }
    auto self = std::static_pointer_cast<MPPHAssetsLibrary>(shared_from_this());
    // The lists can be moved out without the lock: a job calls take() before it counts itself, so
    // after the last count no worker touches them.
    platform::DispatchQueue::main()->async([self, walk] { self->completeEnumeration(std::move(walk->lists)); });
}

void MPPHAssetsLibrary::replaceGroups(std::vector<MPAssetsGroupRef> groups)
{
    std::lock_guard lock(m_mutex);
    m_mutableCollections = std::move(groups);
}

void MPPHAssetsLibrary::invalidate()
{
    if (isEnumerating())
        return;
    {
        // The lock is released before the calls below, since the mutex is not recursive and a
        // groups() call reached from them would deadlock.
        std::lock_guard lock(m_mutex);
        m_mutableCollections.clear();
    }
    stopEnumerateAutomatically();
    MPAssetsLibrary::setEnumerationRequired(true);
}

void MPPHAssetsLibrary::saveImageFromUrl(const std::string& path, SaveCompletion completion)
{
    platform::DispatchQueue::global()->async([path, completion = std::move(completion)]() mutable {
        auto saved = platform::PhotoLibrary::saveImage(path);
        // The image is saved even if nobody waits for the answer; only the report is skipped.
        if (!completion)
            return;
        std::optional<platform::Error> error;
        if (!saved)
            error = saved.error();
        platform::DispatchQueue::main()->async([completion = std::move(completion), error] { completion(!error, error); });
    });
}
