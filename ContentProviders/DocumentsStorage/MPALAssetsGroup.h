#pragma once
// An album of the older photo library back-end, always showing all its
// photos (videos are left out). It remembers its last name, its last
// non-zero count and its last thumbnail, and shows them when the platform
// album stops answering: an album whose photos are all deleted stays
// listed with its last count. Lives on the main thread.

#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPALAsset.h"
#include "ContentProviders/DocumentsStorage/MPAssetsGroup.h"
#include "core/values/MPOrderedDictionary.h"
#include "platform/photos/PhotoLibrary.h"

// Album type bits of the older platform framework.
inline constexpr unsigned kALAssetsGroupLibrary = 1;
inline constexpr unsigned kALAssetsGroupAlbum = 2;
inline constexpr unsigned kALAssetsGroupSavedPhotos = 16;

class MPALAssetsGroup final : public MPAssetsGroup {
public:
    explicit MPALAssetsGroup(const platform::PhotoAlbum& group);
    static std::shared_ptr<MPALAssetsGroup> initWithALAssetsGroup(const platform::PhotoAlbum& group);
    // The platform album's persistent identifier.
    static std::string persistentIDOf(const platform::PhotoAlbum& group);
    // The platform album's type bits.
    static unsigned typeOf(const platform::PhotoAlbum& group);

    bool canBeUpdatedWithALAssetsGroup(const platform::PhotoAlbum& group) const { return persistentIDOf(group) == m_persistentID; }
    bool updateWithALAssetsGroup(const platform::PhotoAlbum& group);

    const std::string& persistentID() const { return m_persistentID; }
    const std::string& persistentIdentifier() const override { return m_persistentID; }
    bool isEqual(const MPAssetsGroup& other) const override;

    std::string name() const override;
    int numberOfAssets() const override;
    [[nodiscard]] platform::ImageRef thumbnail() override;
    unsigned groupType() const override;
    std::vector<MPAssetRef> assets() const override { return m_assets; }

    void enumerate() override;
    void invalidate() override;

private:
    std::optional<platform::PhotoAlbum> m_assetsGroup;
    const std::string m_persistentID;
    MPOrderedDictionary<std::string, std::shared_ptr<MPALAsset>> m_assetsMap;
    std::vector<MPAssetRef> m_assets;
    mutable int m_assetsCount { 0 };
    platform::ImageRef m_assetsFirstObjectImage;
    mutable std::string m_assetsGroupName;
};
