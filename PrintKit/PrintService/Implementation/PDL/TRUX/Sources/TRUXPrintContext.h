#pragma once
// One kit print context chosen for one printer model: owns the kit
// context and the data sender that carries the kit's output, holds the
// model's capabilities, answers page geometry, runs a job's steps (begin,
// the page and copy loop, finish, cancel) and relays the data sender's
// events to its delegate, the raster print job. Its second half
// translates setting names, offers papers, applies print settings and
// computes the print-settings constraints.
//
// Made and configured on the main thread. During a job the job steps, and
// the calls the job processor makes back (geometry, settings, progress),
// run on the job's rendering thread; the kit context has no lock, so
// settings, papers and constraints must not be asked for from the main
// thread while a job renders.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXDataSender.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXJobProcessing.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXKit.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

class GBModelInfo;
class GBPaper;
class GBPrintInfo;
class TRUXPrintContext;
class TRUXPrintSettingsConstrains;

// Every operation is optional; called on the data sender's run loop.
class TRUXPrintContextDelegate {
public:
    virtual ~TRUXPrintContextDelegate() = default;
    virtual void printingDidCompleteForPrintContext(TRUXPrintContext& context) { }
    virtual void errorDidOccurInPrintContext(TRUXPrintContext& context, const platform::Error& errorInfo) { }
    virtual void notificationReceivedInPrintContext(TRUXPrintContext& context, const platform::Value& info) { }
    virtual void printContextNotResponding(TRUXPrintContext& context, double timeout) { }
};

class TRUXPrintContext : public TRUXDataSenderDelegate, public std::enable_shared_from_this<TRUXPrintContext> {
public:
    // Kit paper size of custom (flexible) paper.
    static constexpr int32_t kCustomPaperSize = 17;
    // Why a job did not begin (`beginJobFailure`).
    static constexpr const char* kErrorDomain = "TRUXPrintContextErrorDomain";
    static constexpr std::int64_t kErrorPaperRefused = 1;
    static constexpr std::int64_t kErrorSettingsRefused = 2;

    // Null when there is neither a make-and-model name nor a device ID, or
    // when no kit printer can be chosen: the model name first, then the kit
    // family name, then the device ID.
    [[nodiscard]] static std::shared_ptr<TRUXPrintContext> printContextForModelInfo(const GBModelInfo* modelInfo,
        const std::optional<std::string>& deviceID);
    // What a device ID tells of the printer: a duplex unit ("DuplexerInstalled")
    // from the status field, else, for a laser printer's device ID without
    // status field, a duplex unit and "Monochrome" from the model name.
    [[nodiscard]] static platform::Value capabilitiesFromDeviceID(const std::optional<std::string>& deviceID);
    [[nodiscard]] static platform::Value capabilitiesFromBasicDeviceID(const std::string& deviceID);
    [[nodiscard]] static std::vector<std::string> supportedModelNames();
    [[nodiscard]] static std::vector<std::string> supportedFamilies();
    [[nodiscard]] static std::vector<std::pair<std::string, std::vector<std::string>>> supportedModelsByFamilies();

    ~TRUXPrintContext() override;
    TRUXPrintContext(const TRUXPrintContext&) = delete;
    TRUXPrintContext& operator=(const TRUXPrintContext&) = delete;

    TRUXContextRef truxPrintContext() const { return m_printContext; }
    const std::optional<std::string>& modelName() const { return m_modelName; }
    const platform::Value& deviceCapabilities() const { return m_deviceCapabilities; }
    bool isDuplexerInstalled() const { return m_duplexInstalled; }
    void setDuplexInstalled(bool installed) { m_duplexInstalled = installed; }
    const std::shared_ptr<TRUXDataSender>& dataSender() const { return m_dataSender; }
    std::shared_ptr<TRUXPrintContextDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TRUXPrintContextDelegate> delegate) { m_delegate = std::move(delegate); }

    // Geometry, in inches (resolution in dots per inch).
    platform::Size paperSize() const;
    platform::Size pageSize() const;
    platform::Point topLeftMargin() const;
    platform::Rect pageRect() const;
    platform::Size outputDPI() const;
    // The custom paper's margins in points; zeros when the kit knows none.
    platform::EdgeInsets flexibleSizeMargins() const;
    // Inches; all zero puts the kit's own margins back in force.
    void setPresetMargins(const platform::EdgeInsets& margins);
    void refreshPresetMarginWithTrayType(unsigned trayType);

    // Job steps.
    void setInputStream(std::shared_ptr<platform::InputStream> input, std::shared_ptr<platform::OutputStream> output,
        std::shared_ptr<platform::RunLoop> runLoop, std::string runLoopMode);
    // NO when the data sender refused to start (a transfer still running).
    bool setupTransport();
    // NO, with the reason in `beginJobFailure`, when the kit refuses the
    // job's paper or print settings: a page rendered onto what the kit
    // kept would come out wrong.
    [[nodiscard]] bool beginJob(TRUXJobProcessing* processor);
    // Why the last `beginJob` refused the job; none when it did not, or
    // when the job processor itself failed. Read on the job's thread.
    const std::optional<platform::Error>& beginJobFailure() const { return m_beginJobFailure; }
    [[nodiscard]] bool processJob(TRUXJobProcessing* processor);
    [[nodiscard]] bool finishJob(TRUXJobProcessing* processor);
    void cancelPendingOperations();
    void enterCancelMode();
    void reportJobState(platform::Value state);
    // 2 (last page first) when the kit prints that way, else 1.
    [[nodiscard]] unsigned defaultPageOrder() const;

    // Setting names (see TRUXPrintContext+Settings.cpp).
    static const std::vector<std::string>& knownQualityNames();
    static const std::vector<std::string>& knownMediaNames();
    static const std::vector<std::string>& knownColorModeNames();
    static const std::vector<std::pair<std::string, int32_t>>& knownPaperSizeNames();
    static const std::vector<std::string>& defaultPaperSizeNames();
    static const std::vector<std::string>& extendedPaperSizeNames();
    [[nodiscard]] static int32_t paperSizeWithName(std::string_view name);
    [[nodiscard]] static std::string paperNameWithSize(int32_t size);
    [[nodiscard]] static int32_t paperSizeValueForName(std::string_view name, bool* isFullBleed);
    [[nodiscard]] static int32_t qualityValueForName(const std::optional<std::string>& name);
    [[nodiscard]] static int32_t mediaTypeValueForName(const std::optional<std::string>& name);
    [[nodiscard]] static int32_t colorModeValueForName(const std::optional<std::string>& name);
    [[nodiscard]] static int32_t mediaSourceValueForName(const std::optional<std::string>& name);
    [[nodiscard]] static int32_t duplexModeValueForName(const std::optional<std::string>& name);
    [[nodiscard]] std::string paperSizeName() const;
    [[nodiscard]] bool setPaper(const GBPaper* paper);
    [[nodiscard]] std::string qualityName() const;
    [[nodiscard]] std::string mediaTypeName() const;
    [[nodiscard]] std::string colorModeName() const;
    [[nodiscard]] std::string mediaSourceName() const;
    [[nodiscard]] std::string duplexModeName() const;
    [[nodiscard]] platform::Value currentSettings() const;

    // Capabilities.
    [[nodiscard]] std::optional<std::vector<std::string>> supportedPaperSizes() const;
    [[nodiscard]] std::vector<std::string> supportedPaperTypes() const;
    [[nodiscard]] bool isMonochrome() const;
    [[nodiscard]] bool allowsTwoSidedPrintingForSelectedPaper() const;
    [[nodiscard]] bool isFullBleedEnabled() const;
    [[nodiscard]] bool isFullBleedAvailable();
    [[nodiscard]] bool isLongEdgeDuplexAutorotationEnabled() const;

    // Papers.
    [[nodiscard]] std::vector<std::string> availablePaperSizes();
    [[nodiscard]] std::vector<std::shared_ptr<GBPaper>> buildAvailablePapers();
    [[nodiscard]] std::shared_ptr<GBPaper> makePaperSelectedInContextWithName(const std::string& name) const;

    // Applying a print info (before a job).
    bool applyPrintInfo(GBPrintInfo* printInfo);
    bool applyPaperSizeFromPrintInfo(const GBPrintInfo* printInfo);
    bool applyPrintSettingsFromPrintInfo(GBPrintInfo* printInfo);
    // Width and height in output dots.
    bool applyCustomPrintableArea(platform::Size printableArea);

    // Constraints.
    [[nodiscard]] std::shared_ptr<TRUXPrintSettingsConstrains> printSettingsConstrainsForPrintInfo(GBPrintInfo* printInfo);
    [[nodiscard]] std::shared_ptr<TRUXPrintSettingsConstrains> printModesConstrainsForPrintInfo(GBPrintInfo* printInfo);
    void constrainPaperTrays(TRUXPrintSettingsConstrains& constrains, GBPrintInfo& printInfo);
    void constrainPrintModes(TRUXPrintSettingsConstrains& constrains, GBPrintInfo& printInfo);

    // Data sender events, relayed to the delegate.
    void dataSenderDidCompleteSending(TRUXDataSender& sender) override;
    void dataSenderErrorDidOccur(TRUXDataSender& sender, const platform::Error& errorInfo) override;
    void dataSenderJobNotification(TRUXDataSender& sender, const platform::Value& info) override;
    void dataSenderNotResponding(TRUXDataSender& sender, double timeout) override;

private:
    TRUXPrintContext() = default;
    bool selectPrinter(const GBModelInfo* modelInfo, const std::optional<std::string>& deviceID);

    TRUXContextRef m_printContext { nullptr };
    std::optional<std::string> m_modelName;
    platform::Value m_deviceCapabilities;
    bool m_duplexInstalled { false };
    std::shared_ptr<TRUXDataSender> m_dataSender;
    std::shared_ptr<platform::InputStream> m_inputStream;
    std::shared_ptr<platform::OutputStream> m_outputStream;
    std::shared_ptr<platform::RunLoop> m_runLoop;
    std::string m_runLoopMode;
    std::weak_ptr<TRUXPrintContextDelegate> m_delegate;
    std::optional<platform::Error> m_beginJobFailure;
};
