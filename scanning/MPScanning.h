#pragma once
// How the scan screen talks to the pieces around it: its toolbar, its
// progress panel and the scan settings screens reach it through
// MPScanning; the task that opened it hears from it through
// MPScanViewControllerDelegate.
// Everything here lives on the main thread.

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Error.h"

class MPScanInfo;
class MPScanPage;
class MPScanViewController;

// The scan screen, as its toolbar, progress panel and settings see it.
class MPScanning {
public:
    virtual ~MPScanning() = default;
    virtual void startScanning() = 0;
    virtual void startPreviewScanning() = 0;
    [[nodiscard]] virtual bool isScanning() const = 0;
    virtual void cancelScanning() = 0;
    // The progress display of a job (or of a refused preview) has ended.
    virtual void finishScanning() = 0;
    // The settings are about to open; a changed setting is to be taken
    // over now (tablet); the settings were closed (phone's Done).
    virtual void configureScanning() = 0;
    virtual void changeScanInfo() = 0;
    virtual void finishConfiguration() = 0;
    [[nodiscard]] virtual std::shared_ptr<MPScanInfo> scanInfo() const = 0;

    // Optional: a job error to handle (none for a plain cancel).
    [[nodiscard]] virtual bool implementsOnScanJobError() const { return false; }
    virtual void onScanJobError(const std::optional<platform::Error>& error) { }
    [[nodiscard]] virtual bool implementsIsPreviewScanning() const { return false; }
    [[nodiscard]] virtual bool isPreviewScanning() const { return false; }
};

// What the task that opened a scan screen hears.
class MPScanViewControllerDelegate {
public:
    virtual ~MPScanViewControllerDelegate() = default;
    // The finished pages of a final scan, once each has its preview image;
    // never empty.
    virtual void scanControllerDidScanPages(MPScanViewController& controller,
        const std::vector<std::shared_ptr<MPScanPage>>& pages) = 0;
    virtual void scanViewControllerWantDismiss(MPScanViewController& controller) = 0;
    virtual void scanViewControllerWantsNavigateForward(MPScanViewController& controller) = 0;
    [[nodiscard]] virtual bool scanViewControllerCanNavigateForward(MPScanViewController& controller) = 0;
    // Optional: told right after a final scan was requested.
    virtual void scanViewControllerDidStartScanning(MPScanViewController& controller) { }
};
