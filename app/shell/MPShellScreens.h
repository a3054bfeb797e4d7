#pragma once
// The screens the root controller hosts but others build: the home screen
// and the first-launch and printer set-up container, as the root controller
// sees them; and the shake-observer protocol the root controller adopts for
// the shake-to-send-feedback manager. The builders install factories on
// MPMainViewController; until they do, plain placeholders stand in.
// Main thread only.

#include <memory>

#include "platform/foundation/URL.h"
#include "platform/ui/ViewController.h"

// The home screen (tablet or phone form).
class MPHomeScreen : public platform::ViewController {
public:
    [[nodiscard]] virtual bool canHandleURL(const platform::URL& url) = 0;
    virtual bool handleURL(const platform::URL& url) = 0;
    // Whether the home screen may show its popover (its hint) now.
    virtual void setCanPresentPopover(bool canPresent) = 0;
    [[nodiscard]] virtual bool canPresentPopover() const = 0;
    // Lets the home screen show its popover when one is due.
    virtual void allowPresentingPopover() { }
};

class MPSetupDeviceContainer;

class MPSetupDeviceViewControllerDelegate {
public:
    virtual ~MPSetupDeviceViewControllerDelegate() = default;
    virtual void setupDeviceViewControllerShouldDismiss(MPSetupDeviceContainer& controller, bool testPrint) = 0;
    virtual void setupDeviceViewControllerWantsBack(MPSetupDeviceContainer& controller) = 0;
};

// The out-of-box set-up: option 0 starts with the welcome (and agreements)
// screens, option 1 skips the welcome.
class MPSetupDeviceContainer : public platform::ViewController {
public:
    [[nodiscard]] std::shared_ptr<MPSetupDeviceViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MPSetupDeviceViewControllerDelegate>& delegate) { m_delegate = delegate; }

private:
    std::weak_ptr<MPSetupDeviceViewControllerDelegate> m_delegate;
};

class IMPShakeEventsObserver;

class IMPShakeEventObserverDelegate {
public:
    virtual ~IMPShakeEventObserverDelegate() = default;
    virtual void shakeEventObserverDidObserveShakeEvent(IMPShakeEventsObserver& observer) = 0;
};

class IMPShakeEventObserverDataSource {
public:
    virtual ~IMPShakeEventObserverDataSource() = default;
    [[nodiscard]] virtual bool shakeEventObserverShouldObserveShakeEvent(IMPShakeEventsObserver& observer) = 0;
};

class IMPShakeEventsObserver {
public:
    virtual ~IMPShakeEventsObserver() = default;
    virtual void startObserving() = 0;
    virtual void stopObserving() = 0;
    [[nodiscard]] virtual bool isShakeObserving() const = 0;
    virtual void setDelegate(const std::shared_ptr<IMPShakeEventObserverDelegate>& delegate) = 0;
    virtual void setDataSource(const std::shared_ptr<IMPShakeEventObserverDataSource>& dataSource) = 0;
};
