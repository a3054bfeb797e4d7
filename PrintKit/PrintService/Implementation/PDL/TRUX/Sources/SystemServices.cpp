/*
 * Finds out what the printer channel can report, and carries bytes and waits between the kit and
 * its host. Construction runs a probe that reads the status byte, then the device ID, and keeps
 * the parsed model and status for later queries. Pauses pass through the virtual BusyWait, whose
 * nonzero result ends the probe early. The consumer variant replaces the wait and the write but
 * neither read, so the probe leaves its capabilities off.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/DeviceID.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/DeviceRegistry.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace trux {

SystemServices::SystemServices()
    : m_registry(std::make_unique<DeviceRegistry>())
{
}

SystemServices::~SystemServices() = default;

// Returns 0 for alive and 1 otherwise, also when the status byte is unsupported or cannot be read.
Result SystemServices::PrinterAlive()
{
    if (!m_statusByteCapable)
        return 1;
    unsigned char byte = 0;
    if (!ReadStatusByte(byte))
        return 1;
    return (byte == 0xC0 || byte == 0xC8 || byte == 0xF8) ? 0 : 1;
}

void SystemServices::SetChannelFlags(int32_t deviceIDFlag, int32_t statusFlag, int32_t, const char* name)
{
    // A flag can only withdraw a capability: with the member at 0, a flag of 1 still leaves 0.
    m_deviceIDCapable = (deviceIDFlag && m_deviceIDCapable) ? 1 : 0;
    m_statusByteCapable = (statusFlag && m_statusByteCapable) ? 1 : 0;
    if (name) {
        strncpy(m_modelName, name, sizeof m_modelName - 1);
        m_modelName[sizeof m_modelName - 1] = 0;
    }
}

Result SystemServices::GetDeviceID(unsigned char* buffer, size_t length, bool fresh)
{
    if (!buffer || length < 3)
        return kMissingObject;
    memset(buffer, 0, length);
    if (!fresh) {
        // The cached copy is always the full 512 bytes, so a smaller buffer is refused.
        if (length < sizeof m_deviceID)
            return kMissingObject;
        memcpy(buffer, m_deviceID, sizeof m_deviceID);
        return kOK;
    }
    // Makes up to 20 reads with a wait before each but the first; a cancelled wait ends the loop
    // at once.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (attempt > 0 && BusyWait(100))
            return kCancelled;
        if (ReadDeviceID(buffer, length) != kOK)
            continue;
        // The text may begin at once or after a two-byte length; the minimum length of 3 keeps the
        // second position inside the buffer.
        if (!LooksLikeDeviceID(reinterpret_cast<const char*>(buffer), strnlen(reinterpret_cast<const char*>(buffer), length))
            && !LooksLikeDeviceID(reinterpret_cast<const char*>(buffer + 2), strnlen(reinterpret_cast<const char*>(buffer + 2), length - 2)))
            continue;
        if (buffer[0] && buffer[1])
            return kOK;
        // A single zero here, as in the length bytes 0x00 0x7A, would end a C string early, so
        // both become spaces. Two zeros lead to another read.
        if (buffer[0] || buffer[1]) {
            buffer[0] = buffer[1] = 0x20;
            return kOK;
        }
    }
    return kBadDeviceID;
}

void SystemServices::ParseCachedDeviceID()
{
    ParsedDeviceID parsed;
    if (ParseDeviceID(DeviceIDText(m_deviceID, sizeof m_deviceID), parsed) != kOK) {
        m_deviceIDCapable = 0;
        return;
    }
    // Both arrays start zeroed and their last byte is never copied to, so the text stays
    // terminated even when cut.
    strncpy(m_modelName, parsed.model.c_str(), sizeof m_modelName - 1);
    strncpy(m_statusText, parsed.status.c_str(), sizeof m_statusText - 1);
    m_statusLevel = parsed.level;
}

DefaultSystemServices::DefaultSystemServices()
{
    // The probe itself runs from the most derived constructor (see
    // ProbeDevice): virtual reads dispatch to the base here.
    ProbeDevice();
}

void DefaultSystemServices::ProbeDevice()
{
    // Read before the ID, because PrinterAlive reports 1 until m_statusByteCapable is set.
    unsigned char byte = 0;
    if (ReadStatusByte(byte))
        m_statusByteCapable = 1;
    if (GetDeviceID(m_deviceID, sizeof m_deviceID, true) != kOK) {
        if (!(m_statusByteCapable && PrinterAlive() == 0))
            return;
        while (PrinterAlive() != 0) {
            DisplayStatus(8);
            if (BusyWait(500))
                return;
        }
        DisplayStatus(0);
        if (BusyWait(2000))
            return;
        if (GetDeviceID(m_deviceID, sizeof m_deviceID, true) != kOK)
            return;
    }
    // Set before parsing, since ParseCachedDeviceID clears it again for an ID it cannot parse.
    m_deviceIDCapable = 1;
    ParseCachedDeviceID();
}

void* DefaultSystemServices::Allocate(size_t size)
{
    return size > 0 ? malloc(size) : nullptr;
}

void DefaultSystemServices::Release(void* memory)
{
    free(memory);
}

long DefaultSystemServices::Time()
{
    return static_cast<long>(time(nullptr));
}

float DefaultSystemServices::Power(float base, float exponent)
{
    return static_cast<float>(pow(static_cast<double>(base), static_cast<double>(exponent)));
}

AConsumerIOSystemServices::AConsumerIOSystemServices(ITRUXDataConsumer* consumer)
    : m_consumer(consumer)
{
}

Result AConsumerIOSystemServices::BusyWait(int32_t milliseconds)
{
    if (m_consumer && m_consumer->IsCancelling())
        return 1;
    return DefaultSystemServices::BusyWait(milliseconds);
}

Result AConsumerIOSystemServices::ToDevice(const unsigned char* bytes, size_t& count)
{
    assert(m_consumer);
    size_t taken = m_consumer->ConsumeBytes(bytes, count);
    // Leaves the untaken remainder: 300 offered and 100 taken gives 200. The clamp keeps the
    // unsigned subtraction from wrapping.
    count -= taken > count ? count : taken;
    return kOK;
}

} // namespace trux
