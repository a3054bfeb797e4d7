/*
 * Holds what every document storage shares: class operations, size and date texts, and the place
 * of generated thumbnails. Most class operations forward to one main storage, made on first
 * request, so calling them can itself create it; ignored folders go to the shared storage instead.
 * For the texts, a key is chosen first, then localised, then its placeholder is filled by the
 * helpers here, not by printf. A thumbnail request checks the file type, then works out the
 * destination and makes its folder, and only then schedules the work.
 */
#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <mutex>

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPStorageThumbnailManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPDocumentsStorage);

namespace documents_storage_detail {

std::string timeText(std::time_t when, const char* pattern)
{
    std::tm local {};
    ::localtime_r(&when, &local);
    char text[64];
    // strftime returns 0 when the result does not fit, so a text that is too long comes out empty
    // rather than cut short.
    std::size_t length = std::strftime(text, sizeof text, pattern, &local);
    return std::string(text, length);
}

std::tm localDay(std::time_t when)
{
    std::tm local {};
    ::localtime_r(&when, &local);
    return local;
}

bool sameDay(const std::tm& a, const std::tm& b)
{
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
}

// A storage that does not provide an operation was asked for it: a
// programming error, as an unrecognised selector is.
[[noreturn]] void unrecognizedSelector(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// The process's main storage, made on first use from any thread.
struct DefaultMainStorage {
    std::mutex mutex;
    std::shared_ptr<MPMainDocumentsStorage> storage;
};

DefaultMainStorage& defaultMainStorage()
{
    // A function-local static is built once, on the first call and even with several threads
    // racing, so the holder is ready whenever the first request comes.
    static DefaultMainStorage holder;
    return holder;
}

} // namespace documents_storage_detail

namespace MPDocumentsStorageTexts {

// Replaces the first placeholder that is not an escaped "%%"; "Today %@" with "09:30" gives "Today
// 09:30". The value is inserted as it is, so a percent sign inside it is not taken for a
// placeholder. A format without a placeholder comes back unchanged.
std::string format(const std::string& fmt, const std::string& value)
{
    auto start = fmt.find('%');
    // Steps over both characters of each "%%". In "100%% %@" the first hit is at index 3, the
    // search resumes at 5 and stops at 6.
    while (start != std::string::npos && start + 1 < fmt.size() && fmt[start + 1] == '%')
        start = fmt.find('%', start + 2);
    if (start == std::string::npos)
        return fmt;
    // The placeholder runs to its conversion letter, so anything between, such as a position or a
    // precision, is replaced along with it: "%1$@" goes as a whole.
    auto end = fmt.find_first_of("@dDfFiu", start + 1);
    if (end == std::string::npos)
        return fmt;
    return fmt.substr(0, start) + value + fmt.substr(end + 1);
}

std::string formatNumber(const std::string& fmt, double value)
{
    auto start = fmt.find('%');
    if (start == std::string::npos)
        return fmt;
    auto end = fmt.find_first_of("@dDfFiu", start + 1);
    if (end == std::string::npos)
        return fmt;
    // The conversion is only inspected and never handed to snprintf, so a translated format cannot
    // make it read an argument of the wrong type. Widths and flags have no effect.
    std::string conversion = fmt.substr(start, end - start + 1);
    char text[64];
    // Integer conversions drop the fraction through the cast, so 1.9 is written as "1".
    if (conversion.back() == 'd' || conversion.back() == 'D' || conversion.back() == 'i' || conversion.back() == 'u')
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else {
        // Without a dot no decimals are written, unlike printf's six. For "%.1f" atoi reads from
        // after the dot and stops at the letter, so 1.5 is written as "1.5".
        int precision = 0;
        if (auto dot = conversion.find('.'); dot != std::string::npos)
            precision = std::atoi(conversion.c_str() + dot + 1);
        std::snprintf(text, sizeof text, "%.*f", precision, value);
    }
    return fmt.substr(0, start) + text + fmt.substr(end + 1);
}

} // namespace MPDocumentsStorageTexts

std::shared_ptr<MPMainDocumentsStorage> MPDocumentsStorage::defaultMainDocumentsStorage()
{
    auto& holder = documents_storage_detail::defaultMainStorage();
    // Held through creation, so that two threads asking at once get the same storage. The mutex is
    // not recursive: nothing called under it may ask for the default main storage again on this
    // thread.
    std::lock_guard lock(holder.mutex);
    if (!holder.storage) {
        holder.storage = MPMainDocumentsStorage::create();
        holder.storage->observeApplicationState();
    }
    return holder.storage;
}

// The pointer is moved out under the lock, but the observer is removed and the last reference
// possibly dropped after it is released. Either step could then ask for the main storage without
// deadlocking.
void MPDocumentsStorage::resetDefaultMainDocumentsStorageForTesting()
{
    std::shared_ptr<MPMainDocumentsStorage> previous;
    {
        auto& holder = documents_storage_detail::defaultMainStorage();
        std::lock_guard lock(holder.mutex);
        previous = std::move(holder.storage);
    }
    // Deaf to the application at once, even while work in flight still holds it.
    if (previous)
        platform::NotificationCenter::defaultCenter().removeObserver(previous.get());
}

std::shared_ptr<MPSharedDocumentsStorage> MPDocumentsStorage::defaultSharedDocumentsStorage()
{
    return MPSharedDocumentsStorage::sharedDocumentsStorageInstance();
}

void MPDocumentsStorage::registerIgnoredFolder(const std::string& name)
{
    defaultSharedDocumentsStorage()->registerIgnoredFolder(name);
}

void MPDocumentsStorage::enableDocumentSync() { defaultMainDocumentsStorage()->enableDocumentSync(); }
void MPDocumentsStorage::disableDocumentSync(bool keep) { defaultMainDocumentsStorage()->disableDocumentSync(keep); }
void MPDocumentsStorage::handleDidBecomeActive() { defaultMainDocumentsStorage()->handleDidBecomeActive(); }
void MPDocumentsStorage::didEnterBackground() { defaultMainDocumentsStorage()->didEnterBackground(); }
void MPDocumentsStorage::updateMainDocumentItemWithUrl(const std::string& path) { defaultMainDocumentsStorage()->updateMainDocumentItemWithUrl(path); }
void MPDocumentsStorage::blockThumbnailForItemWithUrl(const std::string& path) { defaultMainDocumentsStorage()->blockThumbnailForItemWithUrl(path); }
void MPDocumentsStorage::unblockThumbnailForItemWithUrl(const std::string& path) { defaultMainDocumentsStorage()->unblockThumbnailForItemWithUrl(path); }

// A storage that takes delegates must override this and removeDelegate(); the defaults end the
// process, with the storage's name in the message.
void MPDocumentsStorage::addDelegate(const std::shared_ptr<MPDocumentsStorageDelegate>&)
{
    documents_storage_detail::unrecognizedSelector("addDelegate: is not implemented by " + storageName());
}

void MPDocumentsStorage::removeDelegate(const MPDocumentsStorageDelegate*)
{
    documents_storage_detail::unrecognizedSelector("removeDelegate: is not implemented by " + storageName());
}

// The completion is never called here, because the default aborts.
void MPDocumentsStorage::saveDocumentWithSourceURL(const std::optional<std::string>&, const std::optional<std::string>&, bool, MPSaveCompletion)
{
    documents_storage_detail::unrecognizedSelector("saveDocumentWithSourceURL: is not implemented by " + storageName());
}

// Each shift asks whether the size is still below the next unit: for 1536, n >> 10 is 1 but n >>
// 20 is 0, so the Kb key is returned with 1.5. Gigabytes are the last unit, so larger sizes simply
// give larger numbers there.
std::pair<std::string, double> MPDocumentsStorage::sizeDescriptionKeyAndValue(std::int64_t n)
{
    // This is 1/1024, a power of two that a double holds exactly, so 1024 bytes give exactly 1.0.
    constexpr double kStep = 0.0009765625;
    if ((n >> 10) == 0)
        return { "c%dBytes", static_cast<double>(n) };
    if ((n >> 20) == 0)
        return { "c%Dot0FKb", static_cast<double>(n) * kStep };
    if ((n >> 30) == 0)
        return { "c%Dot0FMb", static_cast<double>(n) * kStep * kStep };
    return { "c%Dot0FGb", static_cast<double>(n) * kStep * kStep * kStep };
}

std::string MPDocumentsStorage::sizeLocalizedDescriptionForDocumentItem(const MPStoredDocumentItem& item)
{
    auto [key, value] = sizeDescriptionKeyAndValue(item.size());
    return MPDocumentsStorageTexts::formatNumber(platform::localized(key), value);
}

std::optional<std::string> MPDocumentsStorage::modifiedDateLocalizedDescriptionForStorageItem(const MPStorageItem* item, platform::Date now)
{
    using namespace documents_storage_detail;
    if (!item)
        return std::nullopt;
    auto date = item->modificationDate();
    if (!date)
        return std::nullopt;
    auto when = static_cast<std::time_t>(date->timeIntervalSince1970());
    auto current = static_cast<std::time_t>(now.timeIntervalSince1970());
    std::string time = timeText(when, "%H:%M");
    auto day = localDay(when);
    bool today = sameDay(day, localDay(current));
    bool yesterday = sameDay(day, localDay(current - 86400));
    // A date later than now never counts as today: at 09:00, an item dated 18:00 the same day gets
    // the full date. A date equal to now still does.
    if ((today || yesterday) && !(now.timeIntervalSince1970() < date->timeIntervalSince1970()))
        return MPDocumentsStorageTexts::format(platform::localized(today ? "Today %@" : "Yesterday %@"), time);
    // "%e" pads a one-digit day with a space, so the fifth of a month has two spaces before the 5.
    return timeText(when, "%b %e, %Y") + " " + time;
}

void MPDocumentsStorage::generateThumbnailForURL(const std::string& path)
{
    // Checked before the destination is worked out, because that step makes the folder; an
    // unsupported file must leave no folder behind.
    if (!MPStorageThumbnailManager::isThubnailGenerationSupportedForURL(path))
        return;
    // If the folder cannot be made there is no destination, and the request ends without any
    // report to the caller.
    if (auto destination = generatedThumbnailURLForSourceURL(path, true))
        (void)MPStorageThumbnailManager::defaultManager()->scheduleThumbnailGenerationForSourceURL(path, *destination);
}

// For "/x/Documents/Scans/a.jpg" the part kept is "Scans", which gives
// "<caches>/<storageName>Thumbnails/Scans/a.jpg_thumb.png". A parent that does not contain
// "Documents/" is used whole.
std::optional<std::string> MPDocumentsStorage::generatedThumbnailURLForSourceURL(const std::string& sourcePath, bool createFolderIfNeeded) const
{
    std::string parent = platform::FileManager::deletingLastPathComponent(sourcePath);
    std::string relative = parent;
    if (auto found = parent.find("Documents/"); found != std::string::npos)
        relative = parent.substr(found + 10);
    std::string folder = platform::Container::cachesDirectory() + "/" + storageName() + "Thumbnails";
    std::size_t start = 0;
    // The last component sets start to size + 1, which ends the loop. Leading or doubled slashes
    // give empty components, which are skipped.
    while (start <= relative.size()) {
        auto end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        std::string component = relative.substr(start, end - start);
        // ".." would leave the caches folder; "." adds nothing.
        if (!component.empty() && component != "." && component != "..")
            folder += "/" + component;
        start = end + 1;
    }
    // createDirectory() gives a true value on failure, hence the early return. When no folder is
    // asked for, the disk is not consulted here.
    if (createFolderIfNeeded && !platform::FileManager::fileExists(folder))
        if (platform::FileManager::createDirectory(folder, true))
            return std::nullopt;
    // The full file name is kept, extension included, so a.jpg and a.png in one folder get
    // separate thumbnails.
    return folder + "/" + platform::FileManager::lastPathComponent(sourcePath) + "_thumb.png";
}
