#pragma once
// The print framework's process-wide environment: follows the current
// printer, keeps the screen from dimming and locking while a job of that
// printer prints, reports job alerts to its background-task delegate, and
// cleans up the temporary print files at termination. It can take part in
// the application's background handling (registered by default); the
// device environment turns that off and keeps only the clean-up.
// Lives on the main thread; made on first use.

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Printer/GBPrintersManager.h"
#include "PrintKit/PrintService/TemporaryFiles/GBTemporaryPrintFiles.h"
#include "core/system/MPBackgroundTask.h"

class GBPrintingEnvironment : public platform::Object,
                              public GBPrinterDelegate,
                              public GBPrintersManagerDelegate,
                              public MPBackgroundTask {
    PLATFORM_CLASS(GBPrintingEnvironment, platform::Object)
public:
    static std::shared_ptr<GBPrintingEnvironment> environment();

    // Over a printers manager and a temporary folder parent of its own
    // (tests); the shared environment uses GBPrintersManager::defaultManager()
    // and the platform's temporary directory.
    explicit GBPrintingEnvironment(std::shared_ptr<GBPrintersManager> manager = nullptr, std::string temporaryFilesParent = {});
    ~GBPrintingEnvironment() override;

    std::shared_ptr<GBPrintersManager> printersManager() const;

    bool shouldRegisterForBackgroundNotifications() const { return m_shouldRegisterForBackgroundNotifications; }
    // On: a delegate of the printers manager and a background task of the
    // application's background-task manager; off: neither.
    void setShouldRegisterForBackgroundNotifications(bool shouldRegister);

    void startPrintersBrowsing();
    void stopPrintersBrowsing();
    // Removes the temporary print files (at termination).
    void cleanupResources();

    // The temporary print files ("Printing" in the temporary directory).
    [[nodiscard]] std::optional<std::string> temporaryFolderPath() { return m_temporaryFiles.temporaryFolderPath(); }
    [[nodiscard]] std::optional<platform::URL> uniqueTemporaryURLForSuggestedFileName(const std::optional<std::string>& name)
    {
        return m_temporaryFiles.uniqueTemporaryURLForSuggestedFileName(name);
    }
    [[nodiscard]] std::optional<platform::URL> uniqueTemporaryFileURL() { return m_temporaryFiles.uniqueTemporaryFileURL(); }
    [[nodiscard]] std::optional<platform::URL> temporaryURLForSuggestedFileName(const std::string& name)
    {
        return m_temporaryFiles.temporaryURLForSuggestedFileName(name);
    }
    void removeTemporaryFiles() { m_temporaryFiles.removeTemporaryFiles(); }

    // The application's idle-timer-disabled flag.
    bool isApplicationSleepingPrevented() const;
    void setApplicationSleepingPrevented(bool prevented);

    const std::shared_ptr<GBPrinter>& currentPrinter() const { return m_currentPrinter; }
    void setCurrentPrinter(const std::shared_ptr<GBPrinter>& printer);
    const std::optional<std::string>& savedAlertMessage() const { return m_savedAlertMessage; }
    bool shouldRestartPrintersManager() const { return m_shouldRestartPrintersManager; }

    // MPBackgroundTask.
    void backgroundTaskDidEnterBackground() override;
    void backgroundTaskWillEnterForeground() override;
    void backgroundTaskWillTerminate() override;
    void finishBackgroundActivity() override;
    bool hasBackgroundActivity() const override;
    std::optional<std::string> backgroundTaskAlertMessage() const override { return m_savedAlertMessage; }
    std::shared_ptr<MPBackgroundTaskDelegate> backgroundTaskDelegate() const override { return m_backgroundTaskDelegate.lock(); }
    void setBackgroundTaskDelegate(const std::shared_ptr<MPBackgroundTaskDelegate>& delegate) override
    {
        m_backgroundTaskDelegate = delegate;
    }

    // GBPrintersManagerDelegate: follows the current printer.
    void printersManagerCurrentPrinterDidChange(GBPrintersManager& manager, const std::shared_ptr<GBPrinter>& printer,
        int reason) override;

    // GBPrinterDelegate.
    void printerJobDidStart(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job) override;
    void printerJobStateDidChange(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job, const platform::Value& state) override;
    void printerJobDidComplete(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job) override;

private:
    std::shared_ptr<GBPrintersManagerDelegate> selfAsManagerDelegate();

    std::shared_ptr<GBPrintersManager> m_manager;
    GBTemporaryPrintFiles m_temporaryFiles;
    std::optional<std::string> m_savedAlertMessage;
    std::shared_ptr<GBPrinter> m_currentPrinter;
    bool m_shouldRegisterForBackgroundNotifications { false };
    bool m_shouldRestartPrintersManager { false };
    std::weak_ptr<MPBackgroundTaskDelegate> m_backgroundTaskDelegate;
    platform::ThreadAffinity m_threadAffinity;
};
