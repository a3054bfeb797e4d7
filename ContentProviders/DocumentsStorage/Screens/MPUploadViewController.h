#pragma once
// The progress panel shown while documents leave the device (by e-mail, to
// a cloud storage): 100 points high, a spinner, a status text and a red
// Cancel button, carried at the bottom of the application by a toolbar
// overlay. It is a background task: from showInView until it starts
// closing it keeps the application's background activity, and a dismissal
// asked for while the application is in the background waits for the
// foreground, then still keeps its delay. Subclasses say what is sent,
// call showInView and showUploadProgress to start, setStatusMessage to
// report and dismissDelayed to end. Lives on the main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "core/system/MPBackgroundTask.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPActivityIndicatorView;
class MPToolbarViewController;
class MPUploadViewController;

// Every operation is optional.
class MPUploadViewControllerDelegate {
public:
    virtual ~MPUploadViewControllerDelegate() = default;
    virtual void uploadViewControllerDidCancel(MPUploadViewController& controller) { }
};

class MPUploadViewController : public platform::ViewController, public MPBackgroundTask {
    PLATFORM_CLASS(MPUploadViewController, platform::ViewController)
public:
    // The delay of a delayed dismissal, seconds.
    static constexpr double kDismissDelay = 2.0;
    static constexpr double kPanelHeight = 100;

    // Something to send: at least one file. Subclasses narrow it.
    [[nodiscard]] static bool canUploadFiles(const std::vector<std::string>& paths) { return !paths.empty(); }
    // The file paths of the items ("URL.path").
    [[nodiscard]] static std::vector<std::string> filePathsOfItems(const MPStorageItems& items);

    ~MPUploadViewController() override;

    [[nodiscard]] const MPStorageItems& items() const { return m_items; }
    [[nodiscard]] std::shared_ptr<MPUploadViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPUploadViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] std::shared_ptr<platform::ViewController> parentController() const { return m_parentController.lock(); }
    void setParentController(std::weak_ptr<platform::ViewController> controller) { m_parentController = std::move(controller); }
    [[nodiscard]] std::shared_ptr<platform::View> shownInView() const { return m_showInView.lock(); }

    // The panel's parts (the view loads on first use).
    [[nodiscard]] std::shared_ptr<platform::Label> statusLabel();
    [[nodiscard]] std::shared_ptr<platform::Button> cancelButton();
    [[nodiscard]] std::shared_ptr<MPActivityIndicatorView> activityView();
    // The overlay carrying the panel while it is shown; none otherwise.
    [[nodiscard]] const std::shared_ptr<MPToolbarViewController>& toolbarViewController() const { return m_toolbarViewController; }
    // Clear, made on first use; for subclasses.
    [[nodiscard]] std::shared_ptr<platform::View> backgroundView();

    // Remembers the view and marks the sending as under way; shows nothing.
    virtual void showInView(const std::shared_ptr<platform::View>& view);
    // The panel slides in at the bottom of the application.
    virtual void showUploadProgress();
    [[nodiscard]] std::string statusMessage();
    // On screen, the label (and the bar) grow or shrink to the text.
    virtual void setStatusMessage(const std::string& message);
    [[nodiscard]] bool canCancel();
    // Spinner turning and Cancel on, or both off.
    virtual void setCanCancel(bool canCancel);
    // After kDismissDelay when `delayed`, else at once; the completion runs
    // once, after the panel has gone.
    void dismissDelayed(bool delayed, std::function<void()> completion);
    void dismissWithDelay(double seconds);
    virtual void close();
    void performDismissCompletion();
    void cancelClicked();
    [[nodiscard]] bool isClosed() const { return m_closed; }
    [[nodiscard]] bool shouldDismiss() const { return m_shouldDismiss; }
    // Whether the panel is registered as a background task (at creation).
    [[nodiscard]] bool needPerformsInBackground() const { return m_needPerformsInBackground; }

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    bool hasBackgroundActivity() const override { return m_hasBackgroundActivity; }
    void finishBackgroundActivity() override { m_hasBackgroundActivity = false; }
    void backgroundTaskWillEnterForeground() override;
    std::shared_ptr<MPBackgroundTaskDelegate> backgroundTaskDelegate() const override { return m_backgroundTaskDelegate.lock(); }
    void setBackgroundTaskDelegate(const std::shared_ptr<MPBackgroundTaskDelegate>& delegate) override { m_backgroundTaskDelegate = delegate; }

protected:
    // `performsInBackground`: registered with the background task manager
    // for its whole life (the e-mail sender is not).
    explicit MPUploadViewController(MPStorageItems items, bool performsInBackground = true);
    void postBackgroundTaskDidFinish();
    // For a subclass that closes its own way.
    void markClosed()
    {
        m_closed = true;
        m_hasBackgroundActivity = false;
    }

    // Made by loadView (a subclass's own layout sets them instead).
    std::shared_ptr<platform::Label> m_statusLabel;
    std::shared_ptr<platform::Button> m_cancelButton;
    std::shared_ptr<MPActivityIndicatorView> m_activityView;

private:
    // The close after `seconds`, keeping the panel alive until then.
    void closeAfter(double seconds);

    MPStorageItems m_items;
    std::weak_ptr<MPUploadViewControllerDelegate> m_delegate;
    std::weak_ptr<platform::ViewController> m_parentController;
    std::weak_ptr<platform::View> m_showInView;
    std::weak_ptr<MPBackgroundTaskDelegate> m_backgroundTaskDelegate;
    bool m_hasBackgroundActivity { false };
    bool m_shouldDismiss { false };
    bool m_closed { false };
    bool m_needPerformsInBackground { true };
    bool m_registered { false };
    double m_dismissingDelay { 0 };
    std::function<void()> m_dismissCompletion;
    std::shared_ptr<MPToolbarViewController> m_toolbarViewController;
    std::shared_ptr<platform::View> m_backgroundView;
};
