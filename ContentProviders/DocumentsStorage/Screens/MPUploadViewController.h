#pragma once
// The base of the screens that send documents away (by e-mail, to a cloud
// storage): the items, the screen that started the sending, and the timed
// dismissal with its completion. For now it shows no progress panel of its
// own; subclasses show what they send. Lives on the main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "platform/ui/ViewController.h"

class MPUploadViewController;

// Every operation is optional.
class MPUploadViewControllerDelegate {
public:
    virtual ~MPUploadViewControllerDelegate() = default;
    virtual void uploadViewControllerDidCancel(MPUploadViewController& controller) { }
};

class MPUploadViewController : public platform::ViewController {
    PLATFORM_CLASS(MPUploadViewController, platform::ViewController)
public:
    // The delay of a delayed dismissal, seconds.
    static constexpr double kDismissDelay = 2.0;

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
    [[nodiscard]] bool hasBackgroundActivity() const { return m_hasBackgroundActivity; }

    // Remembers the view and marks the sending as under way.
    virtual void showInView(const std::shared_ptr<platform::View>& view);
    // After kDismissDelay when `delayed`, else at once; the completion runs
    // once, after the screen has gone.
    void dismissDelayed(bool delayed, std::function<void()> completion);
    void dismissWithDelay(double seconds);
    virtual void close();
    [[nodiscard]] bool isClosed() const { return m_closed; }

protected:
    explicit MPUploadViewController(MPStorageItems items) : m_items(std::move(items)) { }

private:
    MPStorageItems m_items;
    std::weak_ptr<MPUploadViewControllerDelegate> m_delegate;
    std::weak_ptr<platform::ViewController> m_parentController;
    std::weak_ptr<platform::View> m_showInView;
    bool m_hasBackgroundActivity { false };
    bool m_closed { false };
    std::function<void()> m_dismissCompletion;
};
