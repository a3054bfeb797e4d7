#pragma once
// Hands a files-screen task's requests to dismiss and to go home, which the
// task controller base sends to its delegate, on to the files screen's
// section that made the task. The task keeps its relay; the relay holds the
// section weakly. Lives on the main thread.

#include <memory>

#include "ContentProviders/DocumentsStorage/Screens/MPFilesSourceTask.h"
#include "app/tasks/MPTaskController.h"

class MPFilesSourceTaskRelay : public MPTaskControllerDelegate {
public:
    explicit MPFilesSourceTaskRelay(std::weak_ptr<MPFilesSourceTaskDelegate> target) : m_target(std::move(target)) { }

    // Makes `task` (which adopts MPFilesSourceTask) tell `target`; `relay`
    // keeps the relay for the task. An expired target leaves the task
    // without delegate.
    static void attach(MPTaskController& task, std::shared_ptr<MPFilesSourceTaskRelay>& relay, std::weak_ptr<MPFilesSourceTaskDelegate> target);

    void taskControllerShouldDismiss(MPTaskController& controller) override;
    void taskControllerShouldGoHome(MPTaskController& controller) override;

private:
    std::weak_ptr<MPFilesSourceTaskDelegate> m_target;
};
