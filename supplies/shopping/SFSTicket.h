#pragma once
// The shop-for-supplies ticket of one printer: an XML document that tells
// the re-ordering service which printer it is, its locale and supplies,
// with the printer's own resources embedded. It reads the printer's
// discovery tree once, then its shop-for-supplies, product, consumable,
// status and usage resources over plain HTTP on one shared operation
// queue, and writes the ticket.
// The public calls may come from any thread (the ticket's lock guards its
// state); each completion runs on the run loop of the thread that asked.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"

class SFSTOVADiscoveryTreeProcessingOperation;

inline constexpr const char* kSFSTicketDataLoadingErrorDomain = "com.vq.ShopForSupplies.DataLoadingErrorDomain";

class SFSTicket : public std::enable_shared_from_this<SFSTicket> {
public:
    using Completion = std::function<void(const std::optional<platform::Error>& error)>;

    // None for an empty address.
    [[nodiscard]] static std::shared_ptr<SFSTicket> ticketForPrinterAddress(const std::string& address);
    // "http://<address>/" (the data-model port when it is not 80); none for
    // an empty address.
    [[nodiscard]] static std::optional<platform::URL> URLForPrinterAddress(const std::string& address);
    // The queue every ticket's operations run on.
    [[nodiscard]] static std::shared_ptr<platform::OperationQueue> operationQueue();
    ~SFSTicket();

    const std::string& printerAddress() const { return m_printerAddress; }
    const platform::URL& printerURL() const { return m_printerURL; }

    // Each block is called once, when the load under way (or started now)
    // ends: with nothing when XMLRepresentation() is set, else with an error
    // of kSFSTicketDataLoadingErrorDomain (1 a loading failure, 3 a document
    // that could not be read, 2 another cause). A null block starts nothing.
    void startDataLoadingWithCompletionBlock(Completion completion);
    // Forgets every waiting block (none is called) and cancels the load.
    void cancelDataLoading();
    [[nodiscard]] bool isDataLoadingInProgress() const;
    // UTF-8 XML of the last load; none before a success and after a failure.
    [[nodiscard]] std::optional<std::string> XMLRepresentation() const;

private:
    struct Holder {
        Completion completion;
        std::shared_ptr<platform::RunLoop> loop;
    };
    SFSTicket(std::string address, platform::URL url);
    void startLoadingIfNeeded();
    void startDataLoadOperations();
    void discoveryFinished(const std::shared_ptr<SFSTOVADiscoveryTreeProcessingOperation>& discovery);
    void notifyCompletion(const std::optional<platform::Error>& cause);
    std::optional<platform::Error> generateErrorFromOriginalError(const std::optional<platform::Error>& cause) const;

    std::string m_printerAddress;
    platform::URL m_printerURL;
    mutable std::recursive_mutex m_mutex;
    std::vector<Holder> m_holders;
    std::shared_ptr<SFSTOVADiscoveryTreeProcessingOperation> m_discovery;
    std::optional<std::vector<std::shared_ptr<platform::Operation>>> m_dataLoadOperations;
    std::optional<std::string> m_XMLRepresentation;
};
