#pragma once
// SNMP requests for one object identifier of one printer: the base with
// destination addresses, delegate, resend counter and clock; the GET
// request; the SET request of one integer value; and one answered variable.
// Requests live on the thread of the SNMP service that sends them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/snmp/GBSNMPValueType.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"

class GBSNMPRequestBase;
class GBSNMPResponce;
class GBSNMPVariable;

// The printer a request is addressed to.
class IMPNetService {
public:
    virtual ~IMPNetService() = default;
    // Socket address records, best first.
    virtual std::vector<platform::Data> dataRepresentationsOfAddresses() const = 0;
    virtual std::optional<std::string> name() const = 0;
};

// What a request tells its delegate; both operations optional.
class GBSNMPRequestDelegate {
public:
    virtual ~GBSNMPRequestDelegate() = default;
    virtual void SNMPRequestDidObtainResponce(GBSNMPRequestBase& request, const std::shared_ptr<GBSNMPResponce>& responce) { }
    virtual void SNMPRequestTimeoutDidExpire(GBSNMPRequestBase& request) { }
};

class GBSNMPRequestBase : public std::enable_shared_from_this<GBSNMPRequestBase> {
public:
    static constexpr int kInitialRetries = 3;
    // The least time between two sends of a request, and between its last
    // send and its time-out.
    static constexpr double kResendInterval = 1.0;
    // The UDP port requests go to: 161, changed only by tests that talk to
    // an agent on another port.
    static void setDestinationPortForTesting(std::uint16_t port);

    virtual ~GBSNMPRequestBase() = default;

    const std::vector<platform::Data>& addresses() const { return m_addresses; }
    int retriesLeft() const { return m_retriesLeft; }
    platform::Date lastOperationTime() const { return m_lastOperationTime; }
    void setLastOperationTime(platform::Date date) { m_lastOperationTime = date; }
    std::shared_ptr<GBSNMPRequestDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<GBSNMPRequestDelegate>& delegate) { m_delegate = delegate; }
    // Whether this very object is the delegate.
    bool hasDelegate(const GBSNMPRequestDelegate* delegate) const { return delegate && m_delegate.lock().get() == delegate; }

    virtual const std::string& OID() const = 0;
    virtual platform::Data requestData() const = 0;

    bool matchesResponce(const GBSNMPResponce& responce) const;
    void notifyResponce(const std::shared_ptr<GBSNMPResponce>& responce);
    void notifyTimeout();
    void decreaseRetriesLeft() { --m_retriesLeft; }
    void registerLastOperation();
    bool lastOperationTimeoutExpired() const;
    // Seconds until the next resend or, with no sends left, the time-out;
    // 0 once that time has come.
    double timeUntilNextOperation() const;
    bool shouldBeResent() const { return m_retriesLeft >= 1 && lastOperationTimeoutExpired(); }
    bool timeoutExpired() const { return m_retriesLeft <= 0 && lastOperationTimeoutExpired(); }
    std::string description() const { return "SNMP request for " + OID(); }

protected:
    // False when the printer has no IPv4 or IPv6 address.
    bool initWithNetService(const IMPNetService& service);

private:
    static std::uint16_t destinationPort();

    std::vector<platform::Data> m_addresses;
    int m_retriesLeft { kInitialRetries };
    platform::Date m_lastOperationTime;
    std::weak_ptr<GBSNMPRequestDelegate> m_delegate;
};

// A GET request.
class GBSNMPRequest : public GBSNMPRequestBase {
public:
    // Null when the printer has no address or the identifier is missing.
    static std::shared_ptr<GBSNMPRequest> requestWithNetService(const IMPNetService& service, std::optional<std::string> oid);

    const std::string& OID() const override { return m_oid; }
    platform::Data requestData() const override;

protected:
    bool initWithNetServiceOID(const IMPNetService& service, std::optional<std::string> oid);

private:
    std::string m_oid;
};

// A SET request of one integer value; `type` Integer is the only one that
// writes a binding, any other type is refused when scheduled.
class MPSNMPSetRequest : public GBSNMPRequest {
public:
    static std::shared_ptr<MPSNMPSetRequest> create(const IMPNetService& service, std::optional<std::string> oid);

    GBSNMPValueType type() const { return m_type; }
    void setType(GBSNMPValueType type) { m_type = type; }
    const platform::Value& value() const { return m_value; }
    void setValue(platform::Value value) { m_value = std::move(value); }
    platform::Data requestData() const override;

private:
    GBSNMPValueType m_type { GBSNMPValueType::Other };
    platform::Value m_value;
};

// One answered variable. An answer whose PDU carries an error status is an
// error answer: its value is null, its value type Null, and
// `errorStatus` says why the agent refused (for example 4, read-only, for a
// refused SET).
class GBSNMPResponce {
public:
    GBSNMPResponce(platform::Data address, const GBSNMPVariable& variable, std::int32_t errorStatus = 0, std::int32_t errorIndex = 0);
    // Null when the datagram is not an SNMP message.
    static std::optional<std::vector<std::shared_ptr<GBSNMPResponce>>> responcesListWithData(const platform::Data& datagram,
        const platform::Data& address);
    static GBSNMPValueType valueTypeForTag(std::uint32_t tag);

    const platform::Data& address() const { return m_address; }
    const std::string& OID() const { return m_oid; }
    const platform::Value& value() const { return m_value; }
    GBSNMPValueType valueType() const { return m_valueType; }
    void setValueType(GBSNMPValueType type) { m_valueType = type; }
    std::int32_t errorStatus() const { return m_errorStatus; }
    std::int32_t errorIndex() const { return m_errorIndex; }
    bool isError() const { return m_errorStatus != 0; }
    std::string description() const;

private:
    platform::Data m_address;
    std::string m_oid;
    platform::Value m_value;
    GBSNMPValueType m_valueType { GBSNMPValueType::Other };
    std::int32_t m_errorStatus { 0 };
    std::int32_t m_errorIndex { 0 };
};
