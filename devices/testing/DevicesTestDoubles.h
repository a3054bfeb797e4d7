#pragma once
// Test doubles of the device model's tests: a raw service with a fixed
// serial number, name and addresses; print services made for it through
// the print service catalogue (local type 1, or cloud type 2); and a device
// listener that counts state changes. Used on the test's main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Printer/GBPrintService.h"
#include "devices/MPDevice.h"
#include "discovery/service/MPRawService.h"

namespace devices_testing {

class FakeRawService : public MPRawService {
    PLATFORM_CLASS(FakeRawService, MPRawService)
public:
    FakeRawService() = default;
    FakeRawService(std::optional<std::string> serial, std::optional<std::string> name, IPAddressList addresses, bool isVirtual = false);
    static std::shared_ptr<FakeRawService> make(std::optional<std::string> serial, std::optional<std::string> name,
        std::vector<std::string> addresses, bool isVirtual = false);

    std::optional<std::string> serialNumber() const override { return m_serial; }
    std::optional<std::string> name() const override { return m_name; }
    std::optional<std::string> humanReadableName() const override { return m_model; }
    void setModel(std::optional<std::string> model) { m_model = std::move(model); }
    bool isVirtual() const override { return m_virtual; }
    void resolve() override
    {
        if (failResolution)
            notifyDidNotResolve(std::nullopt);
        else
            notifyDidResolve();
    }
    void refresh() override { ++refreshCount; }
    bool failResolution { false };
    bool getInputStream(std::shared_ptr<platform::InputStream>*, std::shared_ptr<platform::OutputStream>*) override { return false; }
    bool isEqual(const MPService& other) const override;
    std::size_t hash() const override;

    int refreshCount { 0 };

private:
    std::optional<std::string> m_serial;
    std::optional<std::string> m_name;
    std::optional<std::string> m_model;
    bool m_virtual { false };
};

// A print service on a FakeRawService; type 1 unless made as a cloud service.
class FakePrintService : public GBPrintService {
    PLATFORM_CLASS(FakePrintService, GBPrintService)
public:
    static std::shared_ptr<FakePrintService> on(const std::shared_ptr<MPRawService>& raw, int type = 1);
    int type() const override { return m_type; }
    bool isAvailable() const override { return available; }
    std::optional<std::string> WendraerID() const override { return cloudID; }
    void printServiceBecameUnavailable() override { ++becameUnavailable; }

    bool available { true };
    std::optional<std::string> cloudID;
    int becameUnavailable { 0 };
    int m_type { 1 };
};

// Enters FakePrintService in the print service catalogue for the life of the object.
class PrintServiceRegistration {
public:
    PrintServiceRegistration();
    ~PrintServiceRegistration();
};

// A scan service: something the print interface must refuse.
class FakeScanService : public MPServiceBase {
    PLATFORM_CLASS(FakeScanService, MPServiceBase)
public:
    void resolve() override { notifyDidResolve(); }
};

class DeviceListener : public MPDeviceDelegate {
public:
    void deviceStateDidChange(MPDevice&) override { ++changes; }
    int changes { 0 };
};

std::shared_ptr<MPIPAddress> address(const std::string& text, unsigned port = 9100);

} // namespace devices_testing
