/*
 * Bridges two delegate links: the source registers as the task controller's delegate, passes the
 * task's dismiss request on to its own delegate, and unregisters when destroyed.
 */
#include "app/home/MPTaskContentSource.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPTaskContentSource);

MPTaskContentSource::MPTaskContentSource(std::shared_ptr<MPTaskController> taskController)
    : m_taskController(std::move(taskController))
{
}

std::shared_ptr<MPTaskContentSource> MPTaskContentSource::create(const std::shared_ptr<MPTaskController>& taskController)
{
    if (!taskController)
        return nullptr;
    auto source = std::make_shared<MPTaskContentSource>(taskController);
    // Registered here and not in the constructor, because a shared_ptr to the source exists only
    // once make_shared has returned.
    taskController->setDelegate(std::static_pointer_cast<MPTaskControllerDelegate>(source));
    return source;
}

MPTaskContentSource::~MPTaskContentSource()
{
    m_taskController->setDelegate({});
}

std::optional<std::string> MPTaskContentSource::title() const
{
    return m_taskController->title();
}

void MPTaskContentSource::taskControllerShouldDismiss(MPTaskController&)
{
    if (auto delegate = this->delegate())
        delegate->contentSourceShouldDismiss(*this);
}
