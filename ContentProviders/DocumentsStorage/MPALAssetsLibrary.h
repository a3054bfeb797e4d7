#pragma once
// The photo library over the older platform framework (systems before
// 8.0). Each walk works on a fresh platform library whose album reports
// arrive on the main thread; album walks run synchronously there. A library
// the user has not let the application read makes the walk fail: the
// albums are forgotten and automatic mode ends. Change reports only mark
// the library as needing a walk, or walk it in automatic mode.
// Lives on the main thread.

#include <memory>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPALAssetsGroup.h"
#include "ContentProviders/DocumentsStorage/MPAssetsLibrary.h"
#include "platform/photos/PhotoLibrary.h"

// The platform's asset library error domain and its write-failed code.
inline constexpr const char* ALAssetsLibraryErrorDomain = "ALAssetsLibraryErrorDomain";
inline constexpr int kALAssetsLibraryWriteFailedError = -3300;

class MPALAssetsLibrary final : public MPAssetsLibrary {
public:
    // Observes the platform's library changes for its whole life.
    static std::shared_ptr<MPALAssetsLibrary> create();
    MPALAssetsLibrary();
    ~MPALAssetsLibrary() override;

    static MPAssetsLibraryAuthorizationStatus authorizationStatus();
    static MPAssetsLibraryAuthorizationStatus authorizationStatusFromALAuthorizationStatus(int status);
    static void requestAuthorization(AuthorizationCompletion completion);

    // Stores the flag only.
    void setEnumerationRequired(bool required) override { storeEnumerationRequired(required); }
    void enumerate() override;
    void invalidate() override;
    std::vector<MPAssetsGroupRef> groups() const override { return m_mutableGroups; }
    void saveImageFromUrl(const std::string& path, SaveCompletion completion) override;

    // A change report: with changes listed, asks for a walk.
    void assetsLibraryDidChange(const std::vector<std::string>& changes);

private:
    void replaceGroups(std::vector<MPAssetsGroupRef> groups) override { m_mutableGroups = std::move(groups); }
    void walkAlbums(EnumerationLists lists, unsigned generation);
    void failEnumeration(const platform::Error& error);

    std::vector<MPAssetsGroupRef> m_mutableGroups;
    // Each walk works on a fresh platform library; reports of an earlier
    // one are dropped.
    unsigned m_platformLibraryGeneration { 0 };
    std::unique_ptr<platform::PhotoLibrary::ChangeWatch> m_changeWatch;
};
