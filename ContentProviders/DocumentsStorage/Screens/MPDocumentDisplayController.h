#pragma once
// What shows the sources' content on the tablet: the document browser and
// the photo grid in the right pane, the print screen over the whole split
// screen. The tablet's sources screen adopts it; the print tasks reach it
// through their sections. Lives on the main thread.

#include <memory>

#include "platform/ui/ViewController.h"

class MPStoredDocumentBrowserController;
class MPAssetsGroupViewController;

class MPDocumentDisplayController {
public:
    virtual ~MPDocumentDisplayController() = default;
    virtual void showBrowserController(const std::shared_ptr<MPStoredDocumentBrowserController>& browser) = 0;
    virtual void hideBrowserController(const std::shared_ptr<MPStoredDocumentBrowserController>& browser) = 0;
    virtual void showPrintPreviewController(const platform::ViewControllerRef& controller) = 0;
    virtual void hidzAdadePreviewController(const platform::ViewControllerRef& controller) = 0;
    virtual void showGridController(const std::shared_ptr<MPAssetsGroupViewController>& grid) = 0;
    virtual void hideGridController(const std::shared_ptr<MPAssetsGroupViewController>& grid) = 0;
    virtual void hideDisplayController() = 0;
};
