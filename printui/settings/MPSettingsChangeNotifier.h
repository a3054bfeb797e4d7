#pragma once
// How settings screens report a changed setting: a notifier (a picker, a
// settings table, an in-row control) tells its delegate the setting's name
// and its old and new values. The delegate is held weakly, so a notifier
// that outlives its owner simply stops reporting.
// Main thread only.

#include <memory>
#include <string>

#include "platform/foundation/Value.h"

class MPSettingsChangeNotifier;

class MPSettingsChangeNotifierDelegate {
public:
    virtual ~MPSettingsChangeNotifierDelegate() = default;
    // Optional: a delegate that does not override it hears nothing. The
    // values are of the setting's own kind (strings, numbers, paper
    // options, content compositions).
    virtual void settingsChangeNotifierDidChangeSetting(MPSettingsChangeNotifier& notifier, const std::string& settingName,
        const platform::Value& from, const platform::Value& to) { }
};

class MPSettingsChangeNotifier {
public:
    virtual ~MPSettingsChangeNotifier() = default;
    [[nodiscard]] std::shared_ptr<MPSettingsChangeNotifierDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPSettingsChangeNotifierDelegate> delegate) { m_delegate = std::move(delegate); }

    // Tells the delegate, when there still is one.
    void notifyDelegateDidChangeSetting(const std::string& settingName, const platform::Value& from, const platform::Value& to)
    {
        if (auto delegate = m_delegate.lock())
            delegate->settingsChangeNotifierDidChangeSetting(*this, settingName, from, to);
    }

private:
    std::weak_ptr<MPSettingsChangeNotifierDelegate> m_delegate;
};
