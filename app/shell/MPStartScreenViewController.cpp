/*
 * Builds a start screen from up to two named pictures, a background and a logo. Each image view is
 * made on first request and then kept, so the views that viewDidLoad puts on screen are the same
 * ones a caller gets from the accessors. A missing name leaves its view null, and viewDidLoad then
 * skips it.
 */
#include "app/shell/MPStartScreenViewController.h"

#include "core/system/UIDevice+MPExtension.h"
#include "platform/graphics/Image.h"
#include "ui/UIColor+KELColors.h"
#include "ui/UIView+MPExtension.h"

PLATFORM_DEFINE_CLASS(MPStartScreenViewController);

MPStartScreenViewController::MPStartScreenViewController(std::optional<std::string> logoImageName,
    std::optional<std::string> backgroundImageName)
    : m_logoImageName(std::move(logoImageName)), m_backgroundImageName(std::move(backgroundImageName))
{
}

std::shared_ptr<platform::ImageView> MPStartScreenViewController::backgroundView()
{
    if (!m_backgroundView && m_backgroundImageName) {
        m_backgroundView = platform::makeView<platform::ImageView>(platform::Image::named(*m_backgroundImageName));
        // Turned off so that constraints can place the view without clashing with ones derived
        // from its autoresizing mask.
        m_backgroundView->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Keeps the picture at its own size in the middle when the view is larger than it.
        m_backgroundView->setContentMode(platform::ContentMode::Center);
    }
    return m_backgroundView;
}

std::shared_ptr<platform::ImageView> MPStartScreenViewController::logoImageView()
{
    if (!m_logoImageView && m_logoImageName) {
        m_logoImageView = platform::makeView<platform::ImageView>(platform::Image::named(*m_logoImageName));
        m_logoImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    return m_logoImageView;
}

void MPStartScreenViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    if (auto background = backgroundView()) {
        view()->addSubview(background);
        // The background goes behind whatever the view already holds; the logo, added later, lands
        // in front of it.
        view()->sendSubviewToBack(background.get());
        UIView_MPExtension::fillInSuperview(*background);
    }
    if (auto logo = logoImageView()) {
        view()->addSubview(logo);
        // The logo must already have a superview here, so addSubview comes first.
        UIView_MPExtension::centerInSuperview(*logo);
    }
    view()->setBackgroundColor(UIColor_KELColors::lightGrayBackgroundColor());
}

unsigned MPStartScreenViewController::supportedInterfaceOrientations() const
{
    return UIDevice_MPExtension::iPadInterface() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}
