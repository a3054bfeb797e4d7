/*
 * Ties an alert to two handlers by acting as the alert's delegate: a tap reaches the action
 * handler, the end of the dismissal the completion handler. Both handlers may release or dismiss
 * the holder while they run.
 */
#include "setup/onboarding/MPULMAlertViewHolder.h"

std::shared_ptr<MPULMAlertViewHolder> MPULMAlertViewHolder::initWithAlertView(std::shared_ptr<platform::AlertView> alert,
    ActionHandler actionHandler, CompletionHandler completionHandler)
{
    if (!alert)
        return nullptr;
    auto holder = std::make_shared<MPULMAlertViewHolder>(std::move(alert), std::move(actionHandler), std::move(completionHandler));
    // Set here and not in the constructor, where no shared_ptr to the holder exists yet.
    holder->m_alertView->setDelegate(holder);
    return holder;
}

MPULMAlertViewHolder::MPULMAlertViewHolder(std::shared_ptr<platform::AlertView> alert, ActionHandler actionHandler,
    CompletionHandler completionHandler)
    : m_alertView(std::move(alert))
    , m_actionHandler(std::move(actionHandler))
    , m_completionHandler(std::move(completionHandler))
{
}

MPULMAlertViewHolder::~MPULMAlertViewHolder()
{
    m_actionHandler = nullptr;
    m_completionHandler = nullptr;
    // Detached before the dismissal, so the alert cannot call back into a holder being destroyed,
    // where shared_from_this() would throw.
    m_alertView->setDelegate({});
    m_alertView->dismissWithClickedButtonIndex(m_alertView->cancelButtonIndex(), false);
}

void MPULMAlertViewHolder::show()
{
    m_alertView->show();
}

void MPULMAlertViewHolder::dismissAnimated(bool animated)
{
    m_actionHandler = nullptr;
    m_completionHandler = nullptr;
    m_alertView->dismissWithClickedButtonIndex(m_alertView->cancelButtonIndex(), animated);
}

void MPULMAlertViewHolder::clickedButtonAtIndex(platform::AlertView&, int index)
{
    // Keeps the holder alive if the handler drops the last outside reference to it. The handler is
    // called through a copy, since dismissAnimated() may clear the member meanwhile.
    auto keep = shared_from_this();
    if (auto handler = m_actionHandler)
        handler(index);
}

void MPULMAlertViewHolder::didDismissWithButtonIndex(platform::AlertView&, int)
{
    auto keep = shared_from_this();
    if (auto handler = m_completionHandler)
        handler();
}
