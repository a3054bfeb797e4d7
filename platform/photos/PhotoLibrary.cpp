/*
 * Turns a plain folder tree into albums, assets, dates and upright pictures without keeping an
 * index: every fetch walks the folders anew. Fetches and saves ask for the authorization status
 * first, while metadata and the image readers work on the asset's path as given. An album carries
 * an identifier and a subtype, which fetchAssets turns back into folders under the root; the
 * assets it yields carry the absolute path the readers open. Two process-wide objects are shared,
 * the authorization answer and the metadata cache, each with a mutex that is not held while a file
 * is read or a callback runs.
 */
#include "platform/photos/PhotoLibrary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libexif/exif-data.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/files/DirectoryWatch.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Environment.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ImagePickerController.h"

namespace platform {

namespace photo_library_detail {

// Thirty days, 2592000 seconds; a double because it is subtracted from a time with fractions of a
// second.
constexpr double kRecentlyAddedSeconds = 30.0 * 24 * 3600;

// The dot stays: "IMG.JPG" gives ".jpg", and a name without an extension gives an empty string.
std::string lowercaseExtension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    // std::tolower is undefined for negative values other than EOF, and a char above 127 may be
    // negative, hence the step through unsigned char.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Goes by the name alone and opens nothing, so a text file called "clip.mp4" counts as a video.
// Unknown is what listAssets leaves out and saveImage refuses.
PhotoMediaType mediaTypeOf(const std::filesystem::path& path)
{
    static const char* const images[] = { ".jpg", ".jpeg", ".png", ".gif", ".tif", ".tiff" };
    static const char* const videos[] = { ".mov", ".mp4", ".m4v", ".avi", ".3gp", ".mkv", ".webm" };
    const std::string extension = lowercaseExtension(path);
    for (const char* known : images)
        if (extension == known)
            return PhotoMediaType::Image;
    for (const char* known : videos)
        if (extension == known)
            return PhotoMediaType::Video;
    return PhotoMediaType::Unknown;
}

// Accepts exactly one digit from 0 to 3, the values of PhotoAuthorizationStatus: "3" gives
// Authorized. Unset, empty, "4" and "03" give no value, and the caller picks the default.
std::optional<PhotoAuthorizationStatus> statusFromSetting(const char* name)
{
    const std::optional<std::string> setting = environment::value(name);
    const char* text = setting ? setting->c_str() : nullptr;
    // The order of the tests matters: text[1] is read only once text[0] is known to be a digit, so
    // an empty string is not read past its end.
    if (!text || text[0] < '0' || text[0] > '3' || text[1] != '\0')
        return std::nullopt;
    return static_cast<PhotoAuthorizationStatus>(text[0] - '0');
}

// An empty status means that nothing was decided in this process and the environment setting
// applies; a stored status wins over the setting.
struct AuthorizationState {
    std::mutex mutex;
    std::optional<PhotoAuthorizationStatus> status;
};

// The static is made on first use, and C++ runs its initialization once even when several threads
// arrive together.
AuthorizationState& authorization()
{
    static AuthorizationState state;
    return state;
}

// Regular files directly inside `folder` (no links, no hidden files) in
// name order, as assets of the library rooted at `root`.
void listAssets(const std::filesystem::path& root, const std::string& relativeFolder, PhotoMediaType wanted,
    std::optional<double> changedSince, std::vector<PhotoAsset>& out)
{
    const std::filesystem::path folder = relativeFolder.empty() ? root : root / relativeFolder;
    // Identifiers are relative to the library: "a.jpg" for a file in the root, "Trip/a.jpg" for
    // one in the folder Trip.
    const std::string prefix = relativeFolder.empty() ? std::string() : relativeFolder + "/";
    std::error_code error;
    std::vector<PhotoAsset> found;
    // With the error_code overloads a missing or unreadable folder does not throw: the loop ends
    // and what was found until then is kept.
    for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        std::error_code statError;
        // is_regular_file follows links, so a link to a picture passes it; the separate is_symlink
        // test is what keeps links out.
        if (!it->is_regular_file(statError) || it->is_symlink(statError))
            continue;
        const PhotoMediaType type = mediaTypeOf(path);
        // Unknown has two meanings here: as a file's type it drops the file, as `wanted` it lets
        // both images and videos through.
        if (type == PhotoMediaType::Unknown || (wanted != PhotoMediaType::Unknown && type != wanted))
            continue;
        // Done last because it costs one more status call per file. It compares the file's
        // modification date, not the EXIF date, so an old picture whose file was written today
        // counts as recent.
        if (changedSince) {
            auto date = PhotoLibrary::fileDate(path.string());
            if (!date || date->timeIntervalSince1970() < *changedSince)
                continue;
        }
        found.push_back({ prefix + name, path.string(), type });
    }
    // Directory order is unspecified. Sorting before appending keeps each folder's assets
    // together, so a smart album lists the root's files and then album after album. Names compare
    // by bytes: "B.jpg" comes before "a.jpg".
    std::sort(found.begin(), found.end(), [](const PhotoAsset& a, const PhotoAsset& b) { return a.identifier < b.identifier; });
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

// Album folders directly inside the library folder, in name order.
std::vector<std::string> albumFolders(const std::filesystem::path& root)
{
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(root, error); !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code statError;
        // is_directory follows links too, so a link to a folder has to be refused explicitly, or a
        // folder outside the library could appear as an album.
        if (name.empty() || name[0] == '.' || it->is_symlink(statError) || !it->is_directory(statError))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// "YYYY:MM:DD HH:MM:SS", local time.
std::optional<Date> parseExifDate(const char* text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // All six numbers must be there; a blank date, with spaces in place of digits, fails at the
    // first colon and gives no date.
    if (std::sscanf(text, "%4d:%2d:%2d %2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second) != 6)
        return std::nullopt;
    // A second of 60 is let through for leap seconds; mktime carries it into the next minute.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::tm fields {};
    // struct tm counts years from 1900 and months from 0, so 2019:05 is stored as 119 and 4.
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative value has mktime work out whether daylight saving time applied on that date; 0
    // would shift summer pictures by an hour in zones that have it.
    fields.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&fields);
    if (seconds == static_cast<std::time_t>(-1))
        return std::nullopt;
    return Date(static_cast<double>(seconds));
}

// EXIF sits at the start of a picture file: its block is at most 64 kB,
// after a few small segments.
constexpr std::size_t kExifReadLimit = 128 * 1024;

// Copies two values out of a libexif object and releases it before returning; the entries belong
// to that object and must not be used after the unref. Whatever is missing or malformed keeps its
// default: no date, orientation 1.
PhotoMetadata readExif(const std::uint8_t* bytes, std::size_t length)
{
    PhotoMetadata metadata;
    if (length < 4)
        return metadata;
    // Only two tags are read: the fix-ups that following the standard
    // strictly would make are of no use here.
    ExifData* data = exif_data_new();
    if (!data)
        return metadata;
    // Has to come before the load, because libexif applies the fix-ups at the end of loading.
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data, bytes, static_cast<unsigned>(length));
    // An entry's data stays in the byte order of the file, so the two bytes of the orientation can
    // only be read with it.
    const ExifByteOrder order = exif_data_get_byte_order(data);
    if (ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL);
        entry && entry->format == EXIF_FORMAT_ASCII && entry->data && entry->size >= 19) {
        // The date text has 19 characters and need not end in a zero byte. Copying by size gives a
        // string whose c_str() ends properly for sscanf.
        std::string text(reinterpret_cast<const char*>(entry->data), entry->size);
        metadata.creationDate = parseExifDate(text.c_str());
    }
    // The orientation lives in the main directory, IFD 0, while the original date lives in the
    // EXIF sub-directory.
    if (ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        entry && entry->format == EXIF_FORMAT_SHORT && entry->data && entry->size >= 2) {
        const int value = exif_get_short(entry->data, order);
        metadata.orientation = value >= 1 && value <= 8 ? value : 1;
    }
    exif_data_unref(data);
    return metadata;
}

// The four file fields tell which state of the file the metadata was read from. A file renamed
// over the same path has another inode, so it is read again even when size and date agree.
struct CachedMetadata {
    dev_t device;
    ino_t inode;
    off_t size;
    // An integer, so that equality is exact; a double cannot hold present-day times to the
    // nanosecond.
    std::int64_t modifiedNanoseconds;
    PhotoMetadata metadata;
};

// Keyed by the asset's absolute path. Results are copied out under the mutex, since another thread
// may overwrite an entry at any time.
struct MetadataCache {
    std::mutex mutex;
    std::map<std::string, CachedMetadata> entries;
};

MetadataCache& metadataCache()
{
    static MetadataCache cache;
    return cache;
}

// Ties the watching to the lifetime of the object the caller holds. A null watch is allowed and is
// used when there is no library folder.
class DirectoryChangeWatch final : public PhotoLibrary::ChangeWatch {
public:
    explicit DirectoryChangeWatch(std::shared_ptr<DirectoryWatch> watch) : m_watch(std::move(watch)) { }
    ~DirectoryChangeWatch() override
    {
        // The watch is held by a shared pointer, so letting go of this reference need not end it;
        // stop() does so explicitly.
        if (m_watch)
            m_watch->stop();
    }

private:
    std::shared_ptr<DirectoryWatch> m_watch;
};

// For failures in the library's own error domain; failed file operations go through posixError
// instead.
Error libraryError(std::int64_t code, const std::string& description)
{
    return Error(PhotoLibrary::kErrorDomain, code, Value::dictionary({ { Error::kLocalizedDescriptionKey, Value(description) } }));
}

} // namespace photo_library_detail

Error PhotoLibrary::accessError()
{
    return photo_library_detail::libraryError(AccessNotGranted, "The photo library is not accessible.");
}

// Asked of the picker on each call rather than remembered, so the folder may be changed between
// calls, as the tests do.
std::string PhotoLibrary::folder()
{
    return ImagePickerController::photoLibraryFolder();
}

// The stored answer comes first, then the setting, then Authorized. A value taken from the setting
// is not stored here.
PhotoAuthorizationStatus PhotoLibrary::authorizationStatus()
{
    auto& state = photo_library_detail::authorization();
    std::lock_guard lock(state.mutex);
    if (state.status)
        return *state.status;
    return photo_library_detail::statusFromSetting("STEWARD_PHOTOS_AUTHORIZATION").value_or(PhotoAuthorizationStatus::Authorized);
}

void PhotoLibrary::requestAuthorization(std::function<void(PhotoAuthorizationStatus)> completion)
{
    const PhotoAuthorizationStatus current = authorizationStatus();
    if (current != PhotoAuthorizationStatus::NotDetermined) {
        if (completion)
            completion(current);
        return;
    }
    DispatchQueue::global()->async([completion = std::move(completion)] {
        auto answer = photo_library_detail::statusFromSetting("STEWARD_PHOTOS_AUTHORIZATION_ANSWER").value_or(PhotoAuthorizationStatus::Authorized);
        // A request has to settle the matter. An answer of "0" would leave the status undetermined
        // and the application asking again, so it counts as Denied.
        if (answer == PhotoAuthorizationStatus::NotDetermined)
            answer = PhotoAuthorizationStatus::Denied;
        {
            // The answer is stored before the completion runs, so the completion already sees it.
            // The block releases the mutex first: a completion calling authorizationStatus() would
            // otherwise lock it twice on one thread.
            auto& state = photo_library_detail::authorization();
            std::lock_guard lock(state.mutex);
            state.status = answer;
        }
        if (completion)
            completion(answer);
    });
}

// No value forgets the stored answer, and the environment setting applies again.
void PhotoLibrary::setAuthorizationStatusForTesting(std::optional<PhotoAuthorizationStatus> status)
{
    auto& state = photo_library_detail::authorization();
    std::lock_guard lock(state.mutex);
    state.status = status;
}

std::vector<PhotoAlbum> PhotoLibrary::fetchAlbums(PhotoAlbumType type, int subtype)
{
    std::vector<PhotoAlbum> albums;
    if (authorizationStatus() != PhotoAuthorizationStatus::Authorized)
        return albums;
    const std::filesystem::path root = folder();
    std::error_code error;
    if (!std::filesystem::is_directory(root, error))
        return albums;
    // With subtype 209 and type Smart, for example, only "All Photos" passes;
    // kPhotoAlbumSubtypeAny passes everything.
    auto wanted = [subtype](int candidate) { return subtype == kPhotoAlbumSubtypeAny || subtype == candidate; };
    if (type == PhotoAlbumType::Smart) {
        if (wanted(kPhotoAlbumSubtypeUserLibrary))
            albums.push_back({ "smart/user-library", "All Photos", PhotoAlbumType::Smart, kPhotoAlbumSubtypeUserLibrary });
        if (wanted(kPhotoAlbumSubtypeRecentlyAdded))
            albums.push_back({ "smart/recently-added", "Recently Added", PhotoAlbumType::Smart, kPhotoAlbumSubtypeRecentlyAdded });
        // The contents are not looked at, so both smart albums are listed even for an empty
        // library.
        return albums;
    }
    // The empty identifier is the root's path relative to itself. fetchAssets recognizes this
    // album by its subtype, not by the identifier.
    if (wanted(kPhotoAlbumSubtypeSavedPhotos))
        albums.push_back({ "", "Saved Photos", PhotoAlbumType::Regular, kPhotoAlbumSubtypeSavedPhotos });
    if (wanted(kPhotoAlbumSubtypeRegular))
        for (const std::string& name : photo_library_detail::albumFolders(root))
            albums.push_back({ name, name, PhotoAlbumType::Regular, kPhotoAlbumSubtypeRegular });
    return albums;
}

// A smart subtype it does not know, or a folder identifier that is not a plain name, gives an
// empty list rather than an error.
std::vector<PhotoAsset> PhotoLibrary::fetchAssets(const PhotoAlbum& album, PhotoMediaType mediaType)
{
    std::vector<PhotoAsset> assets;
    if (authorizationStatus() != PhotoAuthorizationStatus::Authorized)
        return assets;
    const std::filesystem::path root = folder();
    if (album.type == PhotoAlbumType::Regular) {
        if (album.subtype == kPhotoAlbumSubtypeSavedPhotos) {
            photo_library_detail::listAssets(root, std::string(), mediaType, std::nullopt, assets);
        } else if (!album.identifier.empty() && album.identifier.find('/') == std::string::npos && album.identifier != "..") {
            // The identifier comes from the caller, so only a name without a slash, and not "..",
            // is joined to the root: "../x" would otherwise list a folder outside the library.
            std::error_code error;
            const std::filesystem::path folderPath = root / album.identifier;
            // albumFolders returns no links, but an album value can be built by hand, or its
            // folder replaced by a link after the fetch.
            if (!std::filesystem::is_symlink(folderPath, error))
                photo_library_detail::listAssets(root, album.identifier, mediaType, std::nullopt, assets);
        }
        return assets;
    }
    // Stays empty for the user library, which makes listAssets skip its date test.
    std::optional<double> since;
    if (album.subtype == kPhotoAlbumSubtypeRecentlyAdded)
        since = Date::now().timeIntervalSince1970() - photo_library_detail::kRecentlyAddedSeconds;
    else if (album.subtype != kPhotoAlbumSubtypeUserLibrary)
        return assets;
    // Two levels are walked, the root's own files and those of its direct subfolders; deeper
    // folders belong to no album.
    photo_library_detail::listAssets(root, std::string(), mediaType, since, assets);
    for (const std::string& name : photo_library_detail::albumFolders(root))
        photo_library_detail::listAssets(root, name, mediaType, since, assets);
    return assets;
}

// Uses lstat, so a link would give its own date and not that of its target. A double holds
// present-day times to within a microsecond.
std::optional<Date> PhotoLibrary::fileDate(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return Date(static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9);
}

// A known path or a video is checked with lstat and looked up in the cache; a picture that is new
// or changed is opened and its head read. The result is then stored with the status it belongs to.
// A result without any date means the path was missing, a link, not a regular file or could not be
// opened.
PhotoMetadata PhotoLibrary::metadata(const PhotoAsset& asset)
{
    auto& cache = photo_library_detail::metadataCache();
    bool known;
    {
        std::lock_guard lock(cache.mutex);
        // Notes only that an entry exists; whether it still fits the file is judged further down
        // against a fresh status.
        known = cache.entries.contains(asset.path);
    }
    struct stat info {};
    // A picture seen for the first time is checked once it is open (below):
    // a walk of a new library then makes one status call per file, not two.
    const bool checkWhenOpen = !known && asset.mediaType == PhotoMediaType::Image;
    // When the check is put off, `info` stays zeroed here and fstat fills it after the open, so it
    // holds a real status on both routes by the time the result is stored.
    if (!checkWhenOpen && (::lstat(asset.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)))
        return {};
    auto modifiedOf = [](const struct stat& status) {
        return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    };
    // Searches again under the lock, since the entry may have been replaced after the first look,
    // and returns a copy so that nothing refers into the map afterwards.
    auto cached = [&](const struct stat& status) -> std::optional<PhotoMetadata> {
        std::lock_guard lock(cache.mutex);
        auto found = cache.entries.find(asset.path);
        if (found != cache.entries.end() && found->second.device == status.st_dev && found->second.inode == status.st_ino
            && found->second.size == status.st_size && found->second.modifiedNanoseconds == modifiedOf(status))
            return found->second.metadata;
        return std::nullopt;
    };
    if (!checkWhenOpen)
        if (auto remembered = cached(info))
            return *remembered;
    PhotoMetadata metadata;
    if (asset.mediaType == PhotoMediaType::Image) {
        // One open and one read: the file is read from where it was
        // checked, even if it is replaced meanwhile.
        const int descriptor = ::open(asset.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        // O_NOFOLLOW makes the open fail when the path itself is a link. fstat describes the file
        // that was really opened and overwrites the earlier status, so the cached key matches the
        // bytes read below.
        if (descriptor < 0 || ::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
            if (descriptor >= 0)
                ::close(descriptor);
            return {};
        }
        // A small file is read whole, a 5 MB one only for its first 131072 bytes. An empty file
        // gives an empty buffer, which readExif turns down by its length.
        std::vector<std::uint8_t> head(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), photo_library_detail::kExifReadLimit));
        std::size_t filled = 0;
        // read may deliver less than asked, so it is repeated until the buffer is full. An
        // interrupted call is tried again; end of file or an error stops the loop, and `filled`
        // tells how many bytes are real.
        while (filled < head.size()) {
            const ssize_t got = ::read(descriptor, head.data() + filled, head.size() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            filled += static_cast<std::size_t>(got);
        }
        ::close(descriptor);
        metadata = photo_library_detail::readExif(head.data(), filled);
    }
    const std::int64_t modified = modifiedOf(info);
    // Videos, which are not opened, always end here, as do pictures without a usable EXIF date.
    // Caching this date is sound because the modification time is part of the key.
    if (!metadata.creationDate)
        metadata.creationDate = Date(static_cast<double>(modified) / 1e9);
    std::lock_guard lock(cache.mutex);
    cache.entries[asset.path] = { info.st_dev, info.st_ino, info.st_size, modified, metadata };
    return metadata;
}

std::shared_ptr<Image> PhotoLibrary::image(const PhotoAsset& asset, Size targetPixels, bool fill)
{
    if (asset.mediaType != PhotoMediaType::Image)
        return nullptr;
    // The decoder keeps the EXIF orientation; the picture is handed out upright.
    // The full picture of a JPEG also keeps the file's bytes: printed into
    // a PDF page (a cloud printer's photo) it is embedded as it is, not
    // encoded again from its pixels. A picture turned upright has pixels
    // of its own and no longer carries them.
    const bool full = targetPixels.width <= 0 || targetPixels.height <= 0;
    auto stored = full ? Image::fromFileKeepingJPEG(asset.path) : Image::fromFile(asset.path);
    auto decoded = stored ? stored->upright() : nullptr;
    if (!decoded || targetPixels.width <= 0 || targetPixels.height <= 0)
        return decoded;
    // Measured after turning, because orientations 5 to 8 swap width and height.
    const double w = decoded->pixelWidth(), h = decoded->pixelHeight();
    const double sx = targetPixels.width / w, sy = targetPixels.height / h;
    // A 400 x 200 picture for a 100 x 100 target has sx 0.25 and sy 0.5. Filling takes 0.5 and
    // draws 200 x 100; fitting takes 0.25 and draws 100 x 50. The factor may exceed 1, so small
    // pictures are enlarged.
    const double factor = fill ? std::max(sx, sy) : std::min(sx, sy);
    // Keeps a thin picture from vanishing: 1000 x 2 fitted into 100 x 100 would be 0.2 pixels high
    // and round to 0.
    const Size drawn { std::max(1.0, std::round(w * factor)), std::max(1.0, std::round(h * factor)) };
    const Size canvas = fill ? targetPixels : drawn;
    ImageRenderer renderer(canvas, 1);
    // Centred; when filling, the offset can be negative. A drawing 200 wide on a canvas of 100
    // starts at -50 and loses 50 pixels on either side.
    renderer.context().drawImage(decoded->withScale(1),
        Rect { (canvas.width - drawn.width) / 2, (canvas.height - drawn.height) / 2, drawn.width, drawn.height });
    return renderer.image();
}

CoveringImage PhotoLibrary::imageFitting(const PhotoAsset& asset, Size box)
{
    if (asset.mediaType != PhotoMediaType::Image)
        return {};
    CoveringImage read = Image::fromFileFitting(asset.path, box);
    if (!read.image)
        return {};
    // Only the pixels are replaced; the full size is passed on as fromFileFitting reported it.
    read.image = read.image->upright();
    return read;
}

Result<std::string> PhotoLibrary::saveImage(const std::string& path)
{
    if (authorizationStatus() != PhotoAuthorizationStatus::Authorized)
        return accessError();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return posixError(errno ? errno : ENOENT, path);
    // The whole file is held in memory, so the bytes that are checked are the very ones written,
    // even if the source changes meanwhile.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::filesystem::path source(path);
    // Both must hold: the extension decides whether listAssets will show the copy, and decoding
    // proves that the contents are a picture.
    if (photo_library_detail::mediaTypeOf(source) != PhotoMediaType::Image
        || !Image::fromData(dataFromString(bytes)))
        return photo_library_detail::libraryError(PhotoLibrary::NotAPicture, "The file is not a picture the library can hold.");
    const std::filesystem::path root = folder();
    std::error_code error;
    std::filesystem::create_directories(root, error);
    static std::atomic<unsigned> counter { 0 };
    // The leading dot hides the unfinished file from listAssets. The process number and counter
    // keep concurrent saves apart, and it lies in the library folder because a hard link cannot
    // cross file systems.
    const std::string temporary = (root / (".saving-" + std::to_string(::getpid()) + "-" + std::to_string(counter++))).string();
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushed before the test, since a full disk may show only when the buffered bytes are
        // written out.
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return posixError(EIO, temporary);
        }
    }
    // Publish under a free name without ever replacing a photo.
    const std::string stem = source.stem().string(), extension = source.extension().string();
    // For shot.jpg the names tried are shot.jpg, shot-2.jpg, shot-3.jpg and so on.
    for (unsigned attempt = 0; attempt < 10000; ++attempt) {
        const std::string name = attempt == 0 ? stem + extension : stem + "-" + std::to_string(attempt + 1) + extension;
        const std::string target = (root / name).string();
        // link creates the name or fails with EEXIST in one step. Testing for the name and then
        // renaming would leave a gap in which another save could take it and be overwritten. Once
        // linked, removing the temporary name leaves the file under its new one.
        if (::link(temporary.c_str(), target.c_str()) == 0) {
            ::unlink(temporary.c_str());
            return name;
        }
        if (errno != EEXIST) {
            // Kept before the unlink, which may change errno. Errors other than a taken name would
            // recur for each further name, so they end the search.
            const int code = errno;
            ::unlink(temporary.c_str());
            return posixError(code, target);
        }
    }
    ::unlink(temporary.c_str());
    return posixError(EEXIST, path);
}

std::unique_ptr<PhotoLibrary::ChangeWatch> PhotoLibrary::watchChanges(ChangeHandler handler)
{
    const std::string root = folder();
    std::error_code error;
    // Without a folder the caller still gets an object, but its handler is not called, not even if
    // the folder is created later.
    if (!std::filesystem::is_directory(root, error))
        return std::make_unique<photo_library_detail::DirectoryChangeWatch>(nullptr);
    auto watch = DirectoryWatch::start(root, [handler = std::move(handler), root](const std::vector<std::string>& changed, bool overflow) {
        // After an overflow the list of paths is incomplete, so the root is reported instead,
        // meaning that anything may have changed. The handler therefore never receives an empty
        // list.
        if (overflow || changed.empty())
            handler({ root });
        else
            handler(changed);
    });
    return std::make_unique<photo_library_detail::DirectoryChangeWatch>(std::move(watch));
}

} // namespace platform
