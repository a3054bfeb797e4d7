#pragma once
// A local stand-in for the platform's ubiquity (iCloud) services.
//
// The container is a folder named by the setting STEWARD_UBIQUITY_CONTAINER
// (unset: no iCloud, the default). Beside it, the folder "<container>.cloud"
// holds what the service has: its "Documents" mirrors the uploaded
// documents, and its file ".identity" holds the signed-in account's
// identity token (no file: nobody is signed in). A document in the
// container is downloaded when its local file exists; one that the cloud
// holds but the container does not is not downloaded (a placeholder the
// metadata query lists); a local document is uploaded when the cloud holds
// it with the same size and modification date. The service side (uploads,
// account changes) is played by tests/support's simulator or by hand.
//
// Thread-safe: every call works on the file system.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Status.h"

namespace platform {

class Ubiquity {
public:
    enum class DownloadingStatus { NotDownloaded, Downloaded, Current };

    static Ubiquity& shared();

    // The container folder, when the setting names one, it exists and an
    // account is signed in; none otherwise.
    std::optional<std::string> containerPath() const;
    // The account's identity token, none when nobody is signed in.
    std::optional<std::string> identityToken() const;
    // The service's side of the container, none without the setting.
    std::optional<std::string> cloudPath() const;

    // True for a path inside the container.
    bool isUbiquitousItem(std::string_view path) const;
    // The cloud's copy of a container path (the same relative path).
    std::optional<std::string> cloudCounterpart(std::string_view path) const;
    // None when neither the container nor the cloud holds the item.
    std::optional<DownloadingStatus> downloadingStatus(std::string_view path) const;
    // None when the item is not in the container.
    std::optional<bool> isUploaded(std::string_view path) const;

    // Copies the cloud's copy into the container (synchronously).
    Status startDownloading(std::string_view path);
    // Removes the local copies of every uploaded document at or below
    // `path`; documents not uploaded yet stay.
    Status evict(std::string_view path);

    // Replaces the setting for this process (none: no iCloud).
    void setConfiguredContainerForTesting(std::optional<std::string> path);

private:
    std::optional<std::string> configuredContainer() const;
};

} // namespace platform
