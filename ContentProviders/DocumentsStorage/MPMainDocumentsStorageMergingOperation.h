#pragma once
// Moves documents between the sandbox Documents folder and the Documents
// folder of the iCloud container: type 1 merges the sandbox into the
// container; types 2 and 3 bring documents back when synchronisation is
// switched off (2: every downloaded document, 3: only those iCloud has not
// received yet), and the container's local copies are evicted last.
//
// Nothing is lost on the way: a sandbox document that is older than its
// container namesake but differs from it is kept beside it as "name_1"
// (every such fallback takes a free name: "name_1_1" when "name_1" is
// taken, never replacing or merging into what holds it); a
// sandbox folder is removed only once empty; bringing documents back
// removes from the sandbox only what the container holds (identical
// copies), never documents saved there meanwhile, and a document coming
// back beside a different one of the same name takes a free "_1" name.
//
// Runs on its operation queue's thread; every step checks cancellation,
// and a cancelled merge never calls its finish block.

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/Operation.h"

enum MPMergingOperationType : unsigned {
    MPMergingOperationTypeNone = 0,
    MPMergingOperationTypeMergeIntoContainer = 1,
    MPMergingOperationTypeRestoreAll = 2,
    MPMergingOperationTypeRestoreNotUploaded = 3,
};

class MPMainDocumentsStorageMergingOperation : public platform::Operation {
public:
    MPMainDocumentsStorageMergingOperation(MPMergingOperationType type, std::string sandboxUrl, std::optional<std::string> ubiquitousUrl);

    MPMergingOperationType operationType() const { return m_operationType; }
    const std::string& sandboxUrl() const { return m_sandboxUrl; }
    const std::optional<std::string>& ubiquitousUrl() const { return m_ubiquitousUrl; }
    void setFinishBlock(std::function<void(MPMergingOperationType)> block) { m_finishBlock = std::move(block); }

    void main() override;

    // Whether two files hold the same bytes.
    static bool haveSameContents(const std::string& a, const std::string& b);

private:
    void mergeSandboxedItemsToUbiquitousContainer();
    void mergeSubitemsOfULR(const std::string& source, const std::string& destination, const std::set<std::string>& ignoring);
    void mergeSandboxedItemAtURL(const std::string& source, const std::string& destination, const std::set<std::string>& ignoring);
    void replaceIfOlderItemAtURL(const std::string& source, const std::string& destination);
    void mergeUbiquitousItemsToSandboxContainer();
    void coordinatedCopyRecursivelyUbiquitousItemAtURL(const std::string& source, const std::string& destination, bool removeNotUploaded);
    void copyNotUploadedUbiquitousItemsToSandboxWithDeletingSource(bool deleteSource);
    // Puts a container document at `destination` in the sandbox: over an
    // identical copy, or under a free "_1" name beside a different one.
    bool bringBack(const std::string& source, const std::string& destination, bool move);

    MPMergingOperationType m_operationType;
    std::string m_sandboxUrl;
    std::optional<std::string> m_ubiquitousUrl;
    std::function<void(MPMergingOperationType)> m_finishBlock;
};
