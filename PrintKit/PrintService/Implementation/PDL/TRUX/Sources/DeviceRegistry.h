#pragma once
// Turns a model name or an IEEE-1284 device ID into a device index (a
// printer type number) and that index into a printer of the family.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KitTypes.h"

#include <cstddef>
#include <string>

namespace trux {

class Printer;
class SystemServices;

class DeviceRegistry {
public:
    static constexpr int32_t kDeviceNames = 41;

    virtual ~DeviceRegistry() = default;

    virtual Result SelectFromModel(const char* model, int32_t level, const char* status, SystemServices* services);
    // A device ID text (without the 2-byte length prefix).
    virtual Result SelectFromDeviceID(const char* deviceID);
    virtual Result SelectFromDeviceIDText(const char* deviceID, SystemServices* services);
    virtual Result SetDeviceIndex(int32_t index);
    virtual Result RefreshDeviceID(std::string& model, int32_t& level, std::string& status, SystemServices* services);
    virtual Result BuildPrinter(Printer*& printer, SystemServices* services);
    virtual Result BuildPrinter(Printer*& printer, SystemServices* services, const char*& familyName);

    int32_t deviceIndex() const { return m_deviceIndex; }
    static const char* DeviceName(int32_t index);

private:
    int32_t m_deviceIndex = -1;
};

} // namespace trux
