#pragma once
// Shakes as the feedback feature hears them. The root controller is the
// shake source: it keeps an MPShakeEventsObserver and hands it every motion
// that reaches it (Window::shake, F5 in the desktop host); the observer
// reports a shake to its delegate only while observing is on and its data
// source agrees. Main thread only.

#include <functional>
#include <memory>

#include "platform/ui/Event.h"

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
    virtual void motionEnded(platform::EventSubtype motion, const platform::Event& event) = 0;
    virtual void startObserving() = 0;
    virtual void stopObserving() = 0;
    [[nodiscard]] virtual std::shared_ptr<IMPShakeEventObserverDelegate> delegate() const = 0;
    virtual void setDelegate(std::weak_ptr<IMPShakeEventObserverDelegate> delegate) = 0;
    [[nodiscard]] virtual std::shared_ptr<IMPShakeEventObserverDataSource> dataSource() const = 0;
    virtual void setDataSource(std::weak_ptr<IMPShakeEventObserverDataSource> dataSource) = 0;
};

// The observer a root controller embeds. `blocked` lets the owner hold
// shakes back (the first-launch set-up screen on screen).
class MPShakeEventsObserver final : public IMPShakeEventsObserver {
public:
    void motionEnded(platform::EventSubtype motion, const platform::Event& event) override;
    void startObserving() override { m_observing = true; }
    void stopObserving() override { m_observing = false; }
    [[nodiscard]] bool isObserving() const { return m_observing; }
    std::shared_ptr<IMPShakeEventObserverDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPShakeEventObserverDelegate> delegate) override { m_delegate = std::move(delegate); }
    std::shared_ptr<IMPShakeEventObserverDataSource> dataSource() const override { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<IMPShakeEventObserverDataSource> dataSource) override { m_dataSource = std::move(dataSource); }
    std::function<bool()> blocked;

private:
    bool m_observing { false };
    std::weak_ptr<IMPShakeEventObserverDelegate> m_delegate;
    std::weak_ptr<IMPShakeEventObserverDataSource> m_dataSource;
};
