/*
 * Packs captured pages into one zip by feeding the base class's list of source and entry paths.
 * addPageWithMainFile() stores each page as a dictionary; main() turns each into a temporary
 * metadata file plus a set of entries, lets writeArchive() do the packing and then deletes the
 * temporary files. The outcome is kept as the base class's archive error, which notifyDelegate()
 * reads on the main run loop to choose the delegate call. Pages have to be added before main()
 * runs, because m_pages has no lock, while the delegate has one of its own.
 */
#include "PrintKit/PrintService/Archives/GBMAFFCompressOperation.h"

#include <cstdint>

#include "core/values/MPDateFormat.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"

namespace maff_compress_detail {

// Seconds from 1970 to the platform's reference date, 1 January 2001 UTC.
constexpr double kReferenceDateOffset = 978307200.0;

std::mutex& classLock()
{
    // Constructed on first use, which C++ makes thread-safe, and shared by every operation because
    // the page counter it guards is process-wide.
    static std::mutex lock;
    return lock;
}

} // namespace maff_compress_detail

GBMAFFCompressOperation::GBMAFFCompressOperation(const std::string& archiveName, const std::string& folder)
    : GBZipCompressOperation(platform::FileManager::appendingPathComponent(folder, archiveName + ".maff"))
{
    m_pages.reserve(5);
}

void GBMAFFCompressOperation::addPageWithMainFile(const std::string& mainFile, const std::optional<std::string>& resourceFolder,
    const std::optional<std::string>& metadataFolderPath, const std::string& originalURL, const std::string& title,
    const std::string& charset)
{
    platform::Value page = platform::Value::dictionary({ { kMainPathKey, mainFile }, { kURLKey, originalURL },
        { kTitleKey, title }, { kCharsetKey, charset } });
    // An optional folder is stored just when given: the absent key is what later tells
    // addPageEntries() that there is nothing to add.
    if (resourceFolder)
        page.set(kResourceFolderKey, *resourceFolder);
    if (metadataFolderPath)
        page.set(kMetadataFolderKey, *metadataFolderPath);
    m_pages.push_back(std::move(page));
}

std::weak_ptr<GBArchivingOperationDelegate> GBMAFFCompressOperation::delegate() const
{
    std::lock_guard lock(m_delegateLock);
    return m_delegate;
}

void GBMAFFCompressOperation::setDelegate(std::weak_ptr<GBArchivingOperationDelegate> delegate)
{
    std::lock_guard lock(m_delegateLock);
    m_delegate = std::move(delegate);
}

void GBMAFFCompressOperation::main()
{
    // Collected here, not deleted page by page, because addFilePath() records just a path: the
    // files must exist until writeArchive() has read them.
    std::vector<std::string> metadataFiles;
    platform::Status outcome;
    for (const auto& page : m_pages) {
        outcome = addPageEntries(page, metadataFiles);
        if (!outcome.ok())
            break;
    }
    // A failure in addPageEntries() never reaches writeArchive(), so it has to be stored here.
    // With no pages the outcome is still ok and an archive without entries is written.
    if (!isCancelled()) {
        if (outcome.ok())
            outcome = writeArchive();
        setArchiveError(outcome);
    }
    for (const auto& file : metadataFiles)
        platform::FileManager::removeItem(file).ignore("best effort: a temporary file");
    // notifyDelegate() is not scheduled on this path, so finish() has to be called here.
    if (isCancelled()) {
        finish();
        return;
    }
    // The captured shared pointer keeps the operation alive until the main run loop has run the
    // closure, which also finishes it.
    auto self = std::static_pointer_cast<GBMAFFCompressOperation>(shared_from_this());
    platform::RunLoop::main()->perform([self] { self->notifyDelegate(); });
}

platform::Status GBMAFFCompressOperation::addPageEntries(const platform::Value& page, std::vector<std::string>& metadataFiles)
{
    auto metadata = createMetaDataFile(page[kURLKey].stringValue(), page[kTitleKey].stringValue(), page[kCharsetKey].stringValue());
    if (!metadata)
        return metadata.error();
    // Recorded before the folders are listed, so main() removes the file even when one of them
    // fails.
    metadataFiles.push_back(metadata.value());
    // The temporary file's number doubles as the page's folder: a file named 721692801 gives the
    // entry "721692801/index.rdf".
    std::string pageFolder = platform::FileManager::lastPathComponent(metadata.value());
    addFilePath(metadata.value(), pageFolder + "/index.rdf");
    addFilePath(page[kMainPathKey].stringValue(), pageFolder + "/index.html");
    // Both folders keep their own name below the page folder, so "a.png" in "page_files" becomes
    // "721692801/page_files/a.png". A missing key gives a null pointer and is skipped.
    for (const char* key : { kResourceFolderKey, kMetadataFolderKey }) {
        if (const std::string* folder = page[key].asString()) {
            // A Status tests true on failure here, the reverse of the Result tested above.
            if (auto failure = addFolderEntries(*folder, pageFolder))
                return failure;
        }
    }
    return {};
}

platform::Status GBMAFFCompressOperation::addFolderEntries(const std::string& folder, const std::string& pageFolder)
{
    auto names = platform::FileManager::contentsOfDirectory(folder);
    if (!names)
        return names.error();
    std::string entryFolder = pageFolder + "/" + platform::FileManager::lastPathComponent(folder);
    for (const auto& name : names.value()) {
        std::string path = platform::FileManager::appendingPathComponent(folder, name);
        // Only the files directly inside: a subfolder is not descended into
        // (and has no contents of its own to write).
        if (platform::FileManager::isDirectory(path))
            continue;
        addFilePath(path, entryFolder + "/" + name);
    }
    return {};
}

void GBMAFFCompressOperation::notifyDelegate()
{
    // Checked again because the operation may be cancelled between being posted by main() and
    // running here.
    if (!isCancelled()) {
        // delegate() has released its lock on return, so the callback may call setDelegate()
        // without deadlock. The strong pointer holds the delegate for the call; if it is already
        // gone, the operation just finishes.
        if (auto target = delegate().lock()) {
            if (auto error = archiveError())
                target->archivingDidFail(*this, *error);
            else
                target->archivingDidFinish(*this);
        }
    }
    finish();
}

std::string GBMAFFCompressOperation::archiveTimeText()
{
    // Text in single quotes is copied as it stands, so the end reads like "GMT+0100 (CET)".
    return MPDateFormat::format(platform::Date::now(), "EEE MMM dd yyyy HH:mm:ss 'GMT'Z '('zzz')'");
}

platform::Result<std::string> GBMAFFCompressOperation::createMetaDataFile(const std::string& url, const std::string& title,
    const std::string& charset)
{
    std::string path;
    {
        std::lock_guard lock(maff_compress_detail::classLock());
        // Set once per process, then counted up by one for each file. At 1700000000 seconds since
        // 1970 it starts at 721692800, and the first file is named 721692801.
        static std::int32_t counter = static_cast<std::int32_t>(static_cast<std::int64_t>(
            platform::Date::now().timeIntervalSince1970() - maff_compress_detail::kReferenceDateOffset));
        counter += 1;
        // The folder is asked for each time: the container's root may move
        // (tests give each case a fresh one).
        path = platform::Container::temporaryDirectory() + "/" + std::to_string(counter);
    }
    // The inserted values sit inside double-quoted attributes, so each is escaped first; a bare
    // quote in a title would end its attribute early.
    std::string text = "<?xml version=\"1.0\"?>\n"
                       "<RDF:RDF xmlns:MAF=\"http://maf.mozdev.org/metadata/rdf#\"\n"
                       "         xmlns:NC=\"http://home.netscape.com/NC-rdf#\"\n"
                       "         xmlns:RDF=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                       "  <RDF:Description RDF:about=\"urn:root\">\n"
                       "    <MAF:originalurl RDF:resource=\""
        + adjustedStringForXML(url) + "\"/>\n    <MAF:title RDF:resource=\"" + adjustedStringForXML(title)
        + "\"/>\n    <MAF:archivetime RDF:resource=\"" + adjustedStringForXML(archiveTimeText())
        + "\"/>\n    <MAF:indexfilename RDF:resource=\"index.html\"/>\n    <MAF:charset RDF:resource=\""
        + adjustedStringForXML(charset) + "\"/>\n  </RDF:Description>\n</RDF:RDF>";
    if (auto failure = platform::FileManager::writeAtomically(path, platform::dataFromString(text)))
        return failure.error();
    return path;
}

const std::vector<std::pair<char, std::string>>& GBMAFFCompressOperation::predefinedEntityReferences()
{
    // "&" comes first: the table is applied in one pass over the input, so
    // no inserted reference is looked at again.
    static const std::vector<std::pair<char, std::string>> table { { '&', "&amp;" }, { '<', "&lt;" }, { '>', "&gt;" },
        { '"', "&quot;" }, { '\'', "&apos;" } };
    return table;
}

// Works byte by byte, and UTF-8 text passes unchanged because the table holds ASCII characters
// alone. Text that is already escaped is escaped again: "&lt;" becomes "&amp;lt;".
std::string GBMAFFCompressOperation::adjustedStringForXML(const std::string& text)
{
    const auto& table = predefinedEntityReferences();
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        bool replaced = false;
        for (const auto& [character, reference] : table) {
            if (c == character) {
                escaped += reference;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            escaped += c;
    }
    return escaped;
}
