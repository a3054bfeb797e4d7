/*
 * Downloads one XML document from a printer and picks fields out of it while it arrives. main()
 * sets up the session, task and reader, then calls performProcessing(), where a subclass registers
 * its handlers and only then calls downloadAndProcessData(), which blocks while turning the run
 * loop. Handlers gather values in working state on that thread; when the download is over, the
 * results are copied under m_mutex for other threads to read. A finished discovery tree operation
 * supplies the URLs for the resource operations that depend on it.
 */
#include "supplies/shopping/SFSTOVAProcessingOperation.h"

#include <array>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"
#include "platform/net/URLSession.h"

// Forwards the connection's events to the operation, which outlives it
// (the session is invalidated before the download returns).
class SFSBaseTOVAProcessingOperation::Connection final : public platform::URLSessionDelegate {
public:
    explicit Connection(SFSBaseTOVAProcessingOperation& owner) : m_owner(owner) { }
    // Only the printer's own answer counts: an error page is no resource,
    // and a redirection (to another host, say) is not followed.
    void didReceiveResponse(platform::URLSession&, platform::URLSessionDataTask&, const std::shared_ptr<platform::URLResponse>& response,
        std::function<void(platform::URLSessionResponseDisposition)> completion) override
    {
        auto http = std::dynamic_pointer_cast<platform::HTTPURLResponse>(response);
        // A response that is not HTTP carries no status and is let through as 200. Of the HTTP
        // answers, 204 passes, while 304 and 404 are refused.
        const int status = http ? http->statusCode() : 200;
        if (m_active && (status < 200 || status > 299)) {
            // The operation stops listening before the task ends.
            m_owner.didFailWithStatus(status);
            completion(platform::URLSessionResponseDisposition::Cancel);
            return;
        }
        completion(platform::URLSessionResponseDisposition::Allow);
    }
    void willPerformHTTPRedirection(platform::URLSession&, platform::URLSessionTask&, const std::shared_ptr<platform::HTTPURLResponse>&,
        const std::shared_ptr<platform::URLRequest>&, std::function<void(std::shared_ptr<platform::URLRequest>)> completion) override
    {
        completion(nullptr);
    }
    void didReceiveData(platform::URLSession&, platform::URLSessionDataTask&, const platform::Data& data) override
    {
        if (m_active)
            m_owner.didReceiveData(data);
    }
    void didCompleteWithError(platform::URLSession&, platform::URLSessionTask&, const std::optional<platform::Error>& error) override
    {
        if (m_active)
            m_owner.didComplete(error);
    }
    // After a cancel, no more events reach the operation.
    bool m_active { true };

private:
    SFSBaseTOVAProcessingOperation& m_owner;
};

SFSBaseTOVAProcessingOperation::~SFSBaseTOVAProcessingOperation()
{
    // The session is still set here if main() stopped before downloading, for example when no task
    // could be made. Its delegate refers back to this object, so it must be shut down before the
    // object goes.
    if (m_session)
        m_session->invalidateAndCancel();
}

std::optional<platform::Error> SFSBaseTOVAProcessingOperation::processingError() const
{
    std::lock_guard lock(m_mutex);
    return m_processingError;
}

void SFSBaseTOVAProcessingOperation::setProcessingError(const platform::Error& error)
{
    // The last error set replaces an earlier one. Code that stops the download on purpose
    // therefore silences the connection, so that the cancellation's own error cannot hide the real
    // cause.
    std::lock_guard lock(m_mutex);
    m_processingError = error;
}

platform::Data SFSBaseTOVAProcessingOperation::XMLData() const
{
    // The lock covers the copy made for the caller, since didReceiveData() may be appending on the
    // operation's thread meanwhile.
    std::lock_guard lock(m_mutex);
    return m_XMLMutableData;
}

void SFSBaseTOVAProcessingOperation::main()
{
    if (isCancelled())
        return;
    // The URL is asked for only now, not at construction: a resource operation may have to look it
    // up in a discovery operation that has finished in the meantime.
    const auto url = documentURL();
    if (!url) {
        setProcessingError(platform::Error(platform::kURLErrorDomain, platform::kURLErrorBadURL));
        return;
    }
    m_connectionDelegate = std::make_shared<Connection>(*this);
    // The session gets this thread's run loop, the same one downloadAndProcessData() turns while
    // it waits, so main() and the download must stay on one thread.
    m_session = platform::URLSession::create(platform::URLSessionConfiguration::defaultSessionConfiguration(), m_connectionDelegate,
        platform::RunLoop::current());
    auto request = std::make_shared<platform::URLRequest>(*url, platform::URLRequestCachePolicy::UseProtocolCachePolicy,
        platform::kDefaultURLRequestTimeout);
    m_task = m_session ? m_session->dataTaskWithRequest(request) : nullptr;
    if (!m_task) {
        setProcessingError(platform::Error(platform::kURLErrorDomain, platform::kURLErrorUnsupportedURL));
        return;
    }
    m_reader = std::make_unique<SFSXMLReader>();
    // Set before performProcessing(), because parsing already happens inside that call. The error
    // is stored first and the download stopped second, which keeps the parser's error as the
    // reported one.
    m_reader->setErrorHandler([this](const platform::Error& error) {
        setProcessingError(error);
        cancelProcessing();
    });
    performProcessing(*m_reader);
    // Reached after a failed or cancelled download too, so each override decides for itself
    // whether what was read is worth publishing. The early returns above skip it.
    didFinishProcessing();
}

void SFSBaseTOVAProcessingOperation::downloadAndProcessData()
{
    // Set before the task starts, so that a completion clearing the flag cannot be overwritten and
    // leave the loop below waiting.
    m_loading = true;
    m_task->resume();
    auto loop = platform::RunLoop::current();
    // Each turn returns once an event was handled, or after a second at
    // most: the end of the download is seen at once, a cancel within a
    // second.
    while (m_loading && !isCancelled())
        (void)loop->runInMode(platform::kDefaultRunLoopMode, 1.0, true);
    // A normal end, a failure and cancelProcessing() all clear m_loading, so if it is still set
    // the loop was left because of isCancelled(). The connection is silenced before the task is
    // cancelled, so the cancellation is not recorded as a processing error.
    if (m_loading) {
        // Cancelled.
        m_connectionDelegate->m_active = false;
        m_task->cancel();
        m_loading = false;
        m_reader->stopParsing();
    }
    // Runs on every path, and before the task and session are released: an error reported here
    // goes through the handler set in main() to cancelProcessing(), which still uses them.
    m_reader->finalizeParsing();
    m_connectionDelegate->m_active = false;
    m_session->invalidateAndCancel();
    m_session.reset();
    m_task.reset();
}

void SFSBaseTOVAProcessingOperation::didReceiveData(const platform::Data& data)
{
    // Parsing stays outside the lock because a parse error calls setProcessingError(), which takes
    // the same mutex. The chunk is stored afterwards even if parsing it ended the download, so
    // XMLData() includes the chunk that caused the stop.
    if (m_reader)
        m_reader->parseDataChunk(data);
    std::lock_guard lock(m_mutex);
    m_XMLMutableData.insert(m_XMLMutableData.end(), data.begin(), data.end());
}

void SFSBaseTOVAProcessingOperation::didComplete(const std::optional<platform::Error>& error)
{
    // The error is recorded before the flag lets the waiting loop end. A completion without an
    // error leaves one stored earlier in place.
    if (error)
        setProcessingError(*error);
    m_loading = false;
}

void SFSBaseTOVAProcessingOperation::didFailWithStatus(int status)
{
    // As the system's HTTP client reports a failed answer: the status as
    // the code of the URL-loading domain.
    setProcessingError(platform::Error(platform::kURLErrorDomain, status));
    cancelProcessing();
}

void SFSBaseTOVAProcessingOperation::cancelProcessing()
{
    // Ends the download from within a callback on the operation's own thread. With the connection
    // silenced first, no later event reaches the operation, and clearing m_loading lets the loop
    // in downloadAndProcessData() exit. It does not mark the operation as cancelled, so it also
    // serves to stop early once everything wanted has been read.
    if (m_connectionDelegate)
        m_connectionDelegate->m_active = false;
    if (m_task)
        m_task->cancel();
    if (m_reader)
        m_reader->stopParsing();
    m_loading = false;
}

// Discovery tree.

namespace sfs_operations {

// The number of entries is also the count at which the discovery tree operation stops downloading,
// so the entries must be distinct.
constexpr std::array<const char*, 5> kRequestedTypes { kSFSResourceShopForSupplies, kSFSResourceProductConfigDyn,
    kSFSResourceConsumableConfigDyn, kSFSResourceProductStatusDyn, kSFSResourceProductUsageDyn };

// A resource path below the printer's root: one leading "/" dropped. None
// when the result would leave the printer (another scheme, host or port):
// the tree names the printer's own resources, nothing else is read.
std::optional<platform::URL> resolve(const platform::URL& root, std::string path)
{
    // Without its leading slash the path is resolved relative to the root's own path. "//other/x"
    // becomes "/other/x", a path on the printer, instead of a reference to a host named other. A
    // full URL is left as it is and has to pass the comparison below.
    if (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    auto url = platform::URL::parse(path, root);
    if (!url || url->scheme() != root.scheme() || url->host() != root.host() || url->port() != root.port())
        return std::nullopt;
    return url;
}

} // namespace sfs_operations

std::shared_ptr<SFSTOVADiscoveryTreeProcessingOperation> SFSTOVADiscoveryTreeProcessingOperation::initWithPrinterURL(
    const std::optional<platform::URL>& printerURL)
{
    return initWithPrinterURL(printerURL, std::string("DevMgmt/DiscoveryTree.xml"));
}

std::shared_ptr<SFSTOVADiscoveryTreeProcessingOperation> SFSTOVADiscoveryTreeProcessingOperation::initWithPrinterURL(
    const std::optional<platform::URL>& printerURL, const std::optional<std::string>& pathToDiscoveryTree)
{
    // No printer URL gives a null pointer, which callers have to expect.
    if (!printerURL)
        return nullptr;
    // Without a path the printer URL itself is the document. A path that resolve() rejects still
    // yields an operation, but one with an empty document URL.
    std::optional<platform::URL> document = pathToDiscoveryTree ? sfs_operations::resolve(*printerURL, *pathToDiscoveryTree) : printerURL;
    return std::make_shared<SFSTOVADiscoveryTreeProcessingOperation>(*printerURL, document);
}

SFSTOVADiscoveryTreeProcessingOperation::SFSTOVADiscoveryTreeProcessingOperation(platform::URL printerURL, std::optional<platform::URL> documentURL)
    : m_printerURL(std::move(printerURL))
    , m_documentURL(std::move(documentURL))
{
}

bool SFSTOVADiscoveryTreeProcessingOperation::isRequestedType(const std::string& type)
{
    // Comparing a std::string with a C string compares the characters, so the match is exact and
    // case-sensitive.
    for (const char* wanted : sfs_operations::kRequestedTypes)
        if (type == wanted)
            return true;
    return false;
}

std::optional<std::map<std::string, std::string>> SFSTOVADiscoveryTreeProcessingOperation::supportedResources() const
{
    // Empty until a download has found at least one requested type; an empty map is never stored.
    std::lock_guard lock(m_mutex);
    return m_supportedResources;
}

void SFSTOVADiscoveryTreeProcessingOperation::performProcessing(SFSXMLReader& reader)
{
    const std::string entry = "/tova:DiscoveryTree/tova:SupportedTree";
    // Shared pointers, because the reader keeps the handlers and is itself a member that outlives
    // this call; references to locals would dangle.
    auto found = std::make_shared<std::map<std::string, std::string>>();
    auto uri = std::make_shared<std::string>();
    auto type = std::make_shared<std::string>();
    reader.handleElementForPath(entry + "/dd:ResourceURI", [uri](const std::optional<std::string>& text, const auto&) { *uri = text.value_or(""); });
    reader.handleElementForPath(entry + "/dd:ResourceType", [type](const std::optional<std::string>& text, const auto&) { *type = text.value_or(""); });
    // Runs when an entry closes, so the type and URI pair up whichever came first. Both are then
    // cleared, or an entry lacking one of them would take it from the entry before. A repeated
    // type replaces its earlier URI without raising the count; at five distinct types the rest of
    // the tree is not needed and the download stops.
    reader.handleContainerForPath(entry, nullptr, [this, found, uri, type] {
        if (isRequestedType(*type) && !uri->empty())
            (*found)[*type] = *uri;
        uri->clear();
        type->clear();
        if (found->size() >= sfs_operations::kRequestedTypes.size())
            cancelProcessing();
    });
    downloadAndProcessData();
    // Whatever was found is published, including from a tree that was only partly read. If nothing
    // was found, the result stays unset, and a dependent resource operation then gets no URL from
    // it.
    if (!found->empty()) {
        std::lock_guard lock(m_mutex);
        m_supportedResources = *found;
    }
}

// Resources.

std::optional<platform::URL> SFSTOVAResourceProcessingOperation::documentURL() const
{
    // A URL given directly takes precedence over any discovery.
    if (m_documentURL)
        return m_documentURL;
    for (const auto& dependency : dependencies()) {
        auto discovery = std::dynamic_pointer_cast<SFSTOVADiscoveryTreeProcessingOperation>(dependency);
        // Dependencies of other kinds, and discoveries not yet finished, are passed over. The
        // first finished discovery settles the matter: if it lacks this resource type, no later
        // one is tried, and main() reports a bad URL.
        if (!discovery || !discovery->isFinished())
            continue;
        auto resources = discovery->supportedResources();
        if (!resources)
            return std::nullopt;
        auto entry = resources->find(m_resourceType);
        if (entry == resources->end())
            return std::nullopt;
        return sfs_operations::resolve(discovery->printerURL(), entry->second);
    }
    return std::nullopt;
}

void SFSTOVALoadDataProcessingOperation::performProcessing(SFSXMLReader&)
{
    // No handlers are registered, as the raw bytes from XMLData() are the result. The reader still
    // parses them, so an error it reports ends the download.
    downloadAndProcessData();
}

std::optional<std::vector<SFSTOVAConsumableInfo>> SFSTOVAConsumableConfigProcessingOperation::consumableInfo() const
{
    std::lock_guard lock(m_mutex);
    return m_result;
}

void SFSTOVAConsumableConfigProcessingOperation::performProcessing(SFSXMLReader& reader)
{
    const std::string info = "/ccdyn:ConsumableConfigDyn/ccdyn:ConsumableInfo";
    // The opening handler starts a fresh record and the closing one moves it into the list. The
    // exchange leaves m_current empty between entries, which the field handlers below check before
    // writing.
    reader.handleContainerForPath(info, [this](const auto&) { m_current.emplace(); }, [this] {
        if (m_current)
            m_list.push_back(*std::exchange(m_current, std::nullopt));
    });
    // Each path suffix is paired with the member it fills, so reading another text field takes one
    // more row here.
    const std::pair<const char*, std::optional<std::string> SFSTOVAConsumableInfo::*> fields[] = {
        { "/ccdyn:ConsumableUniqueID", &SFSTOVAConsumableInfo::consumableUniqueID },
        { "/dd:ConsumableLabelCode", &SFSTOVAConsumableInfo::consumableLabelCode },
        { "/dd:ConsumableLifeState/dd:ConsumableState", &SFSTOVAConsumableInfo::consumableState },
        { "/dd:ConsumableLifeState/dd:MeasuredQuantityState", &SFSTOVAConsumableInfo::measuredQuantityState },
        { "/dd:ProductNumber", &SFSTOVAConsumableInfo::consumableProductNumber },
    };
    for (const auto& [path, field] : fields)
        reader.handleElementForPath(info + path, [this, field = field](const std::optional<std::string>& text, const auto&) {
            if (m_current)
                (*m_current).*field = text;
        });
    downloadAndProcessData();
}

void SFSTOVAConsumableConfigProcessingOperation::didFinishProcessing()
{
    // An empty list leaves the result unset, so callers never see an empty vector. Errors are not
    // considered: entries completed before a failure are still published.
    if (m_list.empty())
        return;
    std::lock_guard lock(m_mutex);
    m_result = m_list;
}

std::optional<SFSTOVAProductInfo> SFSTOVAProductConfigProcessingOperation::productInfo() const
{
    std::lock_guard lock(m_mutex);
    return m_result;
}

void SFSTOVAProductConfigProcessingOperation::performProcessing(SFSXMLReader& reader)
{
    const std::string information = "/prdcfgdyn2:ProductConfigDyn/prdcfgdyn:ProductInformation/";
    const std::pair<const char*, std::optional<std::string> SFSTOVAProductInfo::*> fields[] = {
        { "dd:MakeAndModel", &SFSTOVAProductInfo::makeAndModel },
        { "dd:UUID", &SFSTOVAProductInfo::UUID },
        { "dd:SerialNumber", &SFSTOVAProductInfo::serialNumber },
        { "dd:ProductNumber", &SFSTOVAProductInfo::productNumber },
        { "dd:BornOnDate", &SFSTOVAProductInfo::bornOnDate },
    };
    for (const auto& [path, field] : fields)
        reader.handleElementForPath(information + path,
            [this, field = field](const std::optional<std::string>& text, const auto&) { m_read.*field = text; });
    downloadAndProcessData();
}

void SFSTOVAProductConfigProcessingOperation::didFinishProcessing()
{
    // Any error discards the fields already read. Without one the record is published even if no
    // element matched, so callers must expect each field to be empty.
    if (processingError())
        return;
    std::lock_guard lock(m_mutex);
    m_result = m_read;
}

std::optional<SFSTOVAShopForSuppliesInfo> SFSTOVAShopForSuppliesProcessingOperation::shopForSuppliesInfo() const
{
    std::lock_guard lock(m_mutex);
    return m_result;
}

void SFSTOVAShopForSuppliesProcessingOperation::performProcessing(SFSXMLReader& reader)
{
    using Attributes = std::optional<SFSXMLReader::Attributes>;
    const std::string root = "/ss:ShopForSuppliesRequest";
    const std::string device = root + "/ss:Devices/ss:Device";
    const std::string supply = device + "/ss:Supplies/ss:Supply";
    // Gives no value both when the element has no attributes and when it has some but no "type".
    auto typeOf = [](const Attributes& attributes) -> std::optional<std::string> {
        if (!attributes)
            return std::nullopt;
        auto found = attributes->find("type");
        return found == attributes->end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    reader.handleElementForPath(root + "/ss:LocaleInformationSources/ss:LocaleInformationSource/dd:Language",
        [this](const std::optional<std::string>& text, const Attributes&) { m_read.language = text; });
    reader.handleElementForPath(device + "/ss:GloballyUniqueDeviceModelID", [this, typeOf](const std::optional<std::string>& text, const Attributes& a) {
        m_read.globallyUniqueDeviceModelId = text;
        m_read.globallyUniqueDeviceModelIdType = typeOf(a);
    });
    // Only the type attribute is kept; the text of the device ID is ignored.
    reader.handleElementForPath(device + "/ss:GloballyUniqueDeviceID",
        [this, typeOf](const std::optional<std::string>&, const Attributes& a) { m_read.globallyUniqueDeviceIDType = typeOf(a); });
    // Opened and closed like the consumable records: m_supply holds a value only between a
    // supply's start and end, and the handlers for its children do nothing outside that span.
    reader.handleContainerForPath(supply, [this](const Attributes&) { m_supply.emplace(); }, [this] {
        if (m_supply)
            m_read.supplyInfos.push_back(*std::exchange(m_supply, std::nullopt));
    });
    reader.handleElementForPath(supply + "/ss:GloballyUniqueSupplyModelID", [this, typeOf](const std::optional<std::string>& text, const Attributes& a) {
        if (!m_supply)
            return;
        m_supply->globallyUniqueSupplyModelId = text;
        m_supply->globallyUniqueSupplyModelIdType = typeOf(a);
    });
    reader.handleElementForPath(supply + "/ss:GloballyUniqueSupplyID", [this, typeOf](const std::optional<std::string>& text, const Attributes& a) {
        if (!m_supply)
            return;
        m_supply->globallyUniqueSupplyId = text;
        m_supply->globallyUniqueSupplyIdType = typeOf(a);
    });
    const std::pair<const char*, std::optional<std::string> SFSSupplyInfo::*> fields[] = {
        { "/dd:Level", &SFSSupplyInfo::level },
        { "/dd:ConsumableState", &SFSSupplyInfo::consumableState },
        { "/dd:MeasuredQuantityState", &SFSSupplyInfo::measuredQuantityState },
        { "/ss:UniqueSupplyID", &SFSSupplyInfo::uniqueSupplyID },
    };
    for (const auto& [path, field] : fields)
        reader.handleElementForPath(supply + path, [this, field = field](const std::optional<std::string>& text, const Attributes&) {
            if (m_supply)
                (*m_supply).*field = text;
        });
    const std::string set = root + "/ss:DeviceInfoSets/ss:DeviceInfoSet";
    // The type comes from the set's own attribute and the data from a child, so they can be joined
    // only when the set closes. The data is cleared then, or a set without data would reuse the
    // previous one's; the type needs no clearing because each opening overwrites it. A second set
    // of the same type replaces the first.
    reader.handleContainerForPath(set, [this, typeOf](const Attributes& a) { m_setType = typeOf(a); }, [this] {
        if (m_setType && m_setData)
            m_read.deviceInfos[*m_setType] = *m_setData;
        m_setData.reset();
    });
    reader.handleElementForPath(set + "/ss:DeviceInfoData", [this](const std::optional<std::string>& text, const Attributes&) { m_setData = text; });
    downloadAndProcessData();
}

void SFSTOVAShopForSuppliesProcessingOperation::didFinishProcessing()
{
    // One value of any kind is enough to publish, even after an error. If nothing was read, the
    // result stays unset.
    const bool any = m_read.globallyUniqueDeviceModelIdType || m_read.language || !m_read.supplyInfos.empty()
        || m_read.globallyUniqueDeviceModelId || m_read.globallyUniqueDeviceIDType || !m_read.deviceInfos.empty();
    if (any) {
        std::lock_guard lock(m_mutex);
        m_result = m_read;
    }
    // Called after the lock above is released, because shopForSuppliesInfo() takes the same mutex.
    // The callback runs on the operation's thread and receives no value when nothing was read.
    if (m_didRead)
        m_didRead(shopForSuppliesInfo());
}
