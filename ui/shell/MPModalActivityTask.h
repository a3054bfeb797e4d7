#pragma once
// Screens that are modal for the user (dropdowns, popovers, composers, modal
// screens) register here while shown, so that an incoming URL or file can
// close them first. The application shell owns the manager and installs it
// with MPModalActivityTaskManaging::setDefaultManager at load time.
// Main thread only; the installed manager may be read from any thread.

#include <memory>

class MPModalActivityTask {
public:
    virtual ~MPModalActivityTask() = default;
    [[nodiscard]] virtual bool hasModalActivity() const = 0;
    // Optional: a task that does not implement it blocks interruption only
    // while it has modal activity.
    [[nodiscard]] virtual bool implementsCanInterruptModalActivity() const { return false; }
    [[nodiscard]] virtual bool canInterruptModalActivity() const { return true; }
    // Optional: close now, without animation.
    [[nodiscard]] virtual bool implementsInterruptModalActivity() const { return false; }
    virtual void interruptModalActivity() { }
};

class MPModalActivityTaskManaging {
public:
    virtual ~MPModalActivityTaskManaging() = default;
    // Holds the task without owning it; the task removes itself before it goes.
    virtual void addModalActivityTask(MPModalActivityTask* task) = 0;
    virtual void removeModalActivityTask(MPModalActivityTask* task) = 0;
    [[nodiscard]] virtual bool activeTasksCanBeInterrupted() const = 0;
    virtual void interruptActiveTasks() = 0;

    // The application's manager, or null before the shell installed one.
    [[nodiscard]] static std::shared_ptr<MPModalActivityTaskManaging> defaultManager();
    static void setDefaultManager(std::shared_ptr<MPModalActivityTaskManaging> manager);
};
