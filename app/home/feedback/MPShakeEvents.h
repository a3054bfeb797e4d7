#pragma once
// Shakes as the feedback feature hears them. The shake protocols are the
// root controller's (app/shell/MPShellScreens.h): MPMainViewController is
// the shake source. MPShakeEventsObserver is a plain observer for a shake
// source that is not the root controller. Main thread only.

#include <functional>
#include <memory>

#include "app/shell/MPShellScreens.h"
#include "platform/ui/Event.h"

class MPShakeEventsObserver final : public IMPShakeEventsObserver {
public:
    // Reports a shake while observing, unless `blocked` says no, when the data source agrees.
    void motionEnded(platform::EventSubtype motion, const platform::Event& event);
    void startObserving() override { m_observing = true; }
    void stopObserving() override { m_observing = false; }
    bool isShakeObserving() const override { return m_observing; }
    void setDelegate(const std::shared_ptr<IMPShakeEventObserverDelegate>& delegate) override { m_delegate = delegate; }
    void setDataSource(const std::shared_ptr<IMPShakeEventObserverDataSource>& dataSource) override { m_dataSource = dataSource; }
    std::function<bool()> blocked;

private:
    bool m_observing { false };
    std::weak_ptr<IMPShakeEventObserverDelegate> m_delegate;
    std::weak_ptr<IMPShakeEventObserverDataSource> m_dataSource;
};
