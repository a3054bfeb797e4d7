#pragma once
// The operations that read a printer's data-model documents for the
// shop-for-supplies ticket: each downloads one document over plain HTTP on
// its queue thread, running that thread's run loop itself, and parses it
// while it arrives with the shop-for-supplies reader, keeping the bytes
// too. The discovery operation learns where five resources live; a
// resource operation finds its address through a finished discovery
// operation it depends on, or is given one. Results stay readable (from
// any thread) after the operation finished. Only the printer's own answer
// is read: an answer that is not 2xx fails the read (its status as the
// URL-loading code), redirections are not followed, and a tree entry that
// resolves to another scheme, host or port gives no address.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Operation.h"
#include "platform/foundation/URL.h"
#include "supplies/shopping/SFSTOVARecords.h"
#include "supplies/shopping/SFSXMLReader.h"

namespace platform {
class URLSession;
class URLSessionDataTask;
}

inline constexpr const char* kSFSResourceShopForSupplies = "tova:vqTovaShopForSupplies";
inline constexpr const char* kSFSResourceConsumableConfigDyn = "tova:vqTovaConsumableConfigDyn";
inline constexpr const char* kSFSResourceProductConfigDyn = "tova:vqTovaProductConfigDyn";
inline constexpr const char* kSFSResourceProductStatusDyn = "tova:vqTovaProductStatusDyn";
inline constexpr const char* kSFSResourceProductUsageDyn = "tova:vqTovaProductUsageDyn";

class SFSBaseTOVAProcessingOperation : public platform::Operation {
public:
    ~SFSBaseTOVAProcessingOperation() override;

    void main() override;
    [[nodiscard]] bool isLoadingInProgress() const { return m_loading; }
    [[nodiscard]] std::optional<platform::Error> processingError() const;
    // Every byte received.
    [[nodiscard]] platform::Data XMLData() const;
    // The document to read; none when it cannot be known.
    [[nodiscard]] virtual std::optional<platform::URL> documentURL() const = 0;

    // Connection events (the operation's thread).
    void didReceiveData(const platform::Data& data);
    void didComplete(const std::optional<platform::Error>& error);
    // An answer that is not 2xx: the read fails, nothing of it is parsed.
    void didFailWithStatus(int status);

protected:
    // Registers the reader's handlers, then calls downloadAndProcessData.
    virtual void performProcessing(SFSXMLReader& reader) = 0;
    // Runs the download to its end (or cancellation), then ends the parse.
    void downloadAndProcessData();
    // Stops the download and the parse.
    void cancelProcessing();
    void setProcessingError(const platform::Error& error);
    // Runs on the operation's thread once the download and parse ended.
    virtual void didFinishProcessing() { }
    mutable std::mutex m_mutex;

private:
    class Connection;
    std::atomic<bool> m_loading { false };
    std::optional<platform::Error> m_processingError;
    platform::Data m_XMLMutableData;
    std::shared_ptr<Connection> m_connectionDelegate;
    std::shared_ptr<platform::URLSession> m_session;
    std::shared_ptr<platform::URLSessionDataTask> m_task;
    std::unique_ptr<SFSXMLReader> m_reader;
};

class SFSTOVADiscoveryTreeProcessingOperation : public SFSBaseTOVAProcessingOperation {
public:
    // The tree at "DevMgmt/DiscoveryTree.xml" below the printer's root.
    [[nodiscard]] static std::shared_ptr<SFSTOVADiscoveryTreeProcessingOperation> initWithPrinterURL(const std::optional<platform::URL>& printerURL);
    // The path (one leading "/" dropped) resolved against the root; the
    // root itself without a path. None without a printer URL.
    [[nodiscard]] static std::shared_ptr<SFSTOVADiscoveryTreeProcessingOperation> initWithPrinterURL(
        const std::optional<platform::URL>& printerURL, const std::optional<std::string>& pathToDiscoveryTree);
    // The five resource types the ticket reads.
    [[nodiscard]] static bool isRequestedType(const std::string& type);

    [[nodiscard]] const platform::URL& printerURL() const { return m_printerURL; }
    [[nodiscard]] std::optional<platform::URL> documentURL() const override { return m_documentURL; }
    // Type to resource URI; none when no wanted type was found.
    [[nodiscard]] std::optional<std::map<std::string, std::string>> supportedResources() const;

    SFSTOVADiscoveryTreeProcessingOperation(platform::URL printerURL, std::optional<platform::URL> documentURL);

protected:
    void performProcessing(SFSXMLReader& reader) override;

private:
    platform::URL m_printerURL;
    std::optional<platform::URL> m_documentURL;
    std::optional<std::map<std::string, std::string>> m_supportedResources;
};

class SFSTOVAResourceProcessingOperation : public SFSBaseTOVAProcessingOperation {
public:
    explicit SFSTOVAResourceProcessingOperation(std::string resourceType) : m_resourceType(std::move(resourceType)) { }
    explicit SFSTOVAResourceProcessingOperation(platform::URL documentURL) : m_documentURL(std::move(documentURL)) { }

    [[nodiscard]] const std::string& resourceType() const { return m_resourceType; }
    // The given address, else the type's entry of the first finished
    // discovery operation among the dependencies.
    [[nodiscard]] std::optional<platform::URL> documentURL() const override;

private:
    std::string m_resourceType;
    std::optional<platform::URL> m_documentURL;
};

// Keeps only the bytes.
class SFSTOVALoadDataProcessingOperation : public SFSTOVAResourceProcessingOperation {
public:
    using SFSTOVAResourceProcessingOperation::SFSTOVAResourceProcessingOperation;

protected:
    void performProcessing(SFSXMLReader& reader) override;
};

class SFSTOVAConsumableConfigProcessingOperation : public SFSTOVAResourceProcessingOperation {
public:
    using SFSTOVAResourceProcessingOperation::SFSTOVAResourceProcessingOperation;
    // In document order; none when no record was read.
    [[nodiscard]] std::optional<std::vector<SFSTOVAConsumableInfo>> consumableInfo() const;

protected:
    void performProcessing(SFSXMLReader& reader) override;
    void didFinishProcessing() override;

private:
    std::vector<SFSTOVAConsumableInfo> m_list;
    std::optional<SFSTOVAConsumableInfo> m_current;
    std::optional<std::vector<SFSTOVAConsumableInfo>> m_result;
};

class SFSTOVAProductConfigProcessingOperation : public SFSTOVAResourceProcessingOperation {
public:
    using SFSTOVAResourceProcessingOperation::SFSTOVAResourceProcessingOperation;
    // None after any error.
    [[nodiscard]] std::optional<SFSTOVAProductInfo> productInfo() const;

protected:
    void performProcessing(SFSXMLReader& reader) override;
    void didFinishProcessing() override;

private:
    SFSTOVAProductInfo m_read;
    std::optional<SFSTOVAProductInfo> m_result;
};

class SFSTOVAShopForSuppliesProcessingOperation : public SFSTOVAResourceProcessingOperation {
public:
    using SFSTOVAResourceProcessingOperation::SFSTOVAResourceProcessingOperation;
    // None when the document gave none of its facts.
    [[nodiscard]] std::optional<SFSTOVAShopForSuppliesInfo> shopForSuppliesInfo() const;
    // Runs with the result on the operation's thread as the read ends,
    // before the operation counts as finished (so before any operation
    // that depends on it can start). Set before the operation starts.
    void setDidReadHandler(std::function<void(const std::optional<SFSTOVAShopForSuppliesInfo>&)> handler)
    {
        m_didRead = std::move(handler);
    }

protected:
    void performProcessing(SFSXMLReader& reader) override;
    void didFinishProcessing() override;

private:
    SFSTOVAShopForSuppliesInfo m_read;
    std::optional<SFSSupplyInfo> m_supply;
    std::optional<std::string> m_setType;
    std::optional<std::string> m_setData;
    std::optional<SFSTOVAShopForSuppliesInfo> m_result;
    std::function<void(const std::optional<SFSTOVAShopForSuppliesInfo>&)> m_didRead;
};
