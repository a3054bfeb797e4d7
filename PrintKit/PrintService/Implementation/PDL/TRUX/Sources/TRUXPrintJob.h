#pragma once
// One raster print job: a photo or PDF file that the kit renders into the
// printer's language and that streams to the printer's raw channel. Once
// started it waits until its printer reports a state in which it takes a
// job, starts the byte transport, on the maker's laser printers checks over
// SNMP that no other job runs, renders on a thread of its own through its
// job processor, relays progress, and completes exactly once.
//
// Lives on the main thread (start, cancel, the status, SNMP and transport
// callbacks, completion); one rendering thread per job runs the print
// context's job steps and reads only the job processor's cancel flag.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "PrintKit/PrintService/Jobs/GBPrintJobBase.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXJobProcessor.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintContext.h"
#include "devices/MPStatusObserver.h"
#include "discovery/service/MPRawService.h"
#include "discovery/snmp/GBSNMPRequest.h"

class TRUXPrintJob : public GBPrintJobBase,
                     public TRUXPrintContextDelegate,
                     public MPStatusObserverDelegate,
                     public GBSNMPRequestDelegate {
    PLATFORM_CLASS(TRUXPrintJob, GBPrintJobBase)
public:
    // The printer's current job identifier, and its cancel-job object.
    static constexpr const char* kCurrentJobOID = "1.3.6.1.4.1.64911.2.3.9.4.2.1.1.6.2.1.1.0";
    static constexpr const char* kCancelJobOID = "1.3.6.1.4.1.64911.2.3.9.4.2.1.1.6.1.2.0";
    // A virtual printer has no SNMP agent; its checks answer after this long.
    static constexpr double kVirtualAnswerDelay = 0.1;

    // Which status observer watches the printer of a raw service (null: no
    // ready wait). By default the observer of the listed device that owns
    // the raw service; tests install their own.
    using StatusObserverProvider = std::function<std::shared_ptr<MPStatusObserver>(const std::shared_ptr<MPRawService>&)>;
    static void setStatusObserverProvider(StatusObserverProvider provider);
    [[nodiscard]] static std::shared_ptr<MPStatusObserver> statusObserverForRawService(const std::shared_ptr<MPRawService>& rawService);
    // The listed device that owns the raw service (or has its serial number).
    [[nodiscard]] static std::shared_ptr<MPDevice> deviceForRawService(const std::shared_ptr<MPRawService>& rawService);

    static const std::set<std::string>& blockingJobStatusNames();
    static const std::set<std::string>& errorJobStatusNames();

    // Null without a raster document or settings.
    [[nodiscard]] static std::shared_ptr<TRUXPrintJob> initWithDocument(std::shared_ptr<GBDocument> document,
        std::shared_ptr<GBPrintInfo> printInfo);
    TRUXPrintJob() = default;
    ~TRUXPrintJob() override;

    // Ignored while processing.
    void startWithPrintContext(const std::shared_ptr<TRUXPrintContext>& context, const std::shared_ptr<MPRawService>& rawService);
    void waitDeviceReadyWithCompletionBlock(std::function<void(bool)> block);

    // GBPrintJob.
    void cancel() override;
    void abort() override;
    void handleServiceError() override;
    std::shared_ptr<GBDocument> jobDocument() const override { return m_jobDocument; }
    bool isPending() const override { return m_pending; }
    bool isHeld() const override { return false; }
    bool isWaitingForDeviceReadiness() const override { return m_waitingForDeviceReadiness; }
    bool isProcessing() const override { return m_processing; }
    bool isCompleted() const override { return m_completed; }
    bool isStopped() const override { return m_jobError.has_value(); }
    bool isCancelled() const override { return m_cancelled; }
    bool isAborted() const override { return m_jobError.has_value(); }
    // Neither a failed nor a cancelled job completed successfully.
    bool isCompletedSuccessfully() const override { return !m_jobError && !m_cancelled; }
    std::optional<platform::Error> jobError() const override { return m_jobError; }
    unsigned printedPagesCount() const override;

    // Whether the raw service's discovery record names a laser-line model.
    [[nodiscard]] bool isRowliteDevice() const;
    const std::shared_ptr<TRUXJobProcessor>& jobProcessor() const { return m_jobProcessor; }
    std::shared_ptr<TRUXPrintContext> printContext() const { return std::atomic_load(&m_printContext); }
    // Whether the printer's current job is known to be this one: the busy
    // check found the printer idle and our bytes are what it prints now.
    bool isPrinterJobOurs() const { return m_printerJobIsOurs; }

    // TRUXPrintContextDelegate.
    void printingDidCompleteForPrintContext(TRUXPrintContext& context) override;
    void errorDidOccurInPrintContext(TRUXPrintContext& context, const platform::Error& errorInfo) override;
    void notificationReceivedInPrintContext(TRUXPrintContext& context, const platform::Value& info) override;
    void printContextNotResponding(TRUXPrintContext& context, double timeout) override;

    // MPStatusObserverDelegate.
    void statusObserverDidChangeAttribute(MPStatusObserver& observer, const std::string& attribute) override;
    void statusObserverDidFailRetreivingAttribute(MPStatusObserver& observer, const std::string& attribute,
        const std::optional<platform::Error>& error) override;

    // GBSNMPRequestDelegate.
    void SNMPRequestDidObtainResponce(GBSNMPRequestBase& request, const std::shared_ptr<GBSNMPResponce>& responce) override;
    void SNMPRequestTimeoutDidExpire(GBSNMPRequestBase& request) override;

private:
    enum class SNMPAction { None, CheckPrinterState, GetCurrentJobId, FinishSNMPCanceling };

    std::shared_ptr<TRUXPrintJob> sharedSelf();
    void processJob();
    void checkPrinterState();
    void didCheckPrinterState(const std::shared_ptr<GBSNMPResponce>& responce);
    void startRendering();
    void renderingFinished(std::optional<platform::Error> error);
    void checkForCompletion();
    void takeErrorPath(const platform::Error& error);
    void performCancelWithSNMP();
    void didGetCurrentJobId(const std::shared_ptr<GBSNMPResponce>& responce);
    void didFinishSNMPCanceling();
    void performAction(const std::shared_ptr<GBSNMPResponce>& responce);
    void endReadyWait();
    void updateNumberOfPrintedPages(const platform::Value& info);
    std::optional<std::string> obtainErrorStateMessage() const;
    void setPrintContext(std::shared_ptr<TRUXPrintContext> context) { std::atomic_store(&m_printContext, std::move(context)); }

    std::shared_ptr<TRUXPrintContext> m_printContext;
    std::shared_ptr<TRUXJobProcessor> m_jobProcessor;
    std::shared_ptr<GBDocument> m_jobDocument;
    bool m_rendering { false };
    bool m_sendingData { false };
    bool m_pending { false };
    bool m_processing { false };
    bool m_completed { false };
    bool m_cancelled { false };
    SNMPAction m_action { SNMPAction::None };
    std::optional<platform::Error> m_jobError;
    std::optional<unsigned> m_numberOfPrintedPages;
    bool m_waitingForDeviceReadiness { false };
    bool m_renderingThreadStarted { false };
    bool m_printerJobIsOurs { false };
    std::function<void(bool)> m_deviceReadyCompletionBlock;
    std::shared_ptr<MPStatusObserver> m_statusObserver;
    std::shared_ptr<MPRawService> m_rawService;
};
