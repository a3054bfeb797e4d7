#pragma once
// An information holder: an object bound to one device that retrieves named
// attributes asynchronously and tells its listeners when each arrived or
// failed. Holders are abstract in what they fetch: each kind's factory
// returns the realisation for the printers' data model, which registers
// itself at load time (see MPBasicDeviceInfo::registerRealisation and the
// like). The base fails every request.
//
// Values are platform::Value: text, numbers, arrays, or model objects (state
// records, locale records); a nil value is passed as the null Value.
//
// Lives on the main thread; realisations answer on the thread that asked.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/delegates/GBDelegateMultiplexer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class MPDevice;
class MPInfo;

inline constexpr const char* kMPInfoDomain = "MPInfoDomain";
// An attribute that cannot be obtained (any more).
inline constexpr std::int64_t kMPInfoAttributeUnavailableErrorCode = 27966412;

// Both operations optional.
class MPInfoDelegate {
public:
    virtual ~MPInfoDelegate() = default;
    virtual void infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name) { }
    virtual void infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>& error, const std::optional<std::string>& name) { }
};

class MPInfo : public platform::Object {
    PLATFORM_CLASS(MPInfo, platform::Object)
public:
    using AttributeNames = std::set<std::string, std::less<>>;

    MPInfo() = default;
    // False for no device.
    bool initWithDevice(std::shared_ptr<MPDevice> device);

    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    virtual bool isLoading() const { return false; }
    // None in the base.
    virtual std::optional<AttributeNames> supportedAttributeNames() const { return std::nullopt; }

    virtual void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name);
    virtual platform::Value attributeWithName(const std::optional<std::string>& name) const { return {}; }
    // No listener hears of a cancelled retrieval.
    virtual void cancelRetrievingAttributeWithName(const std::optional<std::string>& name) { }
    virtual void cancelRetrievingAllAttributes() { }

    void addDelegate(const std::shared_ptr<MPInfoDelegate>& delegate) { m_delegateMultiplexer.addDelegate(delegate); }
    void removeDelegate(const MPInfoDelegate* delegate) { m_delegateMultiplexer.removeDelegate(delegate); }
    std::vector<std::shared_ptr<MPInfoDelegate>> delegates() const { return m_delegateMultiplexer.delegates(); }
    GBDelegateMultiplexer<MPInfoDelegate>& delegateMultiplexer() { return m_delegateMultiplexer; }

    void postDidRetrieveAttributeWithName(const std::optional<std::string>& name);
    void postDidFailWithError(const std::optional<platform::Error>& error, const std::optional<std::string>& name);

    // "MPInfoDomain" code 0: "Attribute name \"NAME\" is not supported." or "Attribute name is nil."
    static platform::Error unsupportedAttributeError(const std::optional<std::string>& name);
    // "MPInfoDomain", kMPInfoAttributeUnavailableErrorCode, no user information.
    static platform::Error attributeUnavailableError();

private:
    GBDelegateMultiplexer<MPInfoDelegate> m_delegateMultiplexer;
    std::shared_ptr<MPDevice> m_device;
};
