/*
 * Gives a screen its localized title on construction and a light grey background, 245 / 255 or
 * about 0.96 white, once its view loads.
 */
#include "cloudprint/MPWendraDetailsViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Color.h"

PLATFORM_DEFINE_CLASS(MPWendraDetailsViewController);

MPWendraDetailsViewController::MPWendraDetailsViewController()
{
    setTitle(platform::localized("cVQWendra"));
}

void MPWendraDetailsViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::white(245 / 255.0));
}
