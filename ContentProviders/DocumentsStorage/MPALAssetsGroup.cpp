/*
 * Presents one platform album as a list of photo objects that survive repeated walks. A new album
 * record arrives through updateWithALAssetsGroup, which marks a walk as needed and either runs it
 * or tells the delegate. The walk in enumerate reuses photos it already holds, keyed by
 * identifier, and invalidates those that have vanished. Name, count and thumbnail are read from
 * the platform on demand, with the last good answer stored as a fallback.
 */
#include "ContentProviders/DocumentsStorage/MPALAssetsGroup.h"

#include <set>

#include "platform/ui/Screen.h"

MPALAssetsGroup::MPALAssetsGroup(const platform::PhotoAlbum& group)
    : m_assetsGroup(group)
    , m_persistentID(persistentIDOf(group))
{
    setEnumerationRequired(true);
}

std::shared_ptr<MPALAssetsGroup> MPALAssetsGroup::initWithALAssetsGroup(const platform::PhotoAlbum& group)
{
    return std::make_shared<MPALAssetsGroup>(group);
}

// The type is part of the key, so albums of different types stay apart even if their identifiers
// are equal.
std::string MPALAssetsGroup::persistentIDOf(const platform::PhotoAlbum& group)
{
    return std::to_string(static_cast<int>(group.type)) + ":" + group.identifier;
}

unsigned MPALAssetsGroup::typeOf(const platform::PhotoAlbum& group)
{
    if (group.type == platform::PhotoAlbumType::Smart)
        return group.subtype == platform::kPhotoAlbumSubtypeUserLibrary ? kALAssetsGroupLibrary : 0;
    return group.subtype == platform::kPhotoAlbumSubtypeSavedPhotos ? kALAssetsGroupSavedPhotos : kALAssetsGroupAlbum;
}

// The valid and required flags must be set before enumerate, which reports an error on an invalid
// album and returns at once when no walk is required.
bool MPALAssetsGroup::updateWithALAssetsGroup(const platform::PhotoAlbum& group)
{
    if (!canBeUpdatedWithALAssetsGroup(group))
        return false;
    m_assetsGroup = group;
    setValid(true);
    setEnumerationRequired(true);
    if (enumeratesAutomatically())
        enumerate();
    else
        notifyDelegateEnumerationRequired();
    return true;
}

bool MPALAssetsGroup::isEqual(const MPAssetsGroup& other) const
{
    if (&other == this)
        return true;
    auto* group = dynamic_cast<const MPALAssetsGroup*>(&other);
    return group && group->m_persistentID == m_persistentID;
}

std::string MPALAssetsGroup::name() const
{
    if (m_assetsGroup && !m_assetsGroup->title.empty())
        m_assetsGroupName = m_assetsGroup->title;
    return m_assetsGroupName;
}

int MPALAssetsGroup::numberOfAssets() const
{
    const int count = m_assetsGroup ? static_cast<int>(platform::PhotoLibrary::fetchAssets(*m_assetsGroup, platform::PhotoMediaType::Image).size()) : 0;
    // An album without photos has no poster image: show the last count.
    if (count == 0)
        return m_assetsCount;
    m_assetsCount = count;
    return count;
}

// Tries the first walked photo, then the platform's first image, which also serves an album not
// walked yet, and last the remembered picture. A fresh picture replaces the remembered one.
platform::ImageRef MPALAssetsGroup::thumbnail()
{
    platform::ImageRef image;
    if (!m_assets.empty())
        image = m_assets.front()->thumbnail();
    if (!image && m_assetsGroup) {
        auto items = platform::PhotoLibrary::fetchAssets(*m_assetsGroup, platform::PhotoMediaType::Image);
        if (!items.empty()) {
            const double scale = platform::Screen::main().scale();
            image = platform::PhotoLibrary::image(items.front(), { 75 * scale, 75 * scale }, true);
            if (image)
                image = image->withScale(scale);
        }
    }
    if (!image)
        return m_assetsFirstObjectImage;
    m_assetsFirstObjectImage = image;
    return image;
}

// Turns the type bits into a small code: saved photos (16) give 1, the library (1) gives 2, and a
// plain album (2) or an unmarked smart album (0) gives 0.
unsigned MPALAssetsGroup::groupType() const
{
    if (!m_assetsGroup)
        return 0;
    const unsigned type = typeOf(*m_assetsGroup);
    if (type & kALAssetsGroupSavedPhotos)
        return 1;
    if (type & kALAssetsGroupLibrary)
        return 2;
    return 0;
}

void MPALAssetsGroup::enumerate()
{
    if (!isValid()) {
        notifyDelegateDidFailWithError(notValidError());
        return;
    }
    if (isEnumerating() || !enumerationRequired())
        return;
    auto self = shared_from_this(); // delegates may let go of the album
    MPOrderedDictionary<std::string, std::shared_ptr<MPALAsset>> found(0);
    // This copy serves twice: for finding photos to reuse, and after the new map is in place for
    // finding those that are gone. With A and B held and B and C reported, B is refreshed, C is
    // made and A is invalidated.
    const auto previous = m_assetsMap;
    setEnumerating(true);
    notifyDelegateDidStartEnumeration();
    // The platform reports the album's assets synchronously; the
    // all-photos filter leaves the videos out.
    const auto items = m_assetsGroup ? platform::PhotoLibrary::fetchAssets(*m_assetsGroup) : std::vector<platform::PhotoAsset> {};
    for (const auto& item : items) {
        if (item.mediaType != platform::PhotoMediaType::Image)
            continue;
        const std::string identifier = ALAsset_Additions::identifier(item);
        std::shared_ptr<MPALAsset> asset;
        if (const auto* held = previous.objectForKey(identifier); held && (*held)->updateWithALAsset(item))
            asset = *held;
        else
            asset = MPALAsset::initWithALAsset(item);
        if (asset)
            found.setObject(asset, asset->identifier());
    }
    std::vector<MPAssetRef> values;
    for (const auto& asset : found.allValues())
        values.push_back(asset);
    m_assetsMap = std::move(found);
    m_assets = sortedAssetsByDate(values);
    for (const auto& key : previous.keys())
        if (!m_assetsMap.objectForKey(key))
            (*previous.objectForKey(key))->invalidate();
    notifyDelegateDidUpdate();
    // Both flags settle before the finish notice, so a delegate that requires and starts another
    // walk from there is not turned away as still enumerating.
    setEnumerationRequired(false);
    setEnumerating(false);
    notifyDelegateDidFinishEnumeration();
}

// The delegate hears of the emptied list while the album is still valid and holds its platform
// record. The persistent identifier and the remembered name, count and thumbnail stay, so a later
// matching update can bring the album back.
void MPALAssetsGroup::invalidate()
{
    for (const auto& asset : m_assetsMap.allValues())
        asset->invalidate();
    m_assets.clear();
    m_assetsMap = {};
    notifyDelegateDidUpdate();
    m_assetsGroup.reset();
    setValid(false);
    setEnumerationRequired(false);
    setEnumeratesAutomatically(false);
}
