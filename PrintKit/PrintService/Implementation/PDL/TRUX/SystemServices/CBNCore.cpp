#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNCore.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNSettings.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImage.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNEngineRecord.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImageEnhancement.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CRgbImage.h"

#include <chrono>

namespace trux {

namespace {

uint64_t monotonicNanoseconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

CBNCore::CBNCore(std::ostream* log) : m_log(log)
{
    char algorithm[256];
    char logging[256];
    BNReadSetting("SelectAlgorithm", algorithm, sizeof algorithm, "3211");
    BNReadSetting("Logging", logging, sizeof logging, "000");
    m_algorithmFlags = algorithm;
    m_debugFlags = logging;
    m_processLog = m_debugFlags.size() > 1 && m_debugFlags[1] != '0';
    m_timers = m_debugFlags.size() > 2 && m_debugFlags[2] != '0';
    if (!m_log || !m_log->good())
        m_processLog = m_timers = false;

    LogLine(std::string("Brenta Process Log (Version: ") + kBNVersion + ")");
    LogLine("Debug Flags: " + m_debugFlags);
    LogLine("Algorithm Flags:" + m_algorithmFlags);

    m_preProcessTimer = RegisterTimer("PreProcessTimer");
    m_dsPreProcessTimer = RegisterTimer("DSPreProcessTimer");

    const bool emptyChosen = m_algorithmFlags.size() > 2 && m_algorithmFlags[2] == '0';
    LogLine(std::string(emptyChosen ? "" : "Unrecognized char in resource: ") + "Empty Down Sample class chosen");
    m_downSampler = std::make_unique<CDownSample>();
}

CBNCore::~CBNCore()
{
    if (m_timers) {
        for (int i = 0; i < m_timerCount; ++i)
            *m_log << ("Timer " + m_timerTable[i].name + ": " +
                       std::to_string(static_cast<uint32_t>(m_timerTable[i].totalMicroseconds)) + " microseconds.\n");
    }
    if (m_timers || m_processLog)
        *m_log << (std::string(53, '-') + "\n");
    if (m_timers || m_processLog)
        m_log->flush();
}

void CBNCore::LogLine(const std::string& line) const
{
    if (!m_processLog)
        return;
    *m_log << (line + "\n");
}

int CBNCore::RegisterTimer(const char* name)
{
    if (!m_timers || m_timerCount >= kMaxTimers)
        return kNoTimer;
    Timer& timer = m_timerTable[m_timerCount];
    timer = Timer {};
    timer.name = std::string(name).substr(0, 255);
    return m_timerCount++;
}

void CBNCore::TimerStart(int index)
{
    if (!m_timers || index < 0 || index >= m_timerCount)
        return;
    m_timerTable[index].start = monotonicNanoseconds();
    m_timerTable[index].state = 1;
}

void CBNCore::TimerStop(int index)
{
    if (!m_timers || index < 0 || index >= m_timerCount)
        return;
    Timer& timer = m_timerTable[index];
    timer.stop = monotonicNanoseconds();
    timer.state = 2;
    timer.totalMicroseconds += (timer.stop - timer.start) / 1000;
}

uint64_t CBNCore::TimerTotalMicroseconds(int index) const
{
    return index >= 0 && index < m_timerCount ? m_timerTable[index].totalMicroseconds : 0;
}

int32_t CBNCore::DetermineScenario(CBNImage& image, BNEngineRecord& record)
{
    TimerStart(m_preProcessTimer);
    const int32_t depth = image.info().bitsPerPixel;
    if (depth != 24 && depth != 32) {
        TimerStop(m_preProcessTimer);
        return kBNBadArgument;
    }
    if (!record.stats) {
        if (record.options.statsVariant == 1)
            record.stats = std::make_unique<CBNImageStatsW9>();
        else
            record.stats = std::make_unique<CBNImageStats>();
        record.stats->Reinitialise(&record.description);
        record.stats->setGrayscale(record.options.treatAsGrayscale != 0);
    }
    record.stats->ClearPerImageMarks();

    record.chosenDownSampler = nullptr;
    if (record.options.completeImage && record.options.resSynth != kBNOff && m_downSampler) {
        TimerStart(m_dsPreProcessTimer);
        const CRgbImage view(image);
        const uint8_t* secondRow = image.height() > 1 ? image.row(1) : nullptr;
        if (m_downSampler->PreScanImage(view, secondRow, image.bytesPerRow()) < 0)
            m_downSampling = false;
        const bool downsampleable = m_downSampler->IsDownsampleable() != 0;
        record.stats->setDownsampleable(downsampleable);
        if (downsampleable) {
            LogLine("DetermineScenario:  Image is Downsampleable");
            record.chosenDownSampler = m_downSampler.get();
            m_downSampling = true;
        }
        TimerStop(m_dsPreProcessTimer);
    }

    int32_t result = kBNSuccess;
    if (record.algorithms) {
        for (auto it = record.algorithms->first(); !it.atEnd() && result == kBNSuccess; it.next())
            result = it.current()->algorithm().PreScanImage(image);
    }
    TimerStop(m_preProcessTimer);
    return result;
}

void CBNCore::Prune(CBNImage& image, BNEngineRecord& record)
{
    LogLine("Pruning Algorithms that aren't needed...");
    if (!m_downSampling || !m_downSampler)
        LogLine("DownSampling will not be run.");
    if (record.algorithms) {
        for (auto it = record.algorithms->first(); !it.atEnd();) {
            if (it.current()->algorithm().DetermineScenario(image) != 0)
                it.next();
            else
                delete it.remove();
        }
    }
    LogLine("");
}

}  // namespace trux
