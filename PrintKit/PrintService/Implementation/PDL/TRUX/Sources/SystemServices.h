/*
 * Splits the services into three layers. The abstract base holds the cached device ID, the
 * capability flags and the parsed model and status, and builds its ID and status queries on
 * virtual reads. The default layer fills in the platform calls, with a channel that accepts and
 * drops output, and probes from its constructor. The last layer redirects writes to a consumer and
 * lets that consumer cancel waits. A class derived from the default layer is not yet in effect
 * during the constructor's probe, so its overrides are not used there.
 */
#pragma once
// The kit's only window on the world: memory, time, the byte channel to the
// printer, the device ID and status byte, the busy-wait through which every
// wait and every cancellation passes, and the status display.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ITRUXDataConsumer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KitTypes.h"

#include <cstddef>
#include <memory>

namespace trux {

// Only declared here, so the destructor is defined in the source file, where the type is complete
// as unique_ptr needs for deletion.
class DeviceRegistry;

class SystemServices {
public:
    SystemServices();
    virtual ~SystemServices();
    SystemServices(const SystemServices&) = delete;
    SystemServices& operator=(const SystemServices&) = delete;

    virtual Result ResetChannel() { return kOK; }
    virtual Result ServiceHookA() { return kOK; }
    virtual void DisplayStatus(int32_t code) = 0;
    // 1 when the job is cancelled, else 0.
    virtual Result BusyWait(int32_t milliseconds) = 0;
    virtual Result ReadDeviceID(unsigned char* buffer, size_t length) = 0;
    virtual void* Allocate(size_t size) = 0;
    virtual void Release(void* memory) = 0;
    virtual Result PrinterAlive();
    // Nonzero means a byte was read, unlike the Result calls, where 0 is success.
    virtual int ReadStatusByte(unsigned char& byte) = 0;
    // count comes back as the number of bytes not yet written.
    virtual Result ToDevice(const unsigned char* bytes, size_t& count) = 0;
    virtual Result FromDevice(unsigned char* buffer, size_t& count) = 0;
    virtual Result ServiceHookB(int32_t& value)
    {
        value = 0;
        return 22;
    }
    virtual long Time() = 0;
    virtual float Power(float base, float exponent) = 0;
    virtual void SetChannelFlags(int32_t deviceIDFlag, int32_t statusFlag, int32_t channelFlag, const char* name);
    virtual void* AllocateMemory(size_t size) { return Allocate(size); }
    virtual void ReleaseMemory(void* memory) { Release(memory); }

    // With fresh false, copies the cached ID and needs a buffer of at least 512 bytes; with fresh
    // true, reads the device with retries and leaves the cache alone unless the cache itself is
    // passed as buffer.
    Result GetDeviceID(unsigned char* buffer, size_t length, bool fresh);

    Result result() const { return m_result; }
    bool deviceIDCapable() const { return m_deviceIDCapable != 0; }
    bool statusByteCapable() const { return m_statusByteCapable != 0; }
    int32_t channelFlag() const { return m_channelFlag; }
    // Overwrites both flags, so it can turn a capability on, which the base SetChannelFlags
    // cannot.
    void setDeviceCapabilities(int32_t deviceID, int32_t statusByte)
    {
        m_deviceIDCapable = deviceID;
        m_statusByteCapable = statusByte;
    }
    size_t maxWriteSize() const { return m_maxWriteSize; }
    DeviceRegistry& registry() { return *m_registry; }
    const char* modelName() const { return m_modelName; }
    const char* statusText() const { return m_statusText; }
    int32_t statusLevel() const { return m_statusLevel; }
    // Raw bytes as read, possibly with two length bytes before the text, so not to be taken for a
    // plain C string.
    const unsigned char* cachedDeviceID() const { return m_deviceID; }

protected:
    void ParseCachedDeviceID();

    Result m_result = kOK;
    int32_t m_deviceIDCapable = 0;
    int32_t m_statusByteCapable = 0;
    int32_t m_channelFlag = 0;
    unsigned char m_deviceID[512] = {};
    size_t m_maxWriteSize = 4096;
    std::unique_ptr<DeviceRegistry> m_registry;
    char m_modelName[512] = {};
    char m_statusText[132] = {};
    int32_t m_statusLevel = 0;
};

// Platform parts (allocation, time, power); the device channel reads nothing.
class DefaultSystemServices : public SystemServices {
public:
    DefaultSystemServices();

    void DisplayStatus(int32_t code) override { m_lastDisplayCode = code; }
    // Returns at once without sleeping; loops that pause through it run without delay.
    Result BusyWait(int32_t) override { return 0; }
    Result ReadDeviceID(unsigned char*, size_t) override { return kBadDeviceID; }
    void* Allocate(size_t size) override;
    void Release(void* memory) override;
    int ReadStatusByte(unsigned char& byte) override
    {
        byte = 0;
        return 0;
    }
    Result ToDevice(const unsigned char*, size_t& count) override
    {
        // Zero bytes left over tells the caller that everything was written, though the bytes are
        // dropped.
        count = 0;
        return kOK;
    }
    Result FromDevice(unsigned char*, size_t& count) override
    {
        count = 0;
        return kDeviceFatal;
    }
    long Time() override;
    float Power(float base, float exponent) override;

    int32_t lastDisplayCode() const { return m_lastDisplayCode; }

protected:
    void ProbeDevice();

    // Stays -1 until the first DisplayStatus call.
    int32_t m_lastDisplayCode = -1;
};

// Sends the printer bytes to the application's data consumer.
class AConsumerIOSystemServices : public DefaultSystemServices {
public:
    explicit AConsumerIOSystemServices(ITRUXDataConsumer* consumer);

    Result BusyWait(int32_t milliseconds) override;
    Result ToDevice(const unsigned char* bytes, size_t& count) override;

private:
    // Borrowed, so it must outlive this object. BusyWait accepts null, while ToDevice requires a
    // consumer.
    ITRUXDataConsumer* m_consumer = nullptr;
};

} // namespace trux
