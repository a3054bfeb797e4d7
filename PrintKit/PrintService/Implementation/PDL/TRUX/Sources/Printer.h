#pragma once
// The base of every printer family: owns the family's print modes, writes
// bytes to the device through the system services while watching the
// printer's state, and answers the capability questions families override.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintMode.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Processor.h"

#include <cstddef>
#include <string>

namespace trux {

class Compressor;
class Header;
class PrintContext;
class SystemServices;

class Printer {
public:
    static constexpr int kMaxModes = 14;

    explicit Printer(SystemServices* services);
    virtual ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    virtual int32_t PrintModeCount() const { return m_modeCount; }
    virtual PrintMode* PrintModeAt(int32_t index) const;
    Result Send(const char* text);
    virtual Result Send(const uint8_t* bytes, size_t length);
    virtual Result Flush(int32_t size);
    virtual Header* NewHeader(PrintContext* context) = 0;
    virtual Compressor* NewCompressor(uint32_t rowSize);
    virtual Compressor* NewBlackCompressor(uint32_t rowSize, int32_t flag);
    // The job is about to delete a compressor this printer made for it. A
    // family that keeps a pointer to its compressor drops it here, so that
    // nothing after the job (the next job's blank rows, a job that ends
    // before it builds its pipeline) reaches a compressor that is gone.
    virtual void ForgetCompressor(const Compressor*) {}
    virtual int32_t DeviceStatus(uint8_t statusByte);
    virtual Result SendMaintenanceCommand();
    virtual Result ReservedQueryA() { return 22; }
    virtual Result SendPendingImage() { return kOK; }
    virtual int32_t FinishCompress() { return 1; }
    virtual int32_t GetRasterHeigh() { return 0; }
    virtual int32_t ModeUsesExtendedLanguage(const PrintMode*) { return 0; }
    virtual int32_t FamilyFlagA() { return 1; }
    virtual int32_t FamilyFlagB(int32_t) { return 0; }
    virtual int32_t FamilyFlagC(int32_t) { return 0; }
    virtual int32_t MediaSourceAvailable(int32_t) { return 0; }
    virtual int32_t FamilyFlagD(int32_t) { return 0; }
    virtual int32_t RotatesLongEdgeBackPages() { return 0; }
    virtual int32_t LargestPaper() { return -1; }
    virtual int32_t PageOrder() { return 1; }
    virtual Result ReadPens(int32_t& penType, int32_t query);
    virtual bool BlackPlaneSeparate() const { return m_separateBlackPlane; }
    virtual int32_t SourceQuery(const PrintMode*) { return 1; }
    virtual Result AfterModeSelected() { return kOK; }
    virtual int32_t DefaultPens() { return penBoth; }
    virtual void SetPens(int32_t penType);
    virtual void StorePresetMargins(const float margins[4]);
    // Drops stored preset margins: the family's table applies again.
    void ClearPresetMargins();
    virtual Result SkipRows(int32_t) { return kOK; }
    virtual Result SendRasterRow(const RowRecord& row, int32_t lastPlane);
    virtual int32_t FullBleedInfo(int32_t paper, int32_t& kind, float values[4]);
    virtual void AdjustHeaderCodes(int32_t fullBleed, int32_t mediaType, int32_t& mediaCode, int32_t& qualityCode) {}
    virtual int32_t TextQuery() { return 0; }
    virtual Result SendText(const char*, int32_t, int32_t, int32_t, const char*, int32_t, int32_t) { return kOK; }
    virtual Result SetParameterPair(int32_t, int32_t) { return kOK; }
    virtual Result SetParameter(int32_t, int32_t) { return kOK; }
    virtual int32_t GetParameter(int32_t) { return 0; }
    virtual Result CheckPens() = 0;
    virtual int32_t InAttentionState();
    virtual int32_t SendsEveryRow() { return 0; }
    virtual int32_t PaperMargins(int32_t paper, float margins[4]);
    virtual void ReservedHook() {}

    // Preset margins when stored, else the family's table; 1 when known.
    int32_t MarginsFor(int32_t paper, float margins[4]);
    // The pen/status field of the device ID; 0 with the field, 33 when none
    // can be found and the format level is below 6.
    Result LocateStatusField(std::string& field, size_t& fieldOffset, std::string& deviceID, bool fresh);
    void NumberModes();

    Result result() const { return m_result; }
    int32_t penType() const { return m_penType; }
    SystemServices* services() const { return m_services; }
    const ColorMap* compositeGrayMap() const { return m_compositeGrayMap; }
    int32_t compositeTwoSided() const { return m_compositeTwoSided; }
    void setFinalSend(bool on) { m_finalSend = on ? 1 : 0; }
    bool aborted() const { return m_aborted != 0; }
    bool deviceIDCapable() const { return m_deviceIDCapable != 0; }
    bool statusByteCapable() const { return m_statusByteCapable != 0; }

protected:
    // Replaces the mode at a position (deleting the old one).
    void ReplaceMode(int32_t index, PrintMode* mode);
    void DeleteModes();
    std::string FreshDeviceIDText(bool fresh, Result& result);
    Result WriteToDevice(const uint8_t* bytes, size_t length);
    int32_t BusyTimeRule();

    Result m_result = kOK;
    int32_t m_deviceIDCapable = 0;
    int32_t m_statusByteCapable = 0;
    int32_t m_channelFlag = 0;
    int32_t m_statusPolling = 0;
    uint32_t m_bytesSincePoll = 0;
    int32_t m_penType = penUnknown;
    const ColorMap* m_compositeGrayMap = nullptr;
    int32_t m_compositeTwoSided = 0;
    SystemServices* m_services = nullptr;
    int32_t m_retryCount = 0;
    int32_t m_busyTime = 0;
    int32_t m_busyStep = 30;
    int32_t m_retryLimit = 30;
    int32_t m_aborted = 0;
    size_t m_maxWriteSize = 4096;
    int32_t m_finalSend = 0;
    PrintMode* m_modes[kMaxModes] = {};
    int32_t m_modeCount = 2;
    bool m_separateBlackPlane = false;
    int32_t m_statusAfterWrite = 0;
    int32_t m_parameter = 0;
    float* m_presetMargins = nullptr;
};

} // namespace trux
