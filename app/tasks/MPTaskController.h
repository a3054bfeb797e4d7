#pragma once
// The object behind one task tile of the home screen: it names and draws
// the task, says whether the task is available through the current
// device's interfaces, makes the task's screen, answers application URLs
// meant for the task (canHandeURL, spelled as the callers know it) and
// tells its delegate (the tile) when the task wants to be closed or wants
// the user back home. Each task is a subclass registered with
// MPTaskControllerFactory. Lives on the main thread.

#include <memory>
#include <string>
#include <vector>

#include "devices/MPInterface.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"

class MPTaskController;

// Both operations optional.
class MPTaskControllerDelegate {
public:
    virtual ~MPTaskControllerDelegate() = default;
    virtual void taskControllerShouldDismiss(MPTaskController& controller) { }
    virtual void taskControllerShouldGoHome(MPTaskController& controller) { }
};

class MPTaskController : public platform::Object {
    PLATFORM_CLASS(MPTaskController, platform::Object)
public:
    using InterfaceList = std::vector<std::shared_ptr<MPInterface>>;

    MPTaskController() = default;
    ~MPTaskController() override;

    // A new controller of the class (a registered task class), given its
    // interfaces; null for a class that is no task controller.
    [[nodiscard]] static std::shared_ptr<MPTaskController> taskControllerOfClass(const platform::ClassObject& cls,
        const InterfaceList& interfaces);
    // The class operation isCompositeController of a task class.
    [[nodiscard]] static bool isCompositeControllerClass(const platform::ClassObject& cls);

    // Keeps, in order, the interfaces whose identifier lists this class in
    // the registry; the others are dropped. The controller is made even
    // when none is kept.
    void initWithInterfaces(const InterfaceList& interfaces);
    void initWithInterface(const std::shared_ptr<MPInterface>& interface) { initWithInterfaces({ interface }); }

    [[nodiscard]] virtual bool isCompositeController() const { return false; }
    [[nodiscard]] virtual std::string title() const { return {}; }
    [[nodiscard]] virtual std::shared_ptr<platform::Image> icon() const { return nullptr; }
    [[nodiscard]] virtual std::shared_ptr<platform::Image> highlightedIcon() const { return nullptr; }
    [[nodiscard]] virtual std::shared_ptr<platform::Image> footerImage() const { return nullptr; }
    [[nodiscard]] std::shared_ptr<platform::Image> disabledIcon() const { return m_disabledIcon; }
    // The task's screen; none in the base.
    [[nodiscard]] virtual platform::ViewControllerRef contentViewController() { return nullptr; }
    // The stored screen when the task set one, else contentViewController.
    [[nodiscard]] platform::ViewControllerRef topViewController();
    void setTopViewController(platform::ViewControllerRef controller) { m_topViewController = std::move(controller); }

    [[nodiscard]] const InterfaceList& interfaces() const { return m_internalInterfaces; }
    [[nodiscard]] const InterfaceList& internalInterfaces() const { return m_internalInterfaces; }
    [[nodiscard]] virtual bool isAlwaysAccessible() const { return false; }
    // Yes as soon as one interface is available; no for an empty list.
    [[nodiscard]] bool isAvailable() const;

    // Appends an interface this class serves, unless that very object is
    // listed; an equal (same identifier) older one is dropped first.
    void addInterface(const std::shared_ptr<MPInterface>& interface);
    void removeInterface(const MPInterface& interface);

    // Tell the delegate, then clearResources (skipped for a dismissal when
    // the delegate let go of the last reference to this controller).
    void postTaskControllerShouldGoHome();
    void postTaskControllerShouldDismiss();
    // Forgets the shown screen; subclasses extend it and call the base.
    virtual void clearResources();

    [[nodiscard]] virtual bool canHandeURL(const platform::URL& url) const { return false; }
    // Only for URLs canHandeURL accepts; the base accepts none and answers no.
    virtual bool handleURL(const platform::URL& url) { return false; }

    [[nodiscard]] std::shared_ptr<MPTaskControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MPTaskControllerDelegate>& delegate) { m_delegate = delegate; }

protected:
    void setDisabledIcon(std::shared_ptr<platform::Image> icon) { m_disabledIcon = std::move(icon); }

private:
    InterfaceList m_internalInterfaces;
    std::weak_ptr<MPTaskControllerDelegate> m_delegate;
    platform::ViewControllerRef m_topViewController;
    std::shared_ptr<platform::Image> m_disabledIcon;
};
