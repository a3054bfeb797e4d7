/*
 * Provides device commands that run no printer: the device hands out command objects holding a
 * weak reference to it, and executing one queues a block on the current run loop. That block picks
 * a script by command name, appends a record to the device's `executed` list and calls the
 * completion with the scripted error, or none. A queued block gives up silently if its command was
 * cancelled or the device is gone. The device must be owned by a shared_ptr, because
 * weak_from_this() is otherwise empty and the completions would not run.
 */
#include "onboarding/testing/OnboardingTestDoubles.h"

#include "onboarding/commands/ULMDeviceInfo.h"

namespace onboarding_testing {

namespace scripted_commands {

// Completes on the next turn of the run loop, unless cancelled first.
template <class Base>
class Command : public Base {
public:
    Command(std::weak_ptr<ScriptedDeviceInterface> owner, std::string name)
        : m_owner(std::move(owner))
        , m_name(std::move(name))
    {
    }
    void executeWithCompletion(IULMDeviceInterfaceCommand::Completion completion) override
    {
        // The block shares the flag and takes copies of what it needs instead of `this`, so it can
        // still run after the command object is gone.
        auto alive = m_alive;
        // Described now, not in the block: a setter called after execution does not change what is
        // recorded.
        std::string record = describe();
        platform::RunLoop::current()->perform([alive, owner = m_owner, name = m_name, record, completion = std::move(completion)] {
            if (!*alive)
                return;
            if (auto device = owner.lock()) {
                // operator[] makes an empty queue for a name that has none, which then reads as
                // nothing queued.
                auto& queue = device->queuedScripts[name];
                if (!queue.empty()) {
                    // The queued script becomes the standing one and stays so. With A and B
                    // queued, three executions answer A, B, B.
                    device->scripts[name] = queue.front();
                    queue.erase(queue.begin());
                }
                auto script = device->scripts.find(name);
                // A command without a script succeeds: the failure passed on is empty.
                device->finish(name, record, completion, script == device->scripts.end() ? std::nullopt : script->second.error);
            }
        });
    }
    void cancel() override
    {
        *m_alive = false;
        if (auto device = m_owner.lock())
            ++device->cancelled;
    }

protected:
    virtual std::string describe() const { return m_name; }
    std::weak_ptr<ScriptedDeviceInterface> m_owner;
    std::string m_name;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class Facts : public IULMDeviceInfo {
public:
    explicit Facts(platform::Value facts)
        : m_facts(std::move(facts))
    {
    }
    // A key that is absent reads as the null Value.
    platform::Value factForKey(const std::string& key) const override { return m_facts.contains(key) ? m_facts[key] : platform::Value(); }

private:
    platform::Value m_facts;
};

class Retrieve : public IULMRetrieveDeviceInfoCommand {
public:
    explicit Retrieve(std::weak_ptr<ScriptedDeviceInterface> owner)
        : m_owner(std::move(owner))
    {
    }
    void executeWithCompletion(Completion completion) override
    {
        auto alive = m_alive;
        platform::RunLoop::current()->perform([this, alive, completion = std::move(completion)] {
            if (!*alive)
                return;
            auto device = m_owner.lock();
            if (!device)
                return;
            // Set before the completion runs, so that deviceInfo() can be read inside it. It is
            // set even when factsError makes the retrieval fail.
            m_info = std::make_shared<Facts>(device->facts);
            device->executed.push_back("RetrieveDeviceInfo");
            completion(device->factsError);
        });
    }
    // Unlike the scripted commands, this does not add to the device's `cancelled` count.
    void cancel() override { *m_alive = false; }
    std::shared_ptr<const IULMDeviceInfo> deviceInfo() const override { return m_info; }

private:
    std::weak_ptr<ScriptedDeviceInterface> m_owner;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<const IULMDeviceInfo> m_info;
};

class AutoFWUpdate : public Command<IULMConfigAutoFWUpdateCommand> {
public:
    using Command::Command;
    int desiredState() const override { return m_state; }
    void setDesiredState(int state) override { m_state = state; }

protected:
    std::string describe() const override { return m_name + " state=" + std::to_string(m_state); }

private:
    // Shows up in the record as "state=-1" when no state was set before execution.
    int m_state { -1 };
};

class EnableWebServices : public Command<IULMEnableWebServicesCommand> {
public:
    using Command::Command;
    // Reads the standing script at the time of the call. Execution moves a queued script there
    // before completing, so a completion sees the identifier that belongs to its own run.
    std::optional<std::string> printerID() const override
    {
        auto device = m_owner.lock();
        if (!device || !device->scripts.count(m_name))
            return std::nullopt;
        return device->scripts.at(m_name).printerID;
    }
};

class DeviceAnalytics : public Command<IULMConfigDeviceAnalyticsCommand> {
public:
    using Command::Command;
    void setUserConsent(const platform::Value& text) override { m_consent = text; }
    void setDevicePurpose(const platform::Value& text) override { m_purpose = text; }
    void setNumberOfEmployeesMin(const platform::Value& number) override { m_min = number; }
    void setNumberOfEmployeesMax(const platform::Value& number) override { m_max = number; }

protected:
    // Texts and numbers that were not set are printed as the null Value's description, so the
    // record still has its four fields.
    std::string describe() const override
    {
        return m_name + " consent=" + m_consent.description() + " purpose=" + m_purpose.description() + " min=" + m_min.description() + " max=" + m_max.description();
    }

private:
    platform::Value m_consent, m_purpose, m_min, m_max;
};

class InkDeclare : public Command<IULMInkSubscriptionDeclareCommand> {
public:
    using Command::Command;
    void setDeclareValue(const std::string& value) override { m_value = value; }

protected:
    std::string describe() const override { return m_name + " declare=" + m_value; }

private:
    std::string m_value;
};

} // namespace scripted_commands

// Records before completing, so a completion that looks at `executed` finds its own command there
// as the last entry.
void ScriptedDeviceInterface::finish(const std::string&, std::string record, Completion completion, std::optional<platform::Error> failure)
{
    executed.push_back(std::move(record));
    completion(failure);
}

std::shared_ptr<IULMRetrieveDeviceInfoCommand> ScriptedDeviceInterface::provideRetrieveDeviceInfoCommand()
{
    // A null command stands for a device that does not offer this one; factsError is the way to
    // script a retrieval that fails.
    if (!providesFacts)
        return nullptr;
    return std::make_shared<scripted_commands::Retrieve>(weak_from_this());
}

std::shared_ptr<IULMConfigAutoFWUpdateCommand> ScriptedDeviceInterface::provideConfigAutoFWUpdateCommand()
{
    // A name erased from `provides` counts as not provided: operator[] inserts it as false. The
    // string given to the command is also its key in `scripts` and `queuedScripts`, so the names
    // must match.
    return provides["ConfigAutoFWUpdate"] ? std::make_shared<scripted_commands::AutoFWUpdate>(weak_from_this(), "ConfigAutoFWUpdate") : nullptr;
}

std::shared_ptr<IULMEnableWebServicesCommand> ScriptedDeviceInterface::provideEnableWebServicesCommand()
{
    return provides["EnableWebServices"] ? std::make_shared<scripted_commands::EnableWebServices>(weak_from_this(), "EnableWebServices") : nullptr;
}

std::shared_ptr<IULMConfigDeviceAnalyticsCommand> ScriptedDeviceInterface::provideConfigDeviceAnalyticsCommand()
{
    return provides["ConfigDeviceAnalytics"] ? std::make_shared<scripted_commands::DeviceAnalytics>(weak_from_this(), "ConfigDeviceAnalytics") : nullptr;
}

std::shared_ptr<IULMInkSubscriptionDeclareCommand> ScriptedDeviceInterface::provideInkSubscriptionDeclareCommand()
{
    return provides["SetInkSubscriptionDeclare"] ? std::make_shared<scripted_commands::InkDeclare>(weak_from_this(), "SetInkSubscriptionDeclare") : nullptr;
}

} // namespace onboarding_testing
