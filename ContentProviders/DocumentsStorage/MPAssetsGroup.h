#pragma once
// One album of the photo library. An album is filled by its walk
// (`enumerate`), refreshed in place by the library walks that find it again
// and invalidated for good when one no longer does. Screens hold albums
// across library changes and test `isValid`.
//
// Lives on the main thread: screens read `assets` and the flags there, and
// `assetsGroupDidUpdate` and `assetsGroupDidFinishEnumeration` arrive there.
// The newer back-end refreshes albums and starts their walks on its workers,
// so the flags are atomic and the delegate list is thread-safe.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPAsset.h"
#include "core/delegates/GBDelegateMultiplexer.h"
#include "platform/foundation/Error.h"
#include "platform/graphics/Image.h"

class MPAssetsGroup;

// Every operation is optional.
class MPAssetsGroupDelegate {
public:
    virtual ~MPAssetsGroupDelegate() = default;
    virtual void assetsGroupDidStartEnumeration(MPAssetsGroup&) { }
    virtual void assetsGroupDidUpdate(MPAssetsGroup&) { }
    virtual void assetsGroupDidFailWithError(MPAssetsGroup&, const platform::Error&) { }
    virtual void assetsGroupDidFinishEnumeration(MPAssetsGroup&) { }
    virtual void assetsGroupDidBecomeInvalid(MPAssetsGroup&) { }
    virtual void assetsGroupDidBecomeValid(MPAssetsGroup&) { }
    virtual void assetsGroupRequiresEnumeration(MPAssetsGroup&) { }
};

inline constexpr const char* kMPAssetsGroupEnumerationErrorDomain = "MPAssetsGroupEnumerationError";

class MPAssetsGroup : public std::enable_shared_from_this<MPAssetsGroup> {
public:
    virtual ~MPAssetsGroup() = default;

    bool enumerationRequired() const { return m_enumerationRequired.load(); }
    // Stores the flag only.
    void setEnumerationRequired(bool required) { m_enumerationRequired.store(required); }
    bool enumeratesAutomatically() const { return m_enumeratesAutomatically.load(); }
    bool isEnumerating() const { return m_enumerating.load(); }
    bool isValid() const { return m_valid.load(); }
    // On a change, stores the value and tells the delegates.
    void setValid(bool valid);

    // Fills or refreshes `assets`.
    virtual void enumerate() = 0;
    void enumerateAutomatically();
    void stopEnumerateAutomatically() { m_enumeratesAutomatically.store(false); }
    // The album is gone: its photos are invalidated and dropped.
    virtual void invalidate() = 0;

    virtual std::string name() const = 0;
    virtual int numberOfAssets() const = 0;
    [[nodiscard]] virtual platform::ImageRef thumbnail() = 0;
    // 0 any other album, 1 saved photos / photo stream, 2 the library.
    virtual unsigned groupType() const = 0;
    // Newest first.
    virtual std::vector<MPAssetRef> assets() const = 0;
    // The platform album's persistent identity.
    virtual const std::string& persistentIdentifier() const = 0;
    // Same class and identity.
    virtual bool isEqual(const MPAssetsGroup& other) const = 0;

    // Negative when this album sorts before `other` by name; an album
    // compared with one without a name sorts after it.
    int nameLocalizedCaseInsensitiveCompare(const MPAssetsGroup& other) const;
    // Newest first; photos without a date after all dated ones.
    static std::vector<MPAssetRef> sortedAssetsByDate(const std::vector<MPAssetRef>& assets);

    void addDelegate(const std::shared_ptr<MPAssetsGroupDelegate>& delegate) { m_delegates.addDelegate(delegate); }
    void removeDelegate(const MPAssetsGroupDelegate* delegate) { m_delegates.removeDelegate(delegate); }

    void notifyDelegateDidStartEnumeration();
    void notifyDelegateDidUpdate();
    void notifyDelegateDidFailWithError(const platform::Error& error);
    void notifyDelegateDidFinishEnumeration();
    void notifyDelegateDidBecomeInvalid();
    void notifyDelegateDidBecomeValid();
    void notifyDelegateEnumerationRequired();

protected:
    MPAssetsGroup() = default;
    void setEnumerating(bool enumerating) { m_enumerating.store(enumerating); }
    void setEnumeratesAutomatically(bool automatic) { m_enumeratesAutomatically.store(automatic); }
    // Claims the walk: false when one is running already.
    bool beginEnumerating() { return !m_enumerating.exchange(true); }
    static platform::Error notValidError();

private:
    std::atomic<bool> m_enumerationRequired { false };
    std::atomic<bool> m_enumeratesAutomatically { false };
    std::atomic<bool> m_enumerating { false };
    std::atomic<bool> m_valid { true };
    GBDelegateMultiplexer<MPAssetsGroupDelegate> m_delegates;
};

using MPAssetsGroupRef = std::shared_ptr<MPAssetsGroup>;
