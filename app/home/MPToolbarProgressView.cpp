/*
 * Styles the progress bar once, during construction, with the toolbar colours and a corner radius
 * that depends on the device idiom.
 */
#include "app/home/MPToolbarProgressView.h"

#include "platform/ui/Screen.h"

PLATFORM_DEFINE_CLASS(MPToolbarProgressView);

MPToolbarProgressView::MPToolbarProgressView()
{
    setup();
}

double MPToolbarProgressView::cornerRadius()
{
    return platform::isPadIdiom() ? 6 : 1;
}

void MPToolbarProgressView::setup()
{
    setProgressTintColor(toolbarTintColor());
    setTrackTintColor(toolbarTrackTintColor());
    setCornerRadius(cornerRadius());
    // Reaches only the subviews the base class has already made by this point.
    for (const auto& part : subviews()) {
        part->setCornerRadius(cornerRadius());
        part->setClipsToBounds(true);
    }
    setClipsToBounds(true);
}
