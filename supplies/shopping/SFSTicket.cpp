/*
 * Runs a load in two stages: the discovery operation first, then five resource reads and a builder
 * tied together by dependencies. A discovery that found resources is kept, so a later load begins
 * at the second stage; one that found none is dropped. Waiting blocks gather in one list, and
 * notifyCompletion hands them out whichever stage ended the load. The completion blocks hold the
 * ticket weakly, take its lock and check that their stage is still current before they change
 * anything.
 */
#include "supplies/shopping/SFSTicket.h"

#include "core/network/MPIPAddress.h"
#include "supplies/shopping/SFSTOVAProcessingOperation.h"
#include "supplies/shopping/SFSTicketXMLBuilderOperation.h"
#include "tova/MPTOVARequestProcessor.h"

std::optional<platform::URL> SFSTicket::URLForPrinterAddress(const std::string& address)
{
    if (address.empty())
        return std::nullopt;
    auto ip = MPIPAddress::addressWithString(address, 0);
    std::string host = ip ? ip->hostString() : address;
    // A bare colon would be taken for the start of a port, so an IPv6 host gets brackets:
    // "fe80::1" becomes "[fe80::1]".
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    const unsigned port = MPTOVARequestProcessor::HTTPPort();
    std::string text = "http://";
    text += host;
    if (port != 80) {
        text += ':';
        text += std::to_string(port);
    }
    text += '/';
    return platform::URL::parse(text);
}

std::shared_ptr<SFSTicket> SFSTicket::ticketForPrinterAddress(const std::string& address)
{
    auto url = URLForPrinterAddress(address);
    if (!url)
        return nullptr;
    return std::shared_ptr<SFSTicket>(new SFSTicket(address, *url));
}

std::shared_ptr<platform::OperationQueue> SFSTicket::operationQueue()
{
    static const std::shared_ptr<platform::OperationQueue> queue = platform::OperationQueue::create("com.vq.sfs.tickets");
    return queue;
}

SFSTicket::SFSTicket(std::string address, platform::URL url)
    : m_printerAddress(std::move(address))
    , m_printerURL(std::move(url))
{
}

SFSTicket::~SFSTicket()
{
    // Operations refer to the ticket weakly, so a running load does not keep it alive and has to
    // be cancelled here.
    cancelDataLoading();
}

bool SFSTicket::isDataLoadingInProgress() const
{
    std::lock_guard lock(m_mutex);
    // From the start: a discovery waiting for its turn is a load under way.
    return (m_discovery && !m_discovery->isFinished()) || m_dataLoadOperations.has_value();
}

std::optional<std::string> SFSTicket::XMLRepresentation() const
{
    std::lock_guard lock(m_mutex);
    return m_XMLRepresentation;
}

void SFSTicket::startDataLoadingWithCompletionBlock(Completion completion)
{
    if (!completion)
        return;
    std::lock_guard lock(m_mutex);
    // The run loop is taken here, on the caller's thread, because the load ends on another one.
    m_holders.push_back({ std::move(completion), platform::RunLoop::current() });
    startLoadingIfNeeded();
}

void SFSTicket::startLoadingIfNeeded()
{
    if (!m_discovery) {
        m_discovery = SFSTOVADiscoveryTreeProcessingOperation::initWithPrinterURL(m_printerURL);
        std::weak_ptr<SFSTicket> weak = weak_from_this();
        // Weak as well: the discovery owns this block, and a strong reference to itself would keep
        // it alive for good.
        std::weak_ptr<SFSTOVADiscoveryTreeProcessingOperation> operation = m_discovery;
        m_discovery->setCompletionBlock([weak, operation] {
            auto ticket = weak.lock();
            auto discovery = operation.lock();
            if (ticket && discovery)
                ticket->discoveryFinished(discovery);
        });
        operationQueue()->addOperation(m_discovery);
        return;
    }
    // A running discovery goes on to the reads by itself, and reads under way will answer the new
    // block too. Otherwise the kept tree is used again.
    if (!m_discovery->isFinished() || m_dataLoadOperations)
        return;
    startDataLoadOperations();
}

void SFSTicket::discoveryFinished(const std::shared_ptr<SFSTOVADiscoveryTreeProcessingOperation>& discovery)
{
    std::lock_guard lock(m_mutex);
    // Cancelled, or replaced by a later load.
    if (discovery != m_discovery || discovery->isCancelled())
        return;
    // Resources count before any error, so a tree cut off after some entries still leads to a
    // ticket.
    if (auto resources = discovery->supportedResources(); resources && !resources->empty()) {
        startDataLoadOperations();
        return;
    }
    // The old ticket must go first, since generateErrorFromOriginalError reports success whenever
    // one is set.
    m_XMLRepresentation.reset();
    auto cause = discovery->processingError();
    m_discovery.reset();
    notifyCompletion(cause);
}

void SFSTicket::startDataLoadOperations()
{
    auto shop = std::make_shared<SFSTOVAShopForSuppliesProcessingOperation>(std::string(kSFSResourceShopForSupplies));
    auto consumables = std::make_shared<SFSTOVAConsumableConfigProcessingOperation>(std::string(kSFSResourceConsumableConfigDyn));
    auto product = std::make_shared<SFSTOVAProductConfigProcessingOperation>(std::string(kSFSResourceProductConfigDyn));
    auto status = std::make_shared<SFSTOVALoadDataProcessingOperation>(std::string(kSFSResourceProductStatusDyn));
    auto usage = std::make_shared<SFSTOVALoadDataProcessingOperation>(std::string(kSFSResourceProductUsageDyn));
    auto builder = std::make_shared<SFSTicketXMLBuilderOperation>();
    // More than ordering: a read looks up its address in the discovery it depends on.
    for (const auto& read : std::vector<std::shared_ptr<platform::Operation>> { shop, consumables, product })
        read->addDependency(m_discovery);
    for (const auto& read : { status, usage }) {
        read->addDependency(m_discovery);
        read->addDependency(shop);
    }
    // The builder visits its dependencies in this order, so the sets embedded in the shop document
    // come before the fresh reads.
    for (const auto& read : std::vector<std::shared_ptr<platform::Operation>> { shop, product, consumables, usage, status })
        builder->addDependency(read);

    // The printer's own copy of a set replaces a fresh read of it.
    // Decided as the read ends, before the status and usage reads can start.
    std::weak_ptr<SFSTicketXMLBuilderOperation> weakBuilder = builder;
    std::weak_ptr<SFSTOVALoadDataProcessingOperation> weakStatus = status, weakUsage = usage;
    shop->setDidReadHandler([weakBuilder, weakStatus, weakUsage](const std::optional<SFSTOVAShopForSuppliesInfo>& info) {
        if (!info)
            return;
        for (const auto& [type, skipped] : { std::pair { kSFSResourceProductUsageDyn, weakUsage.lock() },
                 std::pair { kSFSResourceProductStatusDyn, weakStatus.lock() } }) {
            if (!skipped || !info->deviceInfos.count(type))
                continue;
            // If the builder still visited the cancelled read, its put would replace or erase the
            // printer's copy.
            if (auto build = weakBuilder.lock())
                build->removeDependency(skipped);
            skipped->cancel();
        }
    });
    std::weak_ptr<SFSTicket> weak = weak_from_this();
    builder->setCompletionBlock([weak, weakBuilder] {
        auto ticket = weak.lock();
        auto build = weakBuilder.lock();
        if (!ticket || !build)
            return;
        // Declared after ticket, so the mutex is released before the last reference can go.
        std::lock_guard lock(ticket->m_mutex);
        // Cancelled: nobody waits any more.
        if (!ticket->m_dataLoadOperations || build->isCancelled())
            return;
        // A failed build gives none here, which clears the previous ticket and makes
        // notifyCompletion report an error.
        ticket->m_XMLRepresentation = build->XMLRepresentation();
        ticket->m_dataLoadOperations.reset();
        ticket->notifyCompletion(build->processingError());
    });
    auto queue = operationQueue();
    // Queued last, when dependencies and handlers are set, as an operation may start at once.
    for (const auto& operation : std::vector<std::shared_ptr<platform::Operation>> { shop, product, consumables, builder, usage, status })
        queue->addOperation(operation);
    m_dataLoadOperations = std::vector<std::shared_ptr<platform::Operation>> { shop, product, consumables, usage, builder, status };
}

std::optional<platform::Error> SFSTicket::generateErrorFromOriginalError(const std::optional<platform::Error>& cause) const
{
    if (m_XMLRepresentation)
        return std::nullopt;
    if (!cause)
        return platform::Error(kSFSTicketDataLoadingErrorDomain, 2);
    long code = 2;
    // "NSURLErrorDomain" gives 1, "NSXMLParserErrorDomain" gives 3, and a domain with neither part
    // stays at 2.
    if (cause->domain().find("NSURL") != std::string::npos)
        code = 1;
    else if (cause->domain().find("XML") != std::string::npos)
        code = 3;
    return platform::Error(kSFSTicketDataLoadingErrorDomain, code, cause->userInfo());
}

void SFSTicket::notifyCompletion(const std::optional<platform::Error>& cause)
{
    const auto error = generateErrorFromOriginalError(cause);
    // Emptying the list first means a block is handed out once, and blocks added later wait for a
    // new load.
    auto holders = std::exchange(m_holders, {});
    for (auto& holder : holders) {
        if (!holder.loop)
            continue;
        holder.loop->perform([completion = std::move(holder.completion), error] { completion(error); });
    }
}

void SFSTicket::cancelDataLoading()
{
    std::lock_guard lock(m_mutex);
    m_holders.clear();
    // A finished discovery is kept for the next load. A dropped one fails the identity check in
    // discoveryFinished if its block still runs.
    if (m_discovery && !m_discovery->isFinished()) {
        m_discovery->cancel();
        m_discovery.reset();
    }
    if (m_dataLoadOperations) {
        for (const auto& operation : *m_dataLoadOperations)
            operation->cancel();
        m_dataLoadOperations.reset();
    }
}
