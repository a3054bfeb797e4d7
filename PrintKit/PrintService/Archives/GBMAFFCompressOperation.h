#pragma once
// Packs captured web pages as a MAFF archive ("application/maff"): a zip
// file with one folder per page, named by a process-wide page number and
// holding "index.rdf" (the page's metadata), "index.html" (its main file)
// and the files directly inside its resource and metadata folders.
//
// Set up (pages, delegate) on the main thread, then added to an operation
// queue that runs main() on a thread of its own. The delegate hears on the
// main thread either archivingDidFinish or, when anything could not be
// written, archivingDidFail with the reason; the operation is finished
// after that. A cancelled operation writes nothing and tells nobody.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Archives/GBArchivingOperation.h"
#include "PrintKit/PrintService/Archives/GBZipCompressOperation.h"
#include "platform/foundation/Value.h"

class GBMAFFCompressOperation : public GBZipCompressOperation, public GBArchivingOperation {
public:
    static constexpr const char* kMainPathKey = "MainPathKey";
    static constexpr const char* kURLKey = "URLKey";
    static constexpr const char* kTitleKey = "TitleKey";
    static constexpr const char* kCharsetKey = "CharsetKey";
    static constexpr const char* kResourceFolderKey = "ResourceFolderKey";
    static constexpr const char* kMetadataFolderKey = "MetadataFolderKey";

    // The archive is `folder`/`archiveName`.maff.
    GBMAFFCompressOperation(const std::string& archiveName, const std::string& folder);

    void addPageWithMainFile(const std::string& mainFile, const std::optional<std::string>& resourceFolder,
        const std::optional<std::string>& metadataFolderPath, const std::string& originalURL, const std::string& title,
        const std::string& charset);
    // One dictionary per page, with the keys above.
    const std::vector<platform::Value>& pages() const { return m_pages; }

    std::weak_ptr<GBArchivingOperationDelegate> delegate() const override;
    void setDelegate(std::weak_ptr<GBArchivingOperationDelegate> delegate) override;
    std::string archivePath() const override { return destinationPath(); }

    bool isAsynchronous() const override { return true; }
    void main() override;
    // Main thread: tells the delegate the outcome, then finishes.
    void notifyDelegate();

    // Writes a page's metadata file into the temporary folder under the
    // next page number; the path, or the error that stopped it.
    [[nodiscard]] static platform::Result<std::string> createMetaDataFile(const std::string& url, const std::string& title,
        const std::string& charset);
    // The five characters XML predefines entities for, with their references.
    static const std::vector<std::pair<char, std::string>>& predefinedEntityReferences();
    // `text` with each of those characters replaced by its reference, once.
    static std::string adjustedStringForXML(const std::string& text);
    // The archive time as "index.rdf" writes it.
    static std::string archiveTimeText();

private:
    [[nodiscard]] platform::Status addPageEntries(const platform::Value& page, std::vector<std::string>& metadataFiles);
    [[nodiscard]] platform::Status addFolderEntries(const std::string& folder, const std::string& pageFolder);

    std::vector<platform::Value> m_pages;
    mutable std::mutex m_delegateLock;
    std::weak_ptr<GBArchivingOperationDelegate> m_delegate;
};
