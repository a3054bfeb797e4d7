/*
 * Registers a composer with the modal activity manager and removes it again, with a flag that
 * makes repeated begin or end calls do nothing.
 */
#include "ui/MPComposeModalActivity.h"

#include "platform/ui/Screen.h"

MPComposeModalActivity::~MPComposeModalActivity()
{
    endModalActivity(); // the manager holds the task without owning it
}

unsigned MPComposeModalActivity::composerOrientations()
{
    return platform::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPComposeModalActivity::beginModalActivity()
{
    if (m_registered)
        return;
    // Without a manager the flag stays false, so a later call can still register.
    if (auto manager = MPModalActivityTaskManaging::defaultManager()) {
        manager->addModalActivityTask(this);
        m_registered = true;
    }
}

void MPComposeModalActivity::endModalActivity()
{
    if (!m_registered)
        return;
    m_registered = false;
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->removeModalActivityTask(this);
}
