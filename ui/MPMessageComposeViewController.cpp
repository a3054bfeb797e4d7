/*
 * Creates the message composer and ties a modal activity to its visibility: each callback runs the
 * platform's handler first, then begins the activity on appearing or ends it on disappearing.
 */
#include "ui/MPMessageComposeViewController.h"

PLATFORM_DEFINE_CLASS(MPMessageComposeViewController);

std::shared_ptr<MPMessageComposeViewController> MPMessageComposeViewController::messageComposeController()
{
    return std::make_shared<MPMessageComposeViewController>();
}

void MPMessageComposeViewController::viewWillAppear(bool animated)
{
    MessageComposeViewController::viewWillAppear(animated);
    beginModalActivity();
}

void MPMessageComposeViewController::viewWillDisappear(bool animated)
{
    MessageComposeViewController::viewWillDisappear(animated);
    endModalActivity();
}
