#pragma once
// The base of every task that opens a print screen: it holds the screen
// and is its delegate, closes a presented screen with a slide from the
// left (window touches off meanwhile), keeps the status bar on the top
// screen's orientation, and reacts to the job result (the rate prompt, the
// tour's print workflow). Lives on the main thread.

#include <functional>
#include <memory>

#include "ContentProviders/DocumentsStorage/Screens/MPDocumentDisplayController.h"
#include "app/tasks/MPTaskController.h"
#include "printui/GBPrinting.h"
#include "printui/screens/GBPrintViewController.h"

class MPPrintingTaskController : public MPTaskController, public GBPrintViewControllerDelegate {
    PLATFORM_CLASS(MPPrintingTaskController, MPTaskController)
public:
    // How long the closing slide of a presented print screen lasts.
    static constexpr double kPrintViewTransitionDuration = 0.5;
    // The delay of the orientation nudge after the slide.
    static constexpr double kOrientationNudgeDelay = 0.1;

    MPPrintingTaskController() = default;

    // Touches of the application's key window.
    static void setWindowInteractionEnabled(bool enabled);

    // Keeps the screen when the task holds none yet; nil and a second
    // screen are ignored. Subclasses call it and then present the screen.
    virtual void showPrintController(const std::shared_ptr<GBPrintViewController>& controller);
    [[nodiscard]] const std::shared_ptr<GBPrintViewController>& printViewController() const { return m_printViewController; }
    // Leaves the old screen's delegate and becomes the new one's.
    void setPrintViewController(const std::shared_ptr<GBPrintViewController>& controller);

    [[nodiscard]] std::shared_ptr<MPDocumentDisplayController> documentDisplayController() const { return m_documentDisplayController.lock(); }
    void setDocumentDisplayControllerRef(std::weak_ptr<MPDocumentDisplayController> controller) { m_documentDisplayController = std::move(controller); }
    [[nodiscard]] bool isGoingHome() const { return m_goingHome; }
    void setGoingHome(bool goingHome) { m_goingHome = goingHome; }
    [[nodiscard]] bool lastJobSuccessful() const { return m_lastJobSuccessful; }
    // Whether the closing slide is running (touches are off meanwhile).
    [[nodiscard]] bool isPrintViewTransitionRunning() const { return m_transitionRunning; }

    void printControllerDidCompleteJobProcessor(GBPrintViewController& controller,
        const std::shared_ptr<MPJobProcessor>& processor) override;
    void printControllerDidFinishPrinting(GBPrintViewController& controller) override;
    void printControllerDidFinish(GBPrintViewController& controller) override;

    void clearResources() override;

    // The orientation nudge: lets the screens underneath lay themselves
    // out for the current orientation again.
    static void postDeviceOrientationChangeNotification();

protected:
    // The print screens, made through the print screens' factories; tests
    // put stand-ins here.
    [[nodiscard]] virtual std::shared_ptr<GBPrintViewController> makeImagePrintScreen(const platform::ImageRef& image,
        const platform::ImageRef& previewImage, const GBPrintViewController::Parameters& parameters);
    [[nodiscard]] virtual std::shared_ptr<GBPrintViewController> makeDocumentPrintScreen(const platform::URL& documentURL,
        const std::string& MIMEType, const std::shared_ptr<platform::WebView>& contentWebView,
        const GBPrintViewController::Parameters& parameters);

    [[nodiscard]] bool isPad() const;
    // The controller that presents `presented` on behalf of `top`: `top`
    // itself or one of its containers (a screen pushed in a navigation
    // presents through it); none when `presented` is not presented so.
    [[nodiscard]] static platform::ViewController* presenterFor(platform::ViewController* top, const platform::ViewController* presented);
    [[nodiscard]] std::shared_ptr<MPPrintingTaskController> selfRef();
    // Runs `block` on the main queue after `seconds`, unless this task has gone.
    void performAfterDelay(double seconds, std::function<void(MPPrintingTaskController&)> block);

private:
    void runPrintViewTransition();
    void resetPrintViewTransition();

    bool m_goingHome { false };
    bool m_lastJobSuccessful { false };
    std::shared_ptr<GBPrintViewController> m_printViewController;
    bool m_transitionRunning { false };
    // Tells a pending end of the slide whether it is still the current one.
    unsigned m_transitionGeneration { 0 };
    std::weak_ptr<MPDocumentDisplayController> m_documentDisplayController;
};
