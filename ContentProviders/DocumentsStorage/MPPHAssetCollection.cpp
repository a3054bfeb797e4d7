/*
 * Presents one platform album as a group of photos and keeps its list up to date. enumerate()
 * sends a walk to a worker, which fetches the images, reuses the photos already known and passes
 * the result to the main queue, where finishWalk stores it and tells the delegate. The lock guards
 * the album, the photos and the cached thumbnail, and is held only to copy or swap them. The
 * valid, required and enumerating flags decide whether a walk may start, so the order in which
 * they change matters.
 */
#include "ContentProviders/DocumentsStorage/MPPHAssetCollection.h"

#include <algorithm>
#include <thread>

#include "platform/foundation/DispatchGroup.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Screen.h"

namespace mp_ph_asset_collection_detail {

// An exclusive bound: in groupType, version 80099 still ranks the recently added album as 2, while
// 80100 gives 0.
constexpr unsigned kRecentlyAddedRanksUntilVersion = 80100;

// Items per worker task of a walk: enough to outweigh queueing them (and
// the worker that a waiting walk holds); most albums fit in one.
constexpr std::size_t kItemsPerTask = 256;

} // namespace mp_ph_asset_collection_detail

MPPHAssetCollection::MPPHAssetCollection(const platform::PhotoAlbum& collection, unsigned systemVersion)
    : m_identifier(collection.identifier)
    , m_systemVersion(systemVersion)
    , m_collection(collection)
{
    // Without this the first enumerate() would return at once, as nothing would seem to need a
    // walk.
    setEnumerationRequired(true);
}

std::shared_ptr<MPPHAssetCollection> MPPHAssetCollection::initWithAssetsCollection(const platform::PhotoAlbum& collection, unsigned systemVersion)
{
    return std::make_shared<MPPHAssetCollection>(collection, systemVersion);
}

bool MPPHAssetCollection::updateWithAssetsCollection(const platform::PhotoAlbum& collection)
{
    if (!canBeUpdatedWithPHAssetCollection(collection))
        return false;
    {
        std::lock_guard lock(m_mutex);
        m_collection = collection;
        // The cached picture may show a photo that is no longer the album's last, so it is made
        // anew on the next request.
        m_thumbnail.reset();
    }
    // Both flags must be set before enumerate(): an invalid album would only report an error, and
    // one with no walk required would do nothing.
    setValid(true);
    setEnumerationRequired(true);
    if (enumeratesAutomatically())
        enumerate();
    else
        notifyDelegateEnumerationRequired();
    return true;
}

std::optional<platform::PhotoAlbum> MPPHAssetCollection::assetsCollection() const
{
    std::lock_guard lock(m_mutex);
    return m_collection;
}

bool MPPHAssetCollection::isEqual(const MPAssetsGroup& other) const
{
    if (&other == this)
        return true;
    auto* collection = dynamic_cast<const MPPHAssetCollection*>(&other);
    return collection && collection->m_identifier == m_identifier;
}

std::string MPPHAssetCollection::name() const
{
    auto collection = assetsCollection();
    return collection ? collection->title : std::string();
}

// Fetches on each call, so the count shows the library as it is now and can differ from assets()
// until a walk has finished.
int MPPHAssetCollection::numberOfAssets() const
{
    auto collection = assetsCollection();
    if (!collection)
        return 0;
    return static_cast<int>(platform::PhotoLibrary::fetchAssets(*collection, platform::PhotoMediaType::Image).size());
}

// Renders without the lock, so two first callers may both do the work and the later result stays.
// A failed render leaves the cache empty and is tried again next time.
platform::ImageRef MPPHAssetCollection::thumbnail()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_thumbnail)
            return m_thumbnail;
    }
    auto collection = assetsCollection();
    if (!collection)
        return nullptr;
    auto items = platform::PhotoLibrary::fetchAssets(*collection, platform::PhotoMediaType::Image);
    if (items.empty())
        return nullptr;
    const double scale = platform::Screen::main().scale();
    // Takes the last image in fetch order. The side is 57 points, so 114 pixels at scale 2.
    auto image = platform::PhotoLibrary::image(items.back(), { 57 * scale, 57 * scale }, true);
    if (image)
        image = image->withScale(scale);
    std::lock_guard lock(m_mutex);
    m_thumbnail = image;
    return m_thumbnail;
}

// Gives 2 for the user library, 1 for saved photos and 0 for the rest, including an album that has
// been invalidated.
unsigned MPPHAssetCollection::groupType() const
{
    auto collection = assetsCollection();
    if (!collection)
        return 0;
    if (collection->type == platform::PhotoAlbumType::Smart) {
        if (collection->subtype == platform::kPhotoAlbumSubtypeUserLibrary)
            return 2;
        if (collection->subtype == platform::kPhotoAlbumSubtypeRecentlyAdded && m_systemVersion < mp_ph_asset_collection_detail::kRecentlyAddedRanksUntilVersion)
            return 2;
        return 0;
    }
    return collection->subtype == platform::kPhotoAlbumSubtypeSavedPhotos ? 1 : 0;
}

std::vector<MPAssetRef> MPPHAssetCollection::assets() const
{
    std::lock_guard lock(m_mutex);
    return m_assets;
}

void MPPHAssetCollection::enumerate()
{
    auto self = std::static_pointer_cast<MPPHAssetCollection>(shared_from_this());
    if (!isValid()) {
        // Sent through the main queue even if the caller is already there, so the delegate is not
        // called from inside enumerate().
        platform::DispatchQueue::main()->async([self] { self->notifyDelegateDidFailWithError(notValidError()); });
        return;
    }
    // The requirement is tested first, so an album that needs no walk is not marked as walking.
    // finishWalk ends that mark.
    if (!enumerationRequired() || !beginEnumerating())
        return;
    // The captured pointer keeps the album alive until the walk is over.
    platform::DispatchQueue::global()->async([self] { self->walkOnWorker(); });
}

void MPPHAssetCollection::walkOnWorker()
{
    using Dictionary = MPOrderedDictionary<std::string, std::shared_ptr<MPPHAsset>>;
    std::optional<platform::PhotoAlbum> collection;
    Dictionary previous;
    {
        // The walk works on these copies, so readers are not blocked while it fetches.
        std::lock_guard lock(m_mutex);
        collection = m_collection;
        previous = m_assetsMap;
    }
    notifyDelegateDidStartEnumeration();
    const auto items = collection ? platform::PhotoLibrary::fetchAssets(*collection, platform::PhotoMediaType::Image) : std::vector<platform::PhotoAsset> {};

    // Photos are looked up, refreshed or made concurrently; each task keeps
    // its own results, which are joined in fetch order below.
    std::vector<std::shared_ptr<MPPHAsset>> made(items.size());
    // Rounds up: 600 items make 3 tasks, covering 0–255, 256–511 and 512–599; 256 items make 1 and
    // none make 0. Each task writes only its own slots of a vector that is already full size, so
    // the tasks need no lock.
    const std::size_t tasks = (items.size() + mp_ph_asset_collection_detail::kItemsPerTask - 1) / mp_ph_asset_collection_detail::kItemsPerTask;
    auto runTask = [&](std::size_t task) {
        const std::size_t end = std::min(items.size(), (task + 1) * mp_ph_asset_collection_detail::kItemsPerTask);
        for (std::size_t i = task * mp_ph_asset_collection_detail::kItemsPerTask; i < end; ++i) {
            const auto* held = previous.objectForKey(items[i].identifier);
            // Refreshing the known object keeps pointers held elsewhere good. If that fails, a new
            // photo is made, which is null for an empty identifier.
            if (held && (*held)->updateWithAsset(items[i]))
                made[i] = *held;
            else
                made[i] = MPPHAsset::initWithAsset(items[i]);
        }
    };
    // This worker takes the first share itself; small albums need no other.
    auto group = platform::DispatchGroup::create();
    for (std::size_t task = 1; task < tasks; ++task)
        platform::DispatchQueue::global()->async(group, [&runTask, task] { runTask(task); });
    if (tasks > 0)
        runTask(0);
    // The tasks refer to locals of this function, so it must not go on or return before all of
    // them are done.
    group->wait();

    Dictionary found;
    std::vector<MPAssetRef> values;
    values.reserve(items.size());
    for (auto& asset : made) {
        // Skips items without an identifier, which have no key to be stored under.
        if (!asset)
            continue;
        found.setObject(asset, asset->identifier());
        values.push_back(asset);
    }
    std::vector<std::shared_ptr<MPPHAsset>> leftovers;
    // Photos that were known but not fetched this time have left the album; finishWalk invalidates
    // them.
    for (const auto& key : previous.keys())
        if (!found.objectForKey(key))
            leftovers.push_back(*previous.objectForKey(key));
    auto sorted = sortedAssetsByDate(values);
    // A walk that finds no still image ends here as well, with an empty
    // list: the album leaves the walking state and reports the update.
    auto self = std::static_pointer_cast<MPPHAssetCollection>(shared_from_this());
    platform::DispatchQueue::main()->async([self, found = std::move(found), sorted = std::move(sorted), leftovers = std::move(leftovers)]() mutable {
        self->finishWalk(std::move(found), std::move(sorted), std::move(leftovers));
    });
}

// Runs on the main queue as the last step of each walk. The new lists go in before the leftovers
// are invalidated, so assets() does not hand out photos this walk has just dropped.
void MPPHAssetCollection::finishWalk(MPOrderedDictionary<std::string, std::shared_ptr<MPPHAsset>> found, std::vector<MPAssetRef> sorted,
    std::vector<std::shared_ptr<MPPHAsset>> leftovers)
{
    if (!isValid()) {
        // Invalidated while walking: what the walk found is gone with it.
        for (const auto& asset : found.allValues())
            asset->invalidate();
    } else {
        std::lock_guard lock(m_mutex);
        m_assetsMap = std::move(found);
        m_assets = std::move(sorted);
    }
    for (const auto& asset : leftovers)
        asset->invalidate();
    notifyDelegateDidUpdate();
    // Cleared before the walking mark: the other way round, an enumerate() between the two could
    // pass both tests and start a needless walk.
    setEnumerationRequired(false);
    setEnumerating(false);
    notifyDelegateDidFinishEnumeration();
}

// Takes the photos out under the lock and invalidates them after releasing it. The delegate hears
// of the change while the album is still held, so name() still answers in that callback.
void MPPHAssetCollection::invalidate()
{
    std::vector<std::shared_ptr<MPPHAsset>> held;
    {
        std::lock_guard lock(m_mutex);
        held = m_assetsMap.allValues();
        m_assetsMap = {};
        m_assets.clear();
    }
    for (const auto& asset : held)
        asset->invalidate();
    notifyDelegateDidUpdate();
    {
        std::lock_guard lock(m_mutex);
        m_collection.reset();
        m_thumbnail.reset();
    }
    // A walk still under way finds this in finishWalk and discards its photos. Later calls of
    // enumerate() report an error until updateWithAssetsCollection makes the album valid again.
    setValid(false);
    setEnumerationRequired(false);
    setEnumeratesAutomatically(false);
}
