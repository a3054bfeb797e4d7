#pragma once
// The object behind one task tile of the home screen (printing, scanning,
// capturing with the camera): it names and draws the task, says whether the
// task is available, makes the screen that runs it, answers application URLs
// meant for it and tells its delegate (the tile) when it wants to be closed
// or wants the user back home. Each task is a subclass living in its own
// subsystem and registered with MPTaskControllerFactory at load time.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"

class MPInterface;
class MPTaskController;

class MPTaskControllerDelegate {
public:
    virtual ~MPTaskControllerDelegate() = default;
    virtual void taskControllerShouldDismiss(MPTaskController&) { }
    virtual void taskControllerShouldGoHome(MPTaskController&) { }
};

class MPTaskController : public platform::Object {
    PLATFORM_CLASS(MPTaskController, platform::Object)
public:
    using InterfaceList = std::vector<std::shared_ptr<MPInterface>>;
    using ImageRef = std::shared_ptr<platform::Image>;

    // initWithInterfaces: keeps, in order, the interfaces whose identifier
    // the registry lists this controller's class under.
    explicit MPTaskController(const InterfaceList& interfaces);
    ~MPTaskController() override;
    // How every task controller is made (initWithInterfaces:).
    template <class T, class... Args>
    [[nodiscard]] static std::shared_ptr<T> create(const InterfaceList& interfaces, Args&&... args)
    {
        auto controller = std::make_shared<T>(interfaces, std::forward<Args>(args)...);
        controller->keepRegisteredInterfaces();
        return controller;
    }

    [[nodiscard]] virtual std::string title() const { return {}; }
    [[nodiscard]] virtual ImageRef icon() const { return nullptr; }
    [[nodiscard]] virtual ImageRef highlightedIcon() const { return nullptr; }
    [[nodiscard]] virtual ImageRef footerImage() const { return nullptr; }
    [[nodiscard]] ImageRef disabledIcon() const { return m_disabledIcon; }
    [[nodiscard]] virtual platform::ViewControllerRef contentViewController() { return nullptr; }
    // The stored screen, else contentViewController.
    [[nodiscard]] platform::ViewControllerRef topViewController();
    void setTopViewController(platform::ViewControllerRef controller) { m_topViewController = std::move(controller); }

    [[nodiscard]] const InterfaceList& interfaces() const { return m_internalInterfaces; }
    [[nodiscard]] virtual bool isAlwaysAccessible() const { return false; }
    // YES as soon as one interface is available.
    [[nodiscard]] bool isAvailable() const;

    // A newer interface of the same identifier replaces the older one and moves to the end.
    void addInterface(const std::shared_ptr<MPInterface>& interface);
    void removeInterface(const std::shared_ptr<MPInterface>& interface);

    void postTaskControllerShouldGoHome();
    void postTaskControllerShouldDismiss();
    virtual void clearResources() { m_topViewController = nullptr; }

    // Spelled "canHandeURL:" in the design, apart from canHandleURL: of other URL holders.
    [[nodiscard]] virtual bool canHandeURL(const platform::URL&) { return false; }
    // Only called after canHandeURL said yes; the base never does.
    virtual bool handleURL(const platform::URL& url);

    [[nodiscard]] std::shared_ptr<MPTaskControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPTaskControllerDelegate> delegate) { m_delegate = std::move(delegate); }

protected:
    void setDisabledIcon(ImageRef icon) { m_disabledIcon = std::move(icon); }

private:
    void keepRegisteredInterfaces();
    [[nodiscard]] bool isRegisteredFor(const MPInterface& interface) const;

    InterfaceList m_internalInterfaces;
    std::weak_ptr<MPTaskControllerDelegate> m_delegate;
    platform::ViewControllerRef m_topViewController;
    ImageRef m_disabledIcon;
};
