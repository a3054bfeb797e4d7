#pragma once
// The device's photo library as the application sees it: the albums found
// by the last walk (`groups`), walked again on request or, in automatic
// mode, whenever the platform reports a change. Each walk ends with one
// update record. `assetsLibrary()` picks the back-end by system version:
// the older one below 8.0, the newer one from 8.0 on. Libraries are not
// shared; each user keeps its own.
//
// Lives on the main thread: the record, the finish notice and the
// notification "MPAssetsLibraryDidChangeNotification" are delivered there,
// and screens read `groups` and the flags there. The flags are atomic and
// the delegate list thread-safe because the newer back-end's walk starts
// from the platform's change reports on other threads.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPAssetsGroup.h"
#include "ContentProviders/DocumentsStorage/MPAssetsLibraryUpdate.h"
#include "core/delegates/GBDelegateMultiplexer.h"
#include "platform/foundation/Error.h"

class MPAssetsLibrary;

inline constexpr const char* MPAssetsLibraryDidChangeNotification = "MPAssetsLibraryDidChangeNotification";

// Authorization status: 0 not determined, 1 restricted, 2 denied,
// 3 authorized.
using MPAssetsLibraryAuthorizationStatus = int;

// Every operation is optional.
class MPAssetsLibraryDelegate {
public:
    virtual ~MPAssetsLibraryDelegate() = default;
    virtual void assetsLibraryRequiresEnumeration(MPAssetsLibrary&) { }
    virtual void assetsLibraryDidStartEnumeration(MPAssetsLibrary&) { }
    virtual void assetsLibraryDidUpdate(MPAssetsLibrary&, const MPAssetsLibraryUpdate&) { }
    virtual void assetsLibraryDidFailWithError(MPAssetsLibrary&, const platform::Error&) { }
    virtual void assetsLibraryDidFinishEnumeration(MPAssetsLibrary&) { }
};

class MPAssetsLibrary : public std::enable_shared_from_this<MPAssetsLibrary> {
public:
    using SaveCompletion = std::function<void(bool success, const std::optional<platform::Error>& error)>;
    using AuthorizationCompletion = std::function<void(MPAssetsLibraryAuthorizationStatus)>;

    virtual ~MPAssetsLibrary() = default;

    // A new library of the back-end for the running system's version.
    static std::shared_ptr<MPAssetsLibrary> assetsLibrary();
    // The same for a given version (major × 10000 + minor × 100 + patch).
    static std::shared_ptr<MPAssetsLibrary> assetsLibraryForSystemVersion(unsigned systemVersion);
    static MPAssetsLibraryAuthorizationStatus authorizationStatus();
    static void requestAuthorization(AuthorizationCompletion completion);

    bool enumerationRequired() const { return m_enumerationRequired.load(); }
    // On a change to set, tells the delegates (a back-end may only store it).
    virtual void setEnumerationRequired(bool required);
    bool enumeratesAutomatically() const { return m_enumeratesAutomatically.load(); }
    bool isEnumerating() const { return m_enumerating.load(); }

    // Starts a walk unless one is running.
    virtual void enumerate() = 0;
    void enumerateAutomatically();
    void stopEnumerateAutomatically() { m_enumeratesAutomatically.store(false); }
    // Nothing while a walk runs; a walk in automatic mode; else only marks
    // the library as needing one.
    void requireEnumeration();
    virtual void invalidate() = 0;
    // The albums in display order.
    virtual std::vector<MPAssetsGroupRef> groups() const = 0;
    // Adds the picture file at `path` to the saved photos; `completion`
    // runs on the main thread.
    virtual void saveImageFromUrl(const std::string& path, SaveCompletion completion) = 0;

    void addDelegate(const std::shared_ptr<MPAssetsLibraryDelegate>& delegate) { m_delegates.addDelegate(delegate); }
    void removeDelegate(const MPAssetsLibraryDelegate* delegate) { m_delegates.removeDelegate(delegate); }

    // Saved photos (type 1) first, the library (type 2) second, the rest by
    // name; of several albums of one special type only the last one met.
    static std::vector<MPAssetsGroupRef> reorderGroups(const std::vector<MPAssetsGroupRef>& groups);

    void notifyDelegateEnumerationRequired();
    void notifyDelegateDidStartEnumeration();
    void notifyDelegateDidUpdate(const MPAssetsLibraryUpdate& update);
    void notifyDelegateDidFailWithError(const platform::Error& error);
    // Also posts MPAssetsLibraryDidChangeNotification.
    void notifyDelegateDidFinishEnumeration();

protected:
    MPAssetsLibrary() = default;
    void storeEnumerationRequired(bool required) { m_enumerationRequired.store(required); }
    void setEnumerating(bool enumerating) { m_enumerating.store(enumerating); }
    // Claims the walk: false when one is running already.
    bool beginEnumerating() { return !m_enumerating.exchange(true); }

    // The working lists of one walk.
    struct EnumerationLists {
        std::vector<MPAssetsGroupRef> removal; // starts as the current list
        std::vector<MPAssetsGroupRef> found;
        std::vector<MPAssetsGroupRef> updated;
        std::vector<MPAssetsGroupRef> added;

        // Takes a reported album in (existing or new, see the walks) when
        // it is not found already and `numberOfAssets` (the album's count,
        // which the caller may have at hand) is above 0.
        void take(const MPAssetsGroupRef& candidate, bool existing, int numberOfAssets);
    };
    // The end of a walk, on the main thread: clears the flags, replaces the
    // album list by the found albums in display order, invalidates the
    // removed ones and tells the delegates.
    void completeEnumeration(EnumerationLists lists);
    // The back-end's album list is replaced (on the main thread).
    virtual void replaceGroups(std::vector<MPAssetsGroupRef> groups) = 0;

private:
    std::atomic<bool> m_enumerationRequired { false };
    std::atomic<bool> m_enumeratesAutomatically { false };
    std::atomic<bool> m_enumerating { false };
    GBDelegateMultiplexer<MPAssetsLibraryDelegate> m_delegates;
};
