/*
 * Runs a chain of SNMP requests, each sent from the callback of the one before. start() asks for
 * the device ID; its answer or timeout is reported and leads to the media path walk, if that is
 * wanted. The walk records duplex paths until a path gives no answer, then reports whether there
 * were any. Callbacks are matched against m_currentRequest while m_resolving is set, and every
 * ending goes through stop(), which sends the finish report.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Capabilities/TRUXSNMPPrinterCapabilitiesResolver.h"

#include <algorithm>
#include <charconv>

namespace trux_snmp_capabilities_detail {

constexpr int kLongEdgeDuplexPath = 3;
constexpr int kShortEdgeDuplexPath = 4;
constexpr int kSimplexPath = 5;

// The path index after "column.", or nothing when the rest is not a plain
// positive number.
std::optional<int> mediaPathIndex(const std::string& oid)
{
    // The trailing dot keeps a longer last number from matching: a column ending in ".1" must not
    // accept one ending in ".10".
    const std::string prefix = std::string(TRUXSNMPPrinterCapabilitiesResolver::kMediaPathTypeOID) + ".";
    if (oid.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const char* first = oid.data() + prefix.size();
    const char* last = oid.data() + oid.size();
    int index = 0;
    auto [end, error] = std::from_chars(first, last, index);
    // The whole rest must be one number: "12" gives 12, while "", "3.1", "0", "-2" and a value too
    // large for an int give nothing.
    if (error != std::errc() || end != last || first == last || index < 1)
        return std::nullopt;
    return index;
}

bool isMediaPathOID(const std::string& oid)
{
    const std::string prefix = std::string(TRUXSNMPPrinterCapabilitiesResolver::kMediaPathTypeOID) + ".";
    return oid.compare(0, prefix.size(), prefix) == 0;
}

// The integer of an integer answer, or nothing.
std::optional<std::int64_t> integerAnswer(const GBSNMPResponce& responce)
{
    if (responce.isError() || responce.valueType() != GBSNMPValueType::Integer || !responce.value().isInteger())
        return std::nullopt;
    return responce.value().integerValue();
}

} // namespace trux_snmp_capabilities_detail

std::shared_ptr<TRUXSNMPPrinterCapabilitiesResolver> TRUXSNMPPrinterCapabilitiesResolver::create(
    std::shared_ptr<IMPNetService> netService, std::shared_ptr<GBSNMPService> SNMPService)
{
    return std::shared_ptr<TRUXSNMPPrinterCapabilitiesResolver>(
        new TRUXSNMPPrinterCapabilitiesResolver(std::move(netService), std::move(SNMPService)));
}

TRUXSNMPPrinterCapabilitiesResolver::TRUXSNMPPrinterCapabilitiesResolver(std::shared_ptr<IMPNetService> netService,
    std::shared_ptr<GBSNMPService> SNMPService)
    : m_netService(std::move(netService))
    , m_SNMPService(SNMPService ? std::move(SNMPService) : GBSNMPService::defaultService())
{
}

void TRUXSNMPPrinterCapabilitiesResolver::start()
{
    if (m_resolving)
        return;
    m_resolving = true;
    // Cleared here and not in stop(), so the paths found stay readable after the finish report.
    m_duplexPathIndexes.clear();
    request(kDeviceIDOID);
}

void TRUXSNMPPrinterCapabilitiesResolver::stop()
{
    if (!m_resolving)
        return;
    auto self = shared_from_this(); // the finish report may release us
    // The state is reset and old requests dropped before the report, so a delegate may call
    // start() from it without losing the new request; a nested stop() finds nothing to do.
    m_resolving = false;
    m_currentRequest = nullptr;
    m_SNMPService->removeRequestsWithDelegate(this);
    postDidFinishResolving();
}

void TRUXSNMPPrinterCapabilitiesResolver::resolveDuplexPaths()
{
    // Read only now, after the device ID report, so a change the delegate made during that report
    // counts.
    if (m_shouldCheckDuplexAvailability)
        requestMediaPath(1);
    else
        stop();
}

void TRUXSNMPPrinterCapabilitiesResolver::resolveCurrentDuplexPath()
{
    request(kDefaultMediaPathOID);
}

void TRUXSNMPPrinterCapabilitiesResolver::request(const std::string& oid)
{
    std::shared_ptr<GBSNMPRequest> request = m_netService ? m_SNMPService->requestForNetService(*m_netService, oid) : nullptr;
    if (request) {
        request->setDelegate(shared_from_this());
        // Set before scheduling, so a callback arriving from within scheduleRequest would already
        // be recognised.
        m_currentRequest = request.get();
        if (m_SNMPService->scheduleRequest(request))
            return;
    }
    // Reached without a net service, without a request, or when scheduling fails. The finish
    // report can therefore come before start() returns.
    stop();
}

void TRUXSNMPPrinterCapabilitiesResolver::requestMediaPath(int index)
{
    request(std::string(kMediaPathTypeOID) + "." + std::to_string(index));
}

void TRUXSNMPPrinterCapabilitiesResolver::SNMPRequestDidObtainResponce(GBSNMPRequestBase& request,
    const std::shared_ptr<GBSNMPResponce>& responce)
{
    using namespace trux_snmp_capabilities_detail;
    // Answers that come after a stop, or for a request since replaced, are dropped here.
    if (!m_resolving || &request != m_currentRequest || !responce)
        return;
    // Keeps this object alive through the delegate calls below, which may release its last outside
    // owner.
    auto self = shared_from_this();
    const std::string& oid = request.OID();
    if (oid == kDeviceIDOID) {
        std::optional<std::string> deviceID;
        if (!responce->isError() && responce->valueType() == GBSNMPValueType::String)
            deviceID = responce->value().stringValue();
        postDidObtainDeviceID(deviceID);
        // The delegate may have called stop() during the report; going on would then send a
        // request while idle.
        if (m_resolving)
            resolveDuplexPaths();
    } else if (isMediaPathOID(oid)) {
        mediaPathDidAnswer(oid, *responce);
    } else if (oid == kDefaultMediaPathOID) {
        // An answer that is not an integer gives no duplex report, only the finish.
        if (auto path = integerAnswer(*responce)) {
            const bool duplex = std::find(m_duplexPathIndexes.begin(), m_duplexPathIndexes.end(), *path) != m_duplexPathIndexes.end();
            postDidCheckDuplexAvailability(duplex);
        }
        stop();
    }
}

void TRUXSNMPPrinterCapabilitiesResolver::mediaPathDidAnswer(const std::string& oid, const GBSNMPResponce& responce)
{
    using namespace trux_snmp_capabilities_detail;
    const auto index = mediaPathIndex(oid);
    const auto type = integerAnswer(responce);
    // An error, a non-integer or any other path type ends the resolution without a duplex report,
    // even if earlier paths were recorded.
    if (!index || !type || (*type != kLongEdgeDuplexPath && *type != kShortEdgeDuplexPath && *type != kSimplexPath)) {
        stop();
        return;
    }
    // With types 5, 3, 4 for paths 1 to 3, the list becomes 2, 3.
    if (*type != kSimplexPath)
        m_duplexPathIndexes.push_back(*index);
    // The last permitted index ends the walk like a missing path does, with a report of what was
    // found.
    if (*index >= kLastMediaPathIndex) {
        reportDuplexPathsFound();
        return;
    }
    requestMediaPath(*index + 1);
}

// A timeout is an outcome, not always a failure: it means no device ID for the first request and
// the end of the table for the walk.
void TRUXSNMPPrinterCapabilitiesResolver::SNMPRequestTimeoutDidExpire(GBSNMPRequestBase& request)
{
    using namespace trux_snmp_capabilities_detail;
    if (!m_resolving || &request != m_currentRequest)
        return;
    auto self = shared_from_this();
    const std::string& oid = request.OID();
    if (oid == kDeviceIDOID) {
        // A missing device ID does not end the resolution; the duplex walk still follows.
        postDidObtainDeviceID(std::nullopt);
        if (m_resolving)
            resolveDuplexPaths();
    } else if (isMediaPathOID(oid)) {
        // A path the printer does not have answers with a null value, which
        // gives no answer: this is how the walk normally ends.
        reportDuplexPathsFound();
    } else if (oid == kDefaultMediaPathOID) {
        stop();
    }
}

void TRUXSNMPPrinterCapabilitiesResolver::reportDuplexPathsFound()
{
    postDidCheckDuplexAvailability(!m_duplexPathIndexes.empty());
    // If the delegate already stopped the resolver during the report, this call does nothing, so
    // the finish is not reported twice.
    stop();
}

void TRUXSNMPPrinterCapabilitiesResolver::postDidObtainDeviceID(const std::optional<std::string>& deviceID)
{
    // The delegate is held weakly; the lock keeps it alive for the call, and a delegate that is
    // gone is skipped.
    if (auto d = delegate())
        d->SNMPPrinterCapabilitiesResolverDidObtainDeviceID(*this, deviceID);
}

void TRUXSNMPPrinterCapabilitiesResolver::postDidCheckDuplexAvailability(bool available)
{
    if (auto d = delegate())
        d->SNMPPrinterCapabilitiesResolverDidCheckDuplexAvailability(*this, available);
}

void TRUXSNMPPrinterCapabilitiesResolver::postDidFinishResolving()
{
    if (auto d = delegate())
        d->SNMPPrinterCapabilitiesResolverDidFinishResolving(*this);
}
