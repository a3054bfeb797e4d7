#include "discovery/snmp/GBSNMPService.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "core/network/NSData+MPSocketAddressExtension.h"
#include "discovery/snmp/GBSNMPMessage.h"
#include "discovery/snmp/MPSNMPSocketFacade.h"
#include "platform/foundation/Timer.h"

namespace {

std::atomic<std::uint16_t> gDestinationPort { 161 };

constexpr double kSendTimeout = 0.3;
constexpr double kResendInterval = 1.0;

} // namespace

// Requests -------------------------------------------------------------------

std::uint16_t GBSNMPRequestBase::destinationPort() { return gDestinationPort; }
void GBSNMPRequestBase::setDestinationPort(std::uint16_t port) { gDestinationPort = port; }

bool GBSNMPRequestBase::initWithNetService(const IMPNetService& service)
{
    for (const auto& address : service.dataRepresentationsOfAddresses()) {
        if (auto copy = NSData_MPSocketAddressExtension::dataByReplacingAddressPort(address, destinationPort()))
            m_addresses.push_back(std::move(*copy));
    }
    if (m_addresses.empty())
        return false;
    m_retriesLeft = kInitialRetries;
    m_lastOperationTime = platform::Date::now();
    return true;
}

bool GBSNMPRequestBase::matchesResponce(const GBSNMPResponce& responce) const
{
    if (responce.OID() != OID())
        return false;
    return std::find(m_addresses.begin(), m_addresses.end(), responce.address()) != m_addresses.end();
}

void GBSNMPRequestBase::notifyResponce(const std::shared_ptr<GBSNMPResponce>& responce)
{
    if (auto d = delegate())
        d->SNMPRequestDidObtainResponce(*this, responce);
}

void GBSNMPRequestBase::notifyTimeout()
{
    if (auto d = delegate())
        d->SNMPRequestTimeoutDidExpire(*this);
}

void GBSNMPRequestBase::registerLastOperation()
{
    m_lastOperationTime = platform::Date::now();
    --m_retriesLeft;
}

bool GBSNMPRequestBase::lastOperationTimeoutExpired() const
{
    return platform::Date::now().timeIntervalSince(m_lastOperationTime) >= kResendInterval;
}

std::shared_ptr<GBSNMPRequest> GBSNMPRequest::requestWithNetService(const IMPNetService& service, std::optional<std::string> oid)
{
    auto request = std::make_shared<GBSNMPRequest>();
    if (!request->initWithNetServiceOID(service, std::move(oid)))
        return nullptr;
    return request;
}

bool GBSNMPRequest::initWithNetServiceOID(const IMPNetService& service, std::optional<std::string> oid)
{
    if (!oid || !initWithNetService(service))
        return false;
    m_oid = std::move(*oid);
    return true;
}

platform::Data GBSNMPRequest::requestData() const { return GBSNMPMessage::messageForGetRequestWithOID(m_oid)->encode(); }

std::shared_ptr<MPSNMPSetRequest> MPSNMPSetRequest::create(const IMPNetService& service, std::optional<std::string> oid)
{
    auto request = std::make_shared<MPSNMPSetRequest>();
    if (!request->initWithNetServiceOID(service, std::move(oid)))
        return nullptr;
    return request;
}

platform::Data MPSNMPSetRequest::requestData() const
{
    if (m_type != 2)
        return {}; // only integer values are set; nothing else is sent
    auto message = GBSNMPMessage::messageForSetRequest();
    message->variablesList().addVariable(std::make_shared<GBSNMPVariable>(OID(), 0x02, platform::Value(m_value.integerValue())));
    return message->encode();
}

// Answers ----------------------------------------------------------------------

int GBSNMPResponce::valueTypeForTag(std::uint32_t tag)
{
    switch (tag) {
    case 0x03: case 0x04: return 0;
    case 0x01: return 1;
    case 0x02: return 2;
    case 0x10: return 3;
    case 0x11: return 4;
    case 0x06: return 5;
    case 0x05: return 6;
    default: return 7;
    }
}

GBSNMPResponce::GBSNMPResponce(platform::Data address, const GBSNMPVariable& variable, std::int32_t errorStatus, std::int32_t errorIndex)
    : m_address(std::move(address)), m_oid(variable.OID()), m_value(variable.value()), m_valueType(valueTypeForTag(variable.type()))
    , m_errorStatus(errorStatus), m_errorIndex(errorIndex)
{
    if (errorStatus != 0) {
        // The agent echoes the binding it refused; its value is not an answer.
        m_value = platform::Value();
        m_valueType = 6;
    }
}

std::optional<std::vector<std::shared_ptr<GBSNMPResponce>>> GBSNMPResponce::responcesListWithData(const platform::Data& datagram,
    const platform::Data& address)
{
    if (datagram.empty() || address.empty())
        return std::nullopt;
    auto message = GBSNMPMessage::messageWithData(datagram);
    if (!message)
        return std::nullopt;
    std::vector<std::shared_ptr<GBSNMPResponce>> answers;
    const auto& pdu = message->PDU();
    for (const auto& variable : message->variablesList())
        answers.push_back(std::make_shared<GBSNMPResponce>(address, *variable, pdu.errorStatus(), pdu.errorIndex()));
    return answers;
}

std::string GBSNMPResponce::description() const
{
    std::string address;
    for (auto b : m_address) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", b);
        address += hex;
    }
    return "GBSNMPResponce: (Address: <" + address + ">, OID: " + m_oid + ", value: " + m_value.description() + ")";
}

// Services -------------------------------------------------------------------

std::shared_ptr<GBSNMPService> GBSNMPService::create() { return GBSocketSNMPService::create(); }

namespace {

std::shared_ptr<GBSNMPService>& threadDefaultService()
{
    thread_local std::shared_ptr<GBSNMPService> service;
    return service;
}

} // namespace

std::shared_ptr<GBSNMPService> GBSNMPService::defaultService()
{
    auto& service = threadDefaultService();
    if (!service)
        service = create();
    return service;
}

void GBSNMPService::resetDefaultService() { threadDefaultService().reset(); }

std::shared_ptr<GBSocketSNMPService> GBSocketSNMPService::create()
{
    std::shared_ptr<GBSocketSNMPService> service(new GBSocketSNMPService());
    service->m_socketFacade = MPSNMPSocketFacade::sendDataSocketWithType(1, 0);
    std::weak_ptr<GBSocketSNMPService> weak = service;
    service->m_socketFacade->setSendDataCompletion([weak](IMPSNMPSocket&, const platform::Data& address, const platform::Data& data) {
        if (auto self = weak.lock())
            self->dataArrived(data, address);
    });
    return service;
}

GBSocketSNMPService::~GBSocketSNMPService() { stopTimer(); }

std::shared_ptr<GBSNMPRequest> GBSocketSNMPService::requestForNetService(const IMPNetService& service, std::optional<std::string> oid)
{
    return GBSNMPRequest::requestWithNetService(service, std::move(oid));
}

std::shared_ptr<MPSNMPSetRequest> GBSocketSNMPService::requestSETForNetService(const IMPNetService& service, std::optional<std::string> oid)
{
    return MPSNMPSetRequest::create(service, std::move(oid));
}

// The socket and the clock always share one run loop and mode: the facade
// ignores a second schedule elsewhere and a removal from anywhere else, and
// so does the service.
void GBSocketSNMPService::scheduleInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    if (m_runLoop || !loop || mode.empty())
        return;
    m_socketFacade->scheduleInRunLoop(loop, mode);
    m_runLoop = loop;
    m_runLoopMode = std::string(mode);
}

void GBSocketSNMPService::removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    if (!m_runLoop || m_runLoop != loop || m_runLoopMode != mode)
        return;
    m_socketFacade->removeFromRunLoop(loop, mode);
    stopTimer();
    m_runLoop.reset();
    m_runLoopMode.clear();
    m_requests.clear();
}

void GBSocketSNMPService::stopTimer()
{
    if (m_requestsTimer) {
        m_requestsTimer->invalidate();
        m_requestsTimer.reset();
    }
}

bool GBSocketSNMPService::sendRequest(GBSNMPRequestBase& request)
{
    m_threadAffinity.check();
    for (const auto& address : request.addresses()) {
        const auto bytes = request.requestData();
        if (bytes.empty())
            return false;
        if (m_socketFacade->sendData(bytes, address, kSendTimeout) == 0) {
            request.registerLastOperation();
            return true;
        }
    }
    return false;
}

bool GBSocketSNMPService::scheduleRequest(const std::shared_ptr<GBSNMPRequestBase>& request)
{
    m_threadAffinity.check();
    if (!request || !sendRequest(*request))
        return false;
    m_requests.push_back(request);
    if (!m_requestsTimer && m_runLoop) {
        std::weak_ptr<GBSocketSNMPService> weak = weak_from_this();
        m_requestsTimer = platform::Timer::create(kResendInterval, true, [weak](platform::Timer&) {
            if (auto self = weak.lock())
                self->checkRequestsTimeout();
        });
        m_runLoop->addTimer(m_requestsTimer, m_runLoopMode);
    }
    return true;
}

void GBSocketSNMPService::removeRequest(const std::shared_ptr<GBSNMPRequestBase>& request)
{
    m_threadAffinity.check();
    m_requests.erase(std::remove(m_requests.begin(), m_requests.end(), request), m_requests.end());
}

void GBSocketSNMPService::removeRequestsWithDelegate(const GBSNMPRequestDelegate* delegate)
{
    m_threadAffinity.check();
    m_requests.erase(std::remove_if(m_requests.begin(), m_requests.end(),
                         [delegate](const auto& request) { return request->hasDelegate(delegate); }),
        m_requests.end());
}

void GBSocketSNMPService::checkRequestsTimeout()
{
    m_threadAffinity.check();
    auto self = shared_from_this();
    const auto snapshot = m_requests;
    std::vector<std::shared_ptr<GBSNMPRequestBase>> expired;
    for (const auto& request : snapshot) {
        if (request->shouldBeResent()) {
            sendRequest(*request);
        } else if (request->timeoutExpired()) {
            request->notifyTimeout();
            expired.push_back(request);
        }
    }
    for (const auto& request : expired) {
        request->setDelegate(nullptr);
        removeRequest(request);
    }
    if (m_requests.empty())
        stopTimer();
}

void GBSocketSNMPService::processResponse(const std::shared_ptr<GBSNMPResponce>& responce)
{
    m_threadAffinity.check();
    const auto snapshot = m_requests;
    std::vector<std::shared_ptr<GBSNMPRequestBase>> answered;
    for (const auto& request : snapshot) {
        if (request->matchesResponce(*responce)) {
            request->notifyResponce(responce);
            answered.push_back(request);
        }
    }
    for (const auto& request : answered)
        removeRequest(request);
}

void GBSocketSNMPService::dataArrived(const platform::Data& datagram, const platform::Data& address)
{
    m_threadAffinity.check();
    auto self = shared_from_this();
    auto answers = GBSNMPResponce::responcesListWithData(datagram, address);
    if (!answers)
        return;
    for (const auto& answer : *answers)
        processResponse(answer);
}
