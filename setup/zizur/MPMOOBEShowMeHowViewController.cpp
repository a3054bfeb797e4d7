/*
 * Lays out a caption, a picture that plays one animation, a play button over it and a button that
 * ends the page. Starting playback hides the play button, arms a delayed call as long as the
 * animation and starts the pictures; the delayed call, not the image view, marks the end of the
 * run. The views are made in loadView, and the later steps use them without testing, so it has to
 * run first. Disappearing and destruction both drop the observer and the delayed call.
 */
#include "setup/zizur/MPMOOBEShowMeHowViewController.h"

#include <algorithm>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationItem.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "ui/UIImage+GBExtension.h"

PLATFORM_DEFINE_CLASS(MPMOOBEShowMeHowViewController);

namespace show_me_how_detail {
constexpr double kMargin = 20;
constexpr double kGap = 12;
constexpr double kButtonHeight = 44;
constexpr double kPlaySize = 64;
} // namespace show_me_how_detail

MPMOOBEShowMeHowViewController::~MPMOOBEShowMeHowViewController()
{
    // The observer and the delayed call hold weak references, so they do not keep the page alive
    // and can still be registered here. The delayed call is keyed by the address of a member, so
    // it is cancelled while that member still exists.
    stopObserving();
    invalidateTimer();
}

std::optional<platform::URL> MPMOOBEShowMeHowViewController::defaultShowMeHowGIFURL()
{
    const std::string path = platform::Bundle::mainBundle()->pathForResource(kAnimationResource, kAnimationType);
    // An empty path means that the bundle lacks the resource. Returning no URL lets viewDidLoad
    // skip the animation instead of trying to load from an empty path.
    if (path.empty())
        return std::nullopt;
    return platform::URL::fileURLWithPath(path);
}

void MPMOOBEShowMeHowViewController::loadView()
{
    selection_screens::loadLayoutView(*this);
    connectToPrinterLabel = platform::makeView<platform::Label>();
    connectToPrinterLabel->setNumberOfLines(0);
    connectToPrinterLabel->setTextAlignment(platform::TextAlignment::Center);
    connectToPrinterLabel->setFont(wsow_screens::boldFont(wsow_screens::isPadIdiom() ? 28 : 22));
    connectToPrinterLabel->setTextColor(platform::Color::darkGray());
    GIFImageView = platform::makeView<platform::ImageView>();
    GIFImageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    playButton = platform::Button::withType(platform::ButtonType::Custom);
    playButton->setImage(platform::Image::named("WSOW_PlayButton"), platform::ControlStateNormal);
    doneButton = platform::Button::withType(platform::ButtonType::Custom);
    // The page owns the buttons and the buttons own their handlers, so a strong capture would form
    // a cycle. Calling shared_from_this also requires that a shared pointer already owns the page.
    std::weak_ptr<MPMOOBEShowMeHowViewController> weak = std::static_pointer_cast<MPMOOBEShowMeHowViewController>(shared_from_this());
    auto action = [weak](void (MPMOOBEShowMeHowViewController::*member)()) {
        return [weak, member](platform::Control&) {
            if (auto self = weak.lock())
                ((*self).*member)();
        };
    };
    playButton->addAction(action(&MPMOOBEShowMeHowViewController::playGIF), platform::ControlEventTouchUpInside, "playGIF");
    doneButton->addAction(action(&MPMOOBEShowMeHowViewController::close), platform::ControlEventTouchUpInside, "close");
    // The order sets the stacking: the play button is added after the picture, so it lies on top
    // of it.
    for (const auto& part : std::initializer_list<platform::ViewRef> { connectToPrinterLabel, GIFImageView, playButton, doneButton })
        view()->addSubview(part);
}

void MPMOOBEShowMeHowViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    if (auto d = delegate())
        navigationItem().setLeftBarButtonItem(d->leftBarButtonItemForZIZURContentViewController(*this));
    std::shared_ptr<platform::Image> animation;
    // With no URL, a URL that is not a file, or a file that gives no image, the picture stays
    // unset and the rest of the page is still prepared.
    if (m_URL && m_URL->isFileURL())
        animation = UIImage_GIF::animatedGIFImageWithPath(m_URL->path());
    if (animation) {
        auto frames = animation->frames();
        GIFImageView->setAnimationImages(frames);
        GIFImageView->setAnimationDuration(animation->duration());
        // The delayed call lasts for one run, so a higher count would bring the play button back
        // while the pictures still move.
        GIFImageView->setAnimationRepeatCount(1);
        // The last frame stays when the animation has run.
        GIFImageView->setImage(frames.empty() ? animation : frames.back());
    }
    wsow_screens::setupButton(*doneButton);
    doneButton->setTitle(wsow_screens::localized("cDone"), platform::ControlStateNormal);
    connectToPrinterLabel->setText(wsow_screens::localized("cWSOWConnectToPrinter"));
}

void MPMOOBEShowMeHowViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Removes an observer left from an earlier appearance, so two appearances in a row do not
    // leave two registered.
    stopObserving();
    std::weak_ptr<MPMOOBEShowMeHowViewController> weak = std::static_pointer_cast<MPMOOBEShowMeHowViewController>(shared_from_this());
    m_observations.push_back(platform::NotificationCenter::defaultCenter().addObserver(platform::kApplicationWillResignActiveNotification,
        nullptr, [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->applicationWillResignActive();
        }));
    playGIF();
    wsow_screens::trackScreenView("/zizur/connect-printer-video");
}

void MPMOOBEShowMeHowViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    stopObserving();
    // Keeps the delayed call from changing the play button after the page has left; the next
    // appearance arms a new one.
    invalidateTimer();
}

void MPMOOBEShowMeHowViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace show_me_how_detail;
    const platform::Size size = view()->bounds().size;
    // The lower bound keeps the width positive before the view has a real size: a width of 0 would
    // give -40, and 10 is used.
    const double column = std::max(size.width - 2 * kMargin, 10.0);
    double y = kMargin;
    connectToPrinterLabel->setPreferredMaxLayoutWidth(column);
    // The height of 10000 is in effect no limit, so only the column width decides how the text
    // wraps.
    const double titleHeight = connectToPrinterLabel->sizeThatFits({ column, 10000 }).height;
    connectToPrinterLabel->setFrame({ { kMargin, y }, { column, titleHeight } });
    y += titleHeight + kGap;
    const double buttonY = size.height - kButtonHeight - kMargin;
    // The picture takes what is left between title and button. In a view of 320 by 568 with a
    // title 27 high, y is 59 and buttonY is 504, so the picture is 433 high and the play button is
    // centred over it at (128, 243.5).
    const double pictureHeight = std::max(buttonY - kGap - y, 40.0);
    GIFImageView->setFrame({ { kMargin, y }, { column, pictureHeight } });
    playButton->setFrame({ { (size.width - kPlaySize) / 2, y + (pictureHeight - kPlaySize) / 2 }, { kPlaySize, kPlaySize } });
    // At least 200 wide, wider for a long title, but not beyond the column. With a column of 280,
    // a title needing 150 gives 200 and one needing 400 gives 280.
    const double buttonWidth = std::min(column, std::max(200.0, wsow_screens::buttonWidthForTitle(*doneButton)));
    doneButton->setFrame({ { (size.width - buttonWidth) / 2, buttonY }, { buttonWidth, kButtonHeight } });
}

unsigned MPMOOBEShowMeHowViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPMOOBEShowMeHowViewController::playGIF()
{
    // Hidden during the run so that it cannot be tapped again before the run ends or is
    // interrupted.
    playButton->setHidden(true);
    setupTimer();
    GIFImageView->startAnimating();
    wsow_screens::trackEvent("Zizur-connect-printer", "Video-started", std::nullopt);
}

void MPMOOBEShowMeHowViewController::setupTimer()
{
    // Leaves at most one delayed call pending. With a 6-second animation started at 0 and again at
    // 4, the first call would otherwise show the button at 6 instead of 10.
    invalidateTimer();
    m_timerArmed = true;
    std::weak_ptr<MPMOOBEShowMeHowViewController> weak = std::static_pointer_cast<MPMOOBEShowMeHowViewController>(shared_from_this());
    // The member's address serves as a key unique to this page, so cancelling does not touch
    // another page's call.
    platform::Clock::performAfterDelay(GIFImageView->animationDuration(), &m_timerKey, [weak] {
        if (auto self = weak.lock()) {
            self->m_timerArmed = false;
            self->showPlayButton();
        }
    });
}

void MPMOOBEShowMeHowViewController::invalidateTimer()
{
    m_timerArmed = false;
    platform::Clock::cancelPerforms(&m_timerKey);
}

void MPMOOBEShowMeHowViewController::showPlayButton()
{
    playButton->setHidden(false);
}

void MPMOOBEShowMeHowViewController::applicationWillResignActive()
{
    // The run is cut short, so its planned end no longer applies. Nothing in this class resumes
    // playback when the application becomes active again, so the play button is the way to restart
    // it.
    invalidateTimer();
    GIFImageView->stopAnimating();
    showPlayButton();
}

void MPMOOBEShowMeHowViewController::close()
{
    // The page does not dismiss itself; without a living owner the tap has no effect.
    if (auto d = delegate())
        d->ZIZURContentViewControllerDidFinish(*this);
}

void MPMOOBEShowMeHowViewController::stopObserving()
{
    // The tokens are kept only in this list, so they are removed before it is cleared. A second
    // call finds it empty and does nothing.
    for (const auto& token : m_observations)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_observations.clear();
}
