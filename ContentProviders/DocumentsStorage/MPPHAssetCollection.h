#pragma once
// An album of the newer photo library back-end. The library walk refreshes
// it on a worker and its own walk collects the photos on workers, under
// this album's lock. The photo list and dictionary are replaced only on the
// main thread, at the end of a walk, so screens reading `assets` there never
// see them change under them.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPAssetsGroup.h"
#include "ContentProviders/DocumentsStorage/MPPHAsset.h"
#include "core/values/MPOrderedDictionary.h"
#include "platform/photos/PhotoLibrary.h"

class MPPHAssetCollection final : public MPAssetsGroup {
public:
    // `systemVersion` decides how the recently-added smart album ranks.
    MPPHAssetCollection(const platform::PhotoAlbum& collection, unsigned systemVersion);
    static std::shared_ptr<MPPHAssetCollection> initWithAssetsCollection(const platform::PhotoAlbum& collection, unsigned systemVersion);

    bool canBeUpdatedWithPHAssetCollection(const platform::PhotoAlbum& collection) const { return collection.identifier == m_identifier; }
    // The album refresh: takes a platform album with the same identifier,
    // drops the cached thumbnail, becomes valid, needs a walk (and walks at
    // once in automatic mode); answers whether it took it.
    bool updateWithAssetsCollection(const platform::PhotoAlbum& collection);

    std::optional<platform::PhotoAlbum> assetsCollection() const;
    const std::string& identifier() const { return m_identifier; }
    const std::string& persistentIdentifier() const override { return m_identifier; }
    bool isEqual(const MPAssetsGroup& other) const override;

    std::string name() const override;
    // Still images only.
    int numberOfAssets() const override;
    // The last still image at 57 × 57 points, cached until the next refresh.
    [[nodiscard]] platform::ImageRef thumbnail() override;
    unsigned groupType() const override;
    std::vector<MPAssetRef> assets() const override;

    void enumerate() override;
    void invalidate() override;

private:
    void walkOnWorker();
    // The end of a walk, on the main thread.
    void finishWalk(MPOrderedDictionary<std::string, std::shared_ptr<MPPHAsset>> found, std::vector<MPAssetRef> sorted,
        std::vector<std::shared_ptr<MPPHAsset>> leftovers);

    const std::string m_identifier;
    const unsigned m_systemVersion;
    mutable std::mutex m_mutex; // the album's lock
    std::optional<platform::PhotoAlbum> m_collection;
    platform::ImageRef m_thumbnail;
    // Written on the main thread only.
    MPOrderedDictionary<std::string, std::shared_ptr<MPPHAsset>> m_assetsMap;
    std::vector<MPAssetRef> m_assets;
};
