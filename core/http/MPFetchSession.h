#pragma once
// The base of the sessions that fetch a web page address for a device (the
// interactive help page and the supplies web session): it ties a session
// to its device, a request reference (a fresh upper-case UUID) sent with
// its requests, and the application's background-task bookkeeping.
// Lives on the thread that made it, the main thread in the application;
// Debug builds check the entry points.

#include <functional>
#include <memory>
#include <string>

#include "core/system/MPBackgroundTask.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"

class MPFetchSession : public MPBackgroundTask {
public:
    using Completion = std::function<void(std::shared_ptr<MPFetchSession> session, const std::optional<platform::URL>& url,
        const std::optional<platform::Error>& error)>;

    ~MPFetchSession() override;

    // Every subclass starts and cancels its own work.
    virtual void startSessionWithCompletion(Completion completion) = 0;
    virtual void cancel() = 0;

    void setupBackgroundActivity()
    {
        m_threadAffinity.check();
        m_hasBackgroundActivity = true;
    }
    void finishBackgroundActivity() override
    {
        m_threadAffinity.check();
        m_hasBackgroundActivity = false;
    }
    // Activity off, the delegate told, the session removed from the manager.
    void finishBackgroundTask();
    bool canBeInterruptedByOpeningURL(const platform::URL&) override { return true; }

    std::shared_ptr<MPBackgroundTaskDelegate> backgroundTaskDelegate() const override { return m_backgroundTaskDelegate.lock(); }
    void setBackgroundTaskDelegate(const std::shared_ptr<MPBackgroundTaskDelegate>& delegate) override
    {
        m_backgroundTaskDelegate = delegate;
    }
    bool hasBackgroundActivity() const override { return m_hasBackgroundActivity; }

    // The device the session works for (an MPDevice); never null.
    const std::shared_ptr<platform::Object>& device() const { return m_device; }
    const std::string& requestReferenceID() const { return m_requestReferenceID; }
    void setRequestReferenceID(std::string reference) { m_requestReferenceID = std::move(reference); }
    const std::string& rootPath() const { return m_rootPath; }
    void setRootPath(std::string path) { m_rootPath = std::move(path); }

protected:
    // Subclasses are made only for a device: their factories give nothing
    // without one (see isValidDevice).
    explicit MPFetchSession(std::shared_ptr<platform::Object> device);
    static bool isValidDevice(const std::shared_ptr<platform::Object>& device) { return device != nullptr; }

    // The thread the session lives on; subclasses check it when they start
    // and cancel.
    platform::ThreadAffinity m_threadAffinity;

private:
    std::shared_ptr<platform::Object> m_device;
    std::string m_requestReferenceID;
    std::string m_rootPath;
    std::weak_ptr<MPBackgroundTaskDelegate> m_backgroundTaskDelegate;
    bool m_hasBackgroundActivity { false };
};
