/*
 * Creates the mail composer and brackets its time on screen: the platform's handler runs first in
 * both callbacks, then the modal activity begun on appearing is ended on disappearing.
 */
#include "ui/MPMailComposeViewController.h"

PLATFORM_DEFINE_CLASS(MPMailComposeViewController);

std::shared_ptr<MPMailComposeViewController> MPMailComposeViewController::mailComposeController()
{
    return std::make_shared<MPMailComposeViewController>();
}

void MPMailComposeViewController::viewWillAppear(bool animated)
{
    MailComposeViewController::viewWillAppear(animated);
    beginModalActivity();
}

void MPMailComposeViewController::viewWillDisappear(bool animated)
{
    MailComposeViewController::viewWillDisappear(animated);
    endModalActivity();
}
