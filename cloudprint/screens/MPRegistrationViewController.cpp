/*
 * Ties a screen's background-task registration to its lifetime and passes its reports outward. The
 * constructor adds the screen to the shared manager and the destructor removes it. Reports go
 * through two separate weakly held delegates, the flow's and the background task's, and are
 * dropped when the delegate is gone.
 */
#include "cloudprint/screens/MPRegistrationViewController.h"

#include "cloudprint/screens/MPCloudPrintScreenSupport.h"
#include "platform/ui/NavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPRegistrationViewController);

MPRegistrationViewController::MPRegistrationViewController()
{
    if (auto manager = MPBackgroundTaskManaging::sharedManager()) {
        manager->addBackgroundTask(this);
        m_registered = true;
    }
}

MPRegistrationViewController::~MPRegistrationViewController()
{
    // Without a manager at construction the flag stays false, so nothing is removed even if one
    // exists by now.
    if (m_registered)
        if (auto manager = MPBackgroundTaskManaging::sharedManager())
            manager->removeBackgroundTask(this);
}

unsigned MPRegistrationViewController::supportedInterfaceOrientations() const
{
    return cloudprint_screens::isPad() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

bool MPRegistrationViewController::shouldAutorotate() const
{
    return cloudprint_screens::isPad();
}

void MPRegistrationViewController::setupNavigationBar()
{
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        if (auto* navigation = navigationController())
            builder->setupNavigationBar(navigation->navigationBar());
}

void MPRegistrationViewController::notifyDelegateDidFinish()
{
    // The stored flag means "disabled" and the callback expects "animated", hence the negation.
    if (auto d = delegate())
        d->registrationControllerDidFinish(*this, !m_animationDisabled);
}

void MPRegistrationViewController::reportBackgroundTaskFinished()
{
    if (auto d = backgroundTaskDelegate())
        d->backgroundTaskDidFinish(*this);
}
