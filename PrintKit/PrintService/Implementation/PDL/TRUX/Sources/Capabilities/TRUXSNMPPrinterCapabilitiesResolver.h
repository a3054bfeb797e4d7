#pragma once
// Asks a network printer over SNMP for its IEEE-1284 device ID (the maker's
// private object) and, when asked to, whether it has a duplex media path
// (the Printer MIB's media path table, walked from path 1 upward, one
// request at a time). The delegate hears one device ID report (possibly
// none), at most one duplex report, then one finish report, always last.
//
// Lives on the thread that made it: the SNMP service is that thread's and
// every callback comes on its run loop.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/snmp/GBSNMPService.h"

class TRUXSNMPPrinterCapabilitiesResolver;

// Every operation is optional.
class TRUXSNMPPrinterCapabilitiesResolverDelegate {
public:
    virtual ~TRUXSNMPPrinterCapabilitiesResolverDelegate() = default;
    // Nothing when the printer gave no device ID. The walk can still be
    // switched on or off here (`setShouldCheckDuplexAvailability`).
    virtual void SNMPPrinterCapabilitiesResolverDidObtainDeviceID(TRUXSNMPPrinterCapabilitiesResolver&,
        const std::optional<std::string>& /*deviceID*/) { }
    virtual void SNMPPrinterCapabilitiesResolverDidCheckDuplexAvailability(TRUXSNMPPrinterCapabilitiesResolver&, bool /*available*/) { }
    virtual void SNMPPrinterCapabilitiesResolverDidFinishResolving(TRUXSNMPPrinterCapabilitiesResolver&) { }
};

class TRUXSNMPPrinterCapabilitiesResolver : public GBSNMPRequestDelegate,
                                            public std::enable_shared_from_this<TRUXSNMPPrinterCapabilitiesResolver> {
public:
    static constexpr const char* kDeviceIDOID = "1.3.6.1.4.1.64911.2.3.9.1.1.7.0";
    // prtMediaPathType of device 1; one instance per path: column + "." + index.
    static constexpr const char* kMediaPathTypeOID = "1.3.6.1.2.1.43.13.4.1.9.1";
    // prtMediaPathDefaultIndex of device 1.
    static constexpr const char* kDefaultMediaPathOID = "1.3.6.1.2.1.43.5.1.1.9.1";
    // prtMediaPathIndex is at most 65535: the walk asks for no path above it.
    static constexpr int kLastMediaPathIndex = 65535;

    // A null SNMP service stands for the calling thread's default service.
    static std::shared_ptr<TRUXSNMPPrinterCapabilitiesResolver> create(std::shared_ptr<IMPNetService> netService,
        std::shared_ptr<GBSNMPService> SNMPService = nullptr);

    std::shared_ptr<TRUXSNMPPrinterCapabilitiesResolverDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<TRUXSNMPPrinterCapabilitiesResolverDelegate>& delegate) { m_delegate = delegate; }
    bool shouldCheckDuplexAvailability() const { return m_shouldCheckDuplexAvailability; }
    void setShouldCheckDuplexAvailability(bool check) { m_shouldCheckDuplexAvailability = check; }
    const std::shared_ptr<IMPNetService>& netService() const { return m_netService; }
    const std::shared_ptr<GBSNMPService>& SNMPService() const { return m_SNMPService; }
    // The duplex paths found by the current or last walk, in the order found.
    const std::vector<int>& duplexPathIndexes() const { return m_duplexPathIndexes; }
    bool isResolving() const { return m_resolving; }

    // Does nothing while resolving.
    void start();
    // Drops this resolver's requests and reports the finish; nothing when idle.
    void stop();
    void resolveDuplexPaths();
    // Asks for the default media path and reports whether it is a duplex
    // path found by the walk. No step of a resolution issues it.
    void resolveCurrentDuplexPath();

    void SNMPRequestDidObtainResponce(GBSNMPRequestBase& request, const std::shared_ptr<GBSNMPResponce>& responce) override;
    void SNMPRequestTimeoutDidExpire(GBSNMPRequestBase& request) override;

private:
    TRUXSNMPPrinterCapabilitiesResolver(std::shared_ptr<IMPNetService> netService, std::shared_ptr<GBSNMPService> SNMPService);

    void request(const std::string& oid);
    void requestMediaPath(int index);
    void mediaPathDidAnswer(const std::string& oid, const GBSNMPResponce& responce);
    void reportDuplexPathsFound();
    void postDidObtainDeviceID(const std::optional<std::string>& deviceID);
    void postDidCheckDuplexAvailability(bool available);
    void postDidFinishResolving();

    std::weak_ptr<TRUXSNMPPrinterCapabilitiesResolverDelegate> m_delegate;
    bool m_shouldCheckDuplexAvailability { true };
    std::shared_ptr<IMPNetService> m_netService;
    std::shared_ptr<GBSNMPService> m_SNMPService;
    std::vector<int> m_duplexPathIndexes;
    bool m_resolving { false };
    // The one request under way: callbacks for any other are stale.
    const GBSNMPRequestBase* m_currentRequest { nullptr };
};
