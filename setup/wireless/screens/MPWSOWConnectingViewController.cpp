/*
 * Shows progress while a connection is being made: a title, the text of the current step, a
 * spinner and a slide show below them. The step number is the shared state; it indexes one table
 * that supplies both the on-screen text and the screen-view path reported to tracking. Setting the
 * step works before or after the view is loaded, since loading reads the stored number again. The
 * slide show is a child controller built on first request, filled with its pages once at load and
 * framed again at each layout pass.
 */
#include "setup/wireless/screens/MPWSOWConnectingViewController.h"

#include <algorithm>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"

PLATFORM_DEFINE_CLASS(MPWSOWConnectingViewController);

namespace connecting_screen_detail {
constexpr double kMargin = 20;
constexpr double kGap = 10;
constexpr double kIndicatorSize = 37;

struct Step {
    const char* text;
    const char* screenView;
};
// Indexed from zero by the current step, so step 0 gives the first message and step 2 the last.
// Text and tracking path share a row, which keeps them in step when rows are added or reordered.
constexpr Step kSteps[] {
    { "cWSOWConnectingStepOneMessage", "/zizur/connect/connecting-step-1" },
    { "cWSOWConnectingStepSecondMessage", "/zizur/connect/connecting-step-2" },
    { "cWSOWConnectingStepThirdMessage", "/zizur/connect/connecting-step-3" },
};
} // namespace connecting_screen_detail

std::vector<std::string> MPWSOWConnectingViewController::slideshowImageNames()
{
    return { "WSOWSlideShow-1.png", "WSOWSlideShow-2.png", "WSOWSlideShow-3.png", "WSOWSlideShow-4.png" };
}

// Paired by index with the image names: viewDidLoad loops over the images and reads the message at
// the same position, so this list must be at least as long as that one.
std::vector<std::string> MPWSOWConnectingViewController::localizedSlideshowMessages()
{
    return { wsow_screens::localized("cWSOWSlideShow-1"), wsow_screens::localized("cWSOWSlideShow-2"),
        wsow_screens::localized("cWSOWSlideShow-3"), wsow_screens::localized("cWSOWSlideShow-4") };
}

// Creates the controller on the first call and returns the same one afterwards, so a caller may
// reach it before the view is loaded.
const std::shared_ptr<MPSlideShowViewController>& MPWSOWConnectingViewController::slideShowViewController()
{
    if (!m_slideShowViewController) {
        m_slideShowViewController = std::make_shared<MPSlideShowViewController>();
        m_slideShowViewController->setMessageFont(wsow_screens::lightFont(19));
    }
    return m_slideShowViewController;
}

std::string MPWSOWConnectingViewController::stringForCurrentStep() const
{
    using namespace connecting_screen_detail;
    // A step past the table, such as 3, yields an empty text instead of reading beyond its end.
    return m_currentStep < std::size(kSteps) ? wsow_screens::localized(kSteps[m_currentStep].text) : std::string();
}

void MPWSOWConnectingViewController::GANTrackViewForCurrentStep() const
{
    using namespace connecting_screen_detail;
    if (m_currentStep < std::size(kSteps))
        wsow_screens::trackScreenView(kSteps[m_currentStep].screenView);
}

// Each call reports a screen view, even when the step is unchanged or the view is not loaded yet.
void MPWSOWConnectingViewController::setCurrentStep(unsigned step)
{
    m_currentStep = step;
    // The label exists only after loadView; until then the number is just stored, and viewDidLoad
    // fills in the text.
    if (currentStepLabel) {
        currentStepLabel->setText(stringForCurrentStep());
        // The new text may wrap to another number of lines, which moves the spinner and slide show
        // below it.
        view()->setNeedsLayout();
    }
    GANTrackViewForCurrentStep();
}

void MPWSOWConnectingViewController::loadView()
{
    selection_screens::loadLayoutView(*this);
    titleLabel = platform::makeView<platform::Label>();
    titleLabel->setNumberOfLines(0);
    titleLabel->setTextAlignment(platform::TextAlignment::Center);
    titleLabel->setFont(wsow_screens::boldFont(wsow_screens::isPadIdiom() ? 28 : 22));
    titleLabel->setTextColor(platform::Color::darkGray());
    currentStepLabel = platform::makeView<platform::Label>();
    currentStepLabel->setNumberOfLines(0);
    currentStepLabel->setTextAlignment(platform::TextAlignment::Center);
    currentStepLabel->setFont(wsow_screens::regularFont(16));
    currentStepLabel->setTextColor(platform::Color::gray());
    activityIndicator = MPActivityIndicatorView::create(MPActivityIndicatorView::Large);
    slideShowContainerView = platform::makeView<platform::View>();
    for (const auto& part : std::initializer_list<platform::ViewRef> { titleLabel, currentStepLabel, activityIndicator, slideShowContainerView })
        view()->addSubview(part);
}

void MPWSOWConnectingViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    titleLabel->setText(wsow_screens::localized("cConnectingEllipsis"));
    currentStepLabel->setText(stringForCurrentStep());
    auto slides = slideShowViewController();
    // Containment order: the child is added first, then its view, and only then is it told that
    // the move is complete.
    addChildViewController(slides);
    slideShowContainerView->addSubview(slides->view());
    slides->didMoveToParentViewController(this);
    // The slide show fills its container, framed at each layout pass (its
    // page strip keeps its place by autoresizing, so it is never sized
    // down to the container's empty frame before the first pass).
    slides->view()->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    const auto images = slideshowImageNames();
    const auto messages = localizedSlideshowMessages();
    for (std::size_t i = 0; i < images.size(); ++i)
        slides->addPageWithImage(platform::Image::named(images[i]), messages[i]);
    if (auto d = delegate()) {
        navigationItem().setLeftBarButtonItem(d->leftBarButtonItemForZIZURContentViewController(*this));
        navigationItem().setRightBarButtonItem(d->rightBarButtonItemForZIZURContentViewController(*this));
    }
}

void MPWSOWConnectingViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    activityIndicator->startAnimating();
}

// Stacks the views from the top, each starting where the previous one ended plus a gap. With a 320
// by 480 view, a title 27 high and a step text 20 high, y runs 20, 57, 87, 134, and the slide show
// gets 480 - 134 - 20 = 326.
void MPWSOWConnectingViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace connecting_screen_detail;
    const platform::Size size = view()->bounds().size;
    // The lower bound keeps the width positive when the view is narrower than its two margins, as
    // with a still empty frame.
    const double column = std::max(size.width - 2 * kMargin, 10.0);
    double y = kMargin;
    titleLabel->setPreferredMaxLayoutWidth(column);
    const double titleHeight = titleLabel->sizeThatFits({ column, 10000 }).height;
    titleLabel->setFrame({ { kMargin, y }, { column, titleHeight } });
    y += titleHeight + kGap;
    currentStepLabel->setPreferredMaxLayoutWidth(column);
    // The minimum of 20 reserves a line for an empty step text, so the spinner does not jump up.
    const double stepHeight = std::max(currentStepLabel->sizeThatFits({ column, 10000 }).height, 20.0);
    currentStepLabel->setFrame({ { kMargin, y }, { column, stepHeight } });
    y += stepHeight + kGap;
    activityIndicator->setFrame({ { (size.width - kIndicatorSize) / 2, y }, { kIndicatorSize, kIndicatorSize } });
    y += kIndicatorSize + kGap;
    slideShowContainerView->setFrame({ { 0, y }, { size.width, std::max(size.height - y - kMargin, 100.0) } });
    // Checking that the view is loaded first keeps a layout pass from forcing the slide show to
    // load.
    if (m_slideShowViewController && m_slideShowViewController->isViewLoaded())
        m_slideShowViewController->view()->setFrame(slideShowContainerView->bounds());
}

unsigned MPWSOWConnectingViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}
