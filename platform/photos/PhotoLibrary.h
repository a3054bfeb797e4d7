#pragma once
// The device's photo library. Here it is a folder (the image picker's, see
// ImagePickerController::photoLibraryFolder): its subfolders are the user's
// albums and its own files the saved-photos album, where saved images go.
// Assets are the JPEG, PNG, GIF and TIFF files (still images) and the video
// files of those folders, keyed by their path relative to the library
// folder; symbolic links and anything else are not part of the library.
// Two smart albums cover the whole library: the user library (every asset)
// and the recently added (assets whose file changed in the last 30 days).
//
// An asset is dated by its EXIF DateTimeOriginal (read through libexif,
// taken as local time), else by its file's modification date, and its
// images are turned upright by its EXIF orientation. What was read of a file
// is kept while the file's size and date stay the same.
//
// Albums and assets are immutable values; fetches read the folder afresh.
// Thread-safe: functions without unguarded shared state.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform {

enum class PhotoMediaType { Unknown = 0, Image = 1, Video = 2 };

enum class PhotoAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// The kinds of album; the values follow the platform's collection types.
enum class PhotoAlbumType { Regular = 1, Smart = 2 };

// Album subtypes the library serves.
inline constexpr int kPhotoAlbumSubtypeRegular = 2;
inline constexpr int kPhotoAlbumSubtypeSavedPhotos = 100;
inline constexpr int kPhotoAlbumSubtypeRecentlyAdded = 206;
inline constexpr int kPhotoAlbumSubtypeUserLibrary = 209;
inline constexpr int kPhotoAlbumSubtypeAny = 2147483647;

struct PhotoAsset {
    std::string identifier; // path relative to the library folder
    std::string path;       // absolute path of the file
    PhotoMediaType mediaType { PhotoMediaType::Unknown };
};

struct PhotoAlbum {
    std::string identifier; // "" for the saved photos, the folder's relative path, or the smart album's name
    std::string title;
    PhotoAlbumType type { PhotoAlbumType::Regular };
    int subtype { kPhotoAlbumSubtypeRegular };
};

struct PhotoMetadata {
    std::optional<Date> creationDate;
    int orientation { 1 }; // EXIF orientation, 1 (up) to 8; anything else counts as 1
};

class PhotoLibrary {
public:
    static constexpr const char* kErrorDomain = "PhotoLibraryErrorDomain";
    enum ErrorCode { AccessNotGranted = 1, NotAPicture = 2 };
    // The error of a library the user has not let the application read.
    static Error accessError();

    // The library folder (the image picker's).
    static std::string folder();

    static PhotoAuthorizationStatus authorizationStatus();
    // Not determined: asks (here the answer is the setting
    // STEWARD_PHOTOS_AUTHORIZATION_ANSWER, default authorized), keeps the
    // answer and calls `completion` with it on a worker thread. Otherwise
    // calls it at once with the current status.
    static void requestAuthorization(std::function<void(PhotoAuthorizationStatus)> completion);
    // The status comes from the setting STEWARD_PHOTOS_AUTHORIZATION
    // ("0" to "3"; default authorized) until a test or a request sets it.
    static void setAuthorizationStatusForTesting(std::optional<PhotoAuthorizationStatus> status);

    // The albums of one type, in folder order; empty when access is not
    // authorized or the folder is missing. `subtype` filters
    // (kPhotoAlbumSubtypeAny for all).
    static std::vector<PhotoAlbum> fetchAlbums(PhotoAlbumType type, int subtype = kPhotoAlbumSubtypeAny);
    // The assets of an album, in name order; `mediaType` filters (Unknown
    // for every medium).
    static std::vector<PhotoAsset> fetchAssets(const PhotoAlbum& album, PhotoMediaType mediaType = PhotoMediaType::Unknown);

    // EXIF date and orientation of an asset's file (cached).
    static PhotoMetadata metadata(const PhotoAsset& asset);
    // The file's date, for assets without an EXIF date.
    static std::optional<Date> fileDate(const std::string& path);

    // The asset's image turned upright, scaled to fit (`fill` false) or to
    // fill `targetPixels` (no scaling for an empty size); null when the file
    // cannot be decoded. Unscaled and already upright, a JPEG keeps its
    // file's bytes (Image::keepsJPEGData), so a PDF page embeds them as
    // they are.
    static std::shared_ptr<Image> image(const PhotoAsset& asset, Size targetPixels, bool fill);
    // The asset's image turned upright, read no larger than showing it
    // scaled down to fit `box` (pixels, as seen) needs: a JPEG is decoded
    // at a reduced scale (Image::fromFileFitting). Carries the full image's
    // size as seen; a null image when the file cannot be decoded.
    static CoveringImage imageFitting(const PhotoAsset& asset, Size box);

    // Adds a copy of the image file at `path` to the saved-photos album
    // (the library folder itself) under a fresh name; the identifier of the
    // new asset or the error.
    static Result<std::string> saveImage(const std::string& path);

    // Calls `handler` on a watch thread whenever something in the library
    // folder changes, with the changed paths. Watching ends when the
    // returned object is destroyed.
    class ChangeWatch {
    public:
        virtual ~ChangeWatch() = default;
    };
    using ChangeHandler = std::function<void(const std::vector<std::string>& changedPaths)>;
    [[nodiscard]] static std::unique_ptr<ChangeWatch> watchChanges(ChangeHandler handler);
};

} // namespace platform
