/*
 * Moves job bytes to the device and turns the device ID, the status byte and the time spent
 * waiting into a decision to retry, wait or end the job. Text, raster rows and zero fill go
 * through Send, which asks DeviceStatus for a code when writes stall; DeviceStatus falls back on
 * BusyTimeRule, which adds to the m_busyTime that Send resets on progress. Once m_aborted is set,
 * Send answers kCancelled without touching the device, and nothing here clears it. WriteToDevice
 * goes past all of this with one direct write.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/DeviceID.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode9.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

#include <cassert>
#include <cstdio>
#include <cstring>

namespace trux {

Printer::Printer(SystemServices* services)
    : m_services(services)
{
    assert(services);
    m_deviceIDCapable = services->deviceIDCapable();
    m_statusByteCapable = services->statusByteCapable();
    m_channelFlag = services->channelFlag();
    // With a device ID the status is looked at after few stalls and busy time grows in steps of 3;
    // otherwise both values stay at 30.
    if (m_deviceIDCapable) {
        m_busyStep = 3;
        m_retryLimit = 3;
    }
    m_maxWriteSize = services->maxWriteSize();
    std::string id = DeviceIDText(services->cachedDeviceID(), 512);
    size_t cmd = id.find("CMD:");
    // PJL is searched from CMD: onward, so the same letters earlier in the ID do not count.
    if (id.find("Rowlite") != std::string::npos && cmd != std::string::npos && id.find("PJL", cmd) != std::string::npos)
        m_statusAfterWrite = 1;
}

Printer::~Printer()
{
    DeleteModes();
    delete[] m_presetMargins;
}

void Printer::DeleteModes()
{
    for (int i = 0; i < kMaxModes; ++i) {
        delete m_modes[i];
        m_modes[i] = nullptr;
    }
}

// Takes ownership of mode and deletes the old one first, so mode must not be the object already in
// this slot. The index field is not set here; NumberModes does that.
void Printer::ReplaceMode(int32_t index, PrintMode* mode)
{
    assert(index >= 0 && index < kMaxModes);
    delete m_modes[index];
    m_modes[index] = mode;
}

PrintMode* Printer::PrintModeAt(int32_t index) const
{
    // PrintModeCount is virtual and could exceed the array, hence the second upper bound. A slot
    // within the count may still hold null.
    if (index < 0 || index >= PrintModeCount() || index >= kMaxModes)
        return nullptr;
    return m_modes[index];
}

void Printer::NumberModes()
{
    for (int32_t i = 0; i < PrintModeCount() && i < kMaxModes; ++i)
        if (m_modes[i])
            m_modes[i]->index = i;
}

Result Printer::Send(const char* text)
{
    assert(text);
    return Send(reinterpret_cast<const uint8_t*>(text), strlen(text));
}

std::string Printer::FreshDeviceIDText(bool fresh, Result& result)
{
    unsigned char buffer[512];
    result = m_services->GetDeviceID(buffer, sizeof buffer, fresh);
    if (result != kOK)
        return {};
    return DeviceIDText(buffer, sizeof buffer);
}

// Returns kOK only when the device has taken every byte and no cancel was seen. An empty send does
// nothing unless m_finalSend is set, which lets it reach the poll below.
Result Printer::Send(const uint8_t* bytes, size_t length)
{
    assert(bytes);
    if (m_aborted)
        return kCancelled;
    if (length == 0 && !m_finalSend)
        return kOK;

    // Looks for a cancel at the printer about once per 150000 bytes, before the next write. The
    // counter grows only after successful sends.
    if (m_statusPolling && m_bytesSincePoll >= 150000) {
        m_bytesSincePoll = 0;
        Result r;
        std::string id = FreshDeviceIDText(true, r);
        if (r != kOK)
            return r;
        bool cancel = id.find("CNCL") != std::string::npos;
        size_t s = id.find(";S:");
        int32_t level = m_services->statusLevel();
        if (!cancel && level <= 5 && s != std::string::npos) {
            // Offsets count from the semicolon of ";S:", so at level 3 the two characters at s +
            // 19 are compared with "05". The length test keeps a short ID from matching.
            size_t at = s + (level <= 2 ? 17 : level <= 4 ? 19 : 23);
            cancel = at + 1 < id.size() && id.compare(at, 2, "05") == 0;
        }
        if (cancel) {
            m_aborted = 1;
            m_services->DisplayStatus(2);
            return kCancelled;
        }
    }
    if (length == 0)
        return kOK;

    bool cancelled = false;
    const uint8_t* p = bytes;
    size_t remaining = length;
    while (remaining > 0) {
        size_t before = remaining;
        size_t chunk = remaining;
        // The second argument goes in as the bytes offered and comes back as the bytes not taken:
        // offering 1000 and getting 300 back means 700 were written.
        Result r = m_services->ToDevice(p, chunk);
        if (r != kOK)
            return r;
        size_t written = before - chunk;
        p += written;
        remaining = chunk;
        int32_t code = 0;
        bool checkStatus = false;
        if (remaining == 0) {
            if (m_statusAfterWrite && m_statusByteCapable) {
                code = DeviceStatus(0);
                checkStatus = code != 0;
            }
            // A tail of one or two bytes is too small to count as progress, so it leaves the stall
            // counters alone.
            if (before >= 3 && m_retryCount) {
                m_retryCount = 0;
                m_busyTime = 0;
            }
            if (!checkStatus)
                break;
        } else {
            // With a limit of 3, four stalled writes raise the count to 4 and the fifth gets here.
            // The count restarts at 1 so that the next status check again needs a run of stalls.
            if (m_retryCount > m_retryLimit) {
                if (cancelled) {
                    m_aborted = 1;
                    return kCancelled;
                }
                m_retryCount = 1;
                checkStatus = true;
            }
            if (written > 2) {
                m_retryCount = 0;
                m_busyTime = 0;
            } else {
                ++m_retryCount;
                // A nonzero answer is a cancel. The loop goes on offering the rest of the buffer
                // and gives up early only if the device stalls past the retry limit.
                if (m_services->BusyWait(200)) {
                    m_services->DisplayStatus(2);
                    cancelled = true;
                }
            }
            if (checkStatus && !m_statusAfterWrite) {
                uint8_t status = 0;
                if (m_statusByteCapable)
                    m_services->ReadStatusByte(status);
                code = DeviceStatus(status);
            }
        }
        if (checkStatus) {
            // Reads the status again in the way this printer reports it, for the loop that waits
            // for a condition to clear.
            auto reevaluate = [&] {
                uint8_t status = 0;
                if (m_statusByteCapable)
                    m_services->ReadStatusByte(status);
                return m_statusAfterWrite ? DeviceStatus(0) : DeviceStatus(status);
            };
            switch (code) {
            case 0:
                break;
            case 2:
                m_aborted = 1;
                m_services->DisplayStatus(2);
                return kCancelled;
            case 4:
                // Code 4 comes from BusyTimeRule after a long wait. The device gets five more
                // seconds before the user is told, and the write is then tried again.
                if (m_services->BusyWait(5000)) {
                    m_aborted = 1;
                    return kCancelled;
                }
                m_services->DisplayStatus(4);
                break;
            case 5:
            case 20:
            case 6: {
                int32_t held = code;
                m_services->DisplayStatus(held);
                // Waits for as long as the same code comes back. A change to another code also
                // ends the wait; the next write then shows whether the device takes data.
                do {
                    if (m_services->BusyWait(500)) {
                        m_aborted = 1;
                        return kCancelled;
                    }
                } while (reevaluate() == held);
                m_services->DisplayStatus(0);
                if (held == 6 && m_services->BusyWait(1000)) {
                    m_services->DisplayStatus(2);
                    cancelled = true;
                }
                break;
            }
            case 7:
            case 16:
                m_aborted = 1;
                m_services->DisplayStatus(code);
                // Keeps the message up until the user cancels, and only then reports the fatal
                // error.
                while (!m_services->BusyWait(500)) {
                }
                return kDeviceFatal;
            default:
                m_services->DisplayStatus(code);
                break;
            }
        }
        if (remaining == 0)
            break;
        if (m_services->BusyWait(100)) {
            m_services->DisplayStatus(2);
            cancelled = true;
        }
    }
    // BusyWait(0) picks up a cancel that arrived during the last write, so even a fully delivered
    // buffer can answer kCancelled.
    if (m_services->BusyWait(0) || cancelled) {
        // Once cancelled, every later send answers at once.
        m_aborted = 1;
        m_services->DisplayStatus(2);
        return kCancelled;
    }
    m_services->DisplayStatus(0);
    if (m_statusPolling)
        m_bytesSincePoll += static_cast<uint32_t>(length);
    return kOK;
}

Result Printer::Flush(int32_t size)
{
    assert(size >= 1 && size <= 10000);
    size_t chunk = 1000;
    uint8_t* zeros = nullptr;
    // Halves the request while memory is short: 1000, 500, 250 and so on down to 15. The next
    // half, 7, is below 11 and ends the search.
    while (chunk >= 11 && !(zeros = static_cast<uint8_t*>(m_services->AllocateMemory(chunk))))
        chunk /= 2;
    if (!zeros)
        return kOutOfMemory;
    memset(zeros, 0, chunk);
    Result r = kOK;
    // Whole chunks are sent, always more than size in total: 2000 with a chunk of 1000 gives three
    // sends, 3000 zeros.
    size_t times = static_cast<size_t>(size) / chunk + 1;
    for (size_t i = 0; i < times && r == kOK; ++i)
        r = Send(zeros, chunk);
    m_services->ReleaseMemory(zeros);
    return r;
}

Compressor* Printer::NewCompressor(uint32_t rowSize)
{
    return new Mode9(m_services, rowSize, 0);
}

Compressor* Printer::NewBlackCompressor(uint32_t rowSize, int32_t flag)
{
    return new Mode9(m_services, rowSize, flag);
}

// Each call adds one step. With a device ID, steps of 3 reach 120 on the 40th call and give 4;
// without one, steps of 30 reach 60 on the second.
int32_t Printer::BusyTimeRule()
{
    m_busyTime += m_busyStep;
    if (m_deviceIDCapable)
        return m_busyTime > 119 ? 4 : 0;
    return m_busyTime > 59 ? 4 : 0;
}

// Checks run from the most basic to the least: can the ID be read, what the status byte says,
// attention, pens, whether the printer is alive, and last the busy time. The first finding wins; 0
// means just keep trying.
int32_t Printer::DeviceStatus(uint8_t statusByte)
{
    if (m_deviceIDCapable) {
        Result r;
        // The text is dropped, since only the success of the read matters here.
        FreshDeviceIDText(true, r);
        if (r != kOK)
            return 16;
    }
    if (m_statusByteCapable) {
        // Neither bit gives 7, both give 5, and 0x20 alone gives 19. With 0x08 alone, as in 0x18,
        // the byte reports nothing and the checks below decide.
        bool b8 = statusByte & 0x08, b20 = statusByte & 0x20;
        if (!b8 && !b20)
            return 7;
        if (b8 && b20)
            return 5;
        if (b20)
            return 19;
    }
    if (m_deviceIDCapable) {
        if (InAttentionState())
            return 6;
        if (CheckPens() != kOK)
            return 16;
    }
    if (m_services->PrinterAlive() != 0)
        return 16;
    return BusyTimeRule();
}

// Skips the abort check, the poll and the retries of Send, so it still writes after a cancel and
// adds nothing to m_bytesSincePoll.
Result Printer::WriteToDevice(const uint8_t* bytes, size_t length)
{
    size_t count = length;
    return m_services->ToDevice(bytes, count);
}

Result Printer::SendMaintenanceCommand()
{
    static const uint8_t block[24] = { 0x1B, 0x45, 0x1B, 0x26, 0x62, 0x31, 0x36, 0x57, 0x50, 0x4D, 0x4C, 0x20,
        0x04, 0x00, 0x06, 0x01, 0x04, 0x01, 0x05, 0x01, 0x01, 0x04, 0x01, 0x64 };
    return WriteToDevice(block, sizeof block);
}

// The base asks no device: it forgets any type set by SetPens and still reports success.
Result Printer::ReadPens(int32_t& penType, int32_t)
{
    penType = penUnknown;
    m_penType = penUnknown;
    return kOK;
}

void Printer::SetPens(int32_t penType)
{
    assert(penType >= 0 && penType < penUnknown);
    m_penType = penType;
}

void Printer::StorePresetMargins(const float margins[4])
{
    delete[] m_presetMargins;
    // Keeps its own copy, so the caller's array need not outlive the call.
    m_presetMargins = new float[4];
    memcpy(m_presetMargins, margins, 4 * sizeof(float));
}

void Printer::ClearPresetMargins()
{
    delete[] m_presetMargins;
    m_presetMargins = nullptr;
}

int32_t Printer::MarginsFor(int32_t paper, float margins[4])
{
    if (m_presetMargins) {
        memcpy(margins, m_presetMargins, 4 * sizeof(float));
        return 1;
    }
    return PaperMargins(paper, margins);
}

int32_t Printer::PaperMargins(int32_t, float[4])
{
    return 0;
}

int32_t Printer::FullBleedInfo(int32_t, int32_t& kind, float values[4])
{
    kind = 0;
    for (int i = 0; i < 4; ++i)
        values[i] = 0;
    return 0;
}

// Writes each plane as an escape command with its byte count, then the data. V carries a plane
// that more planes follow and W the last one, so 120 bytes of a last plane start with ESC*b120W.
Result Printer::SendRasterRow(const RowRecord& row, int32_t lastPlane)
{
    auto command = [&](uint32_t size, char letter, const uint8_t* data) -> Result {
        char text[24];
        snprintf(text, sizeof text, "\033*b%u%c", size, letter);
        Result r = Send(text);
        if (r == kOK && size > 0 && data)
            r = Send(data, size);
        return r;
    };
    if (!lastPlane)
        return command(row.colorSize, 'V', row.colorData);
    if (!BlackPlaneSeparate())
        return command(row.colorSize, 'W', row.colorData);
    // An empty black plane is still sent as a zero-length V; without it the colour data would be
    // taken for the first plane.
    Result r = row.blackSize == 0 ? command(0, 'V', nullptr) : command(row.blackSize, 'V', row.blackData);
    if (r != kOK)
        return r;
    return command(row.colorSize, 'W', row.colorData);
}

// Works on the cached ID and reads nothing from the device. A VSTATUS: field decides alone; the
// ";S" form is tried only when there is none.
int32_t Printer::InAttentionState()
{
    if (!m_deviceIDCapable)
        return 0;
    std::string id = DeviceIDText(m_services->cachedDeviceID(), 512);
    size_t vs = id.find("VSTATUS:");
    if (vs != std::string::npos)
        return id.find("UP", vs) != std::string::npos ? 1 : 0;
    size_t s = id.find(";S");
    // Index 5 is the first character after ";S:" and two digits, so ";S:039" counts as attention.
    return (s != std::string::npos && s + 5 < id.size() && id[s + 5] == '9') ? 1 : 0;
}

Result Printer::LocateStatusField(std::string& field, size_t& fieldOffset, std::string& deviceID, bool fresh)
{
    Result r;
    deviceID = FreshDeviceIDText(fresh && m_deviceIDCapable, r);
    if (r != kOK)
        return r;
    size_t vs = deviceID.find("VSTATUS:");
    if (vs != std::string::npos) {
        fieldOffset = vs + 8;
        field = deviceID.substr(fieldOffset);
        return kOK;
    }
    static const struct { const char* key; size_t skip; } keys[] = {
        { ";S:00", 19 }, { ";S:01", 19 }, { ";S:02", 19 }, { ";S:03", 21 }, { ";S:04", 25 }
    };
    for (const auto& k : keys) {
        size_t s = deviceID.find(k.key);
        if (s != std::string::npos) {
            // Clamped because substr throws when the start lies past the end, which a cut-off ID
            // could cause.
            fieldOffset = std::min(deviceID.size(), s + k.skip);
            field = deviceID.substr(fieldOffset);
            return kOK;
        }
    }
    field.clear();
    fieldOffset = std::string::npos;
    // From level 6 on a missing field is no error: the caller gets kOK with an empty field and an
    // offset of npos, so it must check before using the offset.
    return m_services->statusLevel() < 6 ? kBadDeviceID : kOK;
}

} // namespace trux
