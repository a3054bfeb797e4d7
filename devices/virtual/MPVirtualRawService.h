#pragma once
// The virtual demo printer's raw print service: one address (the virtual
// host, port 0), the in-process URL protocol switched on while it exists,
// print data discarded. Resolved, named and polled like any printer, every
// request answered from the canned resources.
//
// Tests may move the virtual host to a loopback address, so that nothing a
// test does can reach a real network even if a request escaped.
// Used on one thread at a time, like every raw service.

#include <memory>
#include <string>

#include "discovery/service/MPRawService.h"

inline constexpr const char* kMPVirtualPrinterHost = "192.168.10.235";

class MPVirtualRawService : public MPRawService {
    PLATFORM_CLASS(MPVirtualRawService, MPRawService)
public:
    MPVirtualRawService();
    ~MPVirtualRawService() override;

    static std::string virtualHost();
    static void setVirtualHostForTesting(std::optional<std::string> host);

    std::optional<std::string> name() const override;
    std::optional<DiscoveryInfo> discoveryInfo() const override;
    bool isVirtual() const override { return true; }
    bool isEqual(const MPService& other) const override;
    std::size_t hash() const override;
    // Streams of /dev/null: print data is discarded, reading ends at once.
    bool getInputStream(std::shared_ptr<platform::InputStream>* input, std::shared_ptr<platform::OutputStream>* output) override;
};
