/*
 * Shows a printer's registration and activation while they are under way, then their outcome. The
 * option bits in m_registrationOptions choose the description, the tip and the slides; viewDidLoad
 * reads them once, so they must be set before the view loads. The outcome arrives through
 * finishWithResult, which swaps the indicator for the check mark, picks a text from the result
 * bits and reveals Continue. A tap on Continue runs finish, which hands control to the delegate.
 */
#include "setup/zizur/MPProductRegistrationViewController.h"

#include <algorithm>

#include "core/values/NSString+MPExtension.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationItem.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"

PLATFORM_DEFINE_CLASS(MPProductRegistrationViewController);

namespace product_registration_detail {
constexpr double kMargin = 20;
constexpr double kGap = 10;
constexpr double kButtonHeight = 44;

// The partner's name is itself a localized string, put in by position, so each translation can
// place it where its grammar needs it.
std::string withPartner(const char* key)
{
    return NSString_MPExtension::stringWithPositionalArguments(platform::localized(key), { platform::localized("cNeat") });
}
} // namespace product_registration_detail

// Created on first use and kept, so every call returns the same slide show. The message font is
// set here, before viewDidLoad adds the pages.
const std::shared_ptr<MPSlideShowViewController>& MPProductRegistrationViewController::slideShowViewController()
{
    if (!m_slideShowViewController) {
        m_slideShowViewController = std::make_shared<MPSlideShowViewController>();
        m_slideShowViewController->setMessageFont(wsow_screens::regularFont(15));
    }
    return m_slideShowViewController;
}

// The disk bit alone picks the set. The order matters: viewDidLoad pairs these by index with
// slideshowMessages.
std::vector<std::string> MPProductRegistrationViewController::slideshowImageNames() const
{
    if (m_registrationOptions & OptionDisk)
        return { "neat-Slideshow-1.png", "neat-Slideshow-2.png", "neat-Slideshow-3.png", "neat-Slideshow-4.png", "neat-Slideshow-5.png" };
    return { "mobile-printing2.png", "mobile-printing3.png" };
}

// Five texts in the order of the five disk images; a change to one list needs the same change in
// the other. Without the disk bit the list is empty and the slides carry no text.
std::vector<std::string> MPProductRegistrationViewController::slideshowMessages() const
{
    if (!(m_registrationOptions & OptionDisk))
        return {};
    std::vector<std::string> messages;
    for (const char* key : { "cNeatsTechnologyReads_Message", "cEveryImageYouScanToNeat_Message", "cQuicklyTurnScannedReceiptsIntoExpenseReports",
             "cShareFilesAndFolders_Message", "cCaptureAccessAndWorkWithYourFiles_Message" })
        messages.push_back(platform::localized(key));
    return messages;
}

void MPProductRegistrationViewController::loadView()
{
    using namespace product_registration_detail;
    selection_screens::loadLayoutView(*this);
    const bool pad = wsow_screens::isPadIdiom();
    progressLabel = wsow_screens::makeWrappingLabel(wsow_screens::boldFont(pad ? 24 : 20), platform::Color::darkGray(), platform::TextAlignment::Center);
    descriptionLabel = wsow_screens::makeWrappingLabel(wsow_screens::regularFont(pad ? 17 : 15), platform::Color::gray(), platform::TextAlignment::Center);
    tipsLabel = wsow_screens::makeWrappingLabel(wsow_screens::regularFont(pad ? 15 : 13), platform::Color::gray(), platform::TextAlignment::Center);
    progress = MPActivityIndicatorView::create(2);
    checkmark = std::make_shared<platform::ImageView>(platform::Image::named("Checkbox_On"));
    checkmark->setHidden(true);
    slideShowContainerView = platform::makeView<platform::View>();
    continueButton = platform::Button::withType(platform::ButtonType::Custom);
    continueButton->setHidden(true);
    // The button keeps this action and the controller keeps the button, so a strong reference here
    // would form a cycle and neither would be freed.
    std::weak_ptr<MPProductRegistrationViewController> weak = std::static_pointer_cast<MPProductRegistrationViewController>(selfRef());
    continueButton->addAction(
        [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->finish();
        },
        platform::ControlEventTouchUpInside, "finish");
    for (const auto& part : std::initializer_list<platform::ViewRef> {
             progress, checkmark, progressLabel, descriptionLabel, slideShowContainerView, tipsLabel, continueButton })
        view()->addSubview(part);
}

void MPProductRegistrationViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    continueButton->setTitle(platform::localized("cContinue"), platform::ControlStateNormal);
    wsow_screens::setupButton(*continueButton);
    progress->startAnimating();
    wsow_screens::trackScreenView("/zizur/activation/activating");
    progressLabel->setText(platform::localized("cActivatingEllipsis"));
    // With a disk the tip is empty; layout then gives it no height and the slide show gets that
    // room.
    tipsLabel->setText((m_registrationOptions & OptionDisk) ? std::string() : platform::localized("cMakeSureEverythingIsWorkingMessage"));

    using product_registration_detail::withPartner;
    const bool registration = m_registrationOptions & OptionRegistration;
    const bool account = m_registrationOptions & OptionAccount;
    const bool disk = m_registrationOptions & OptionDisk;
    // The fullest combinations are tested first, since a plain disk or account test would also
    // catch them. Registration with disk but no account, for instance, fails the first two tests
    // and takes the third. With no bit set the label is left as it was.
    if (registration && account && disk)
        descriptionLabel->setText(withPartner("cAddingPrinterAndHDToAccounts_Message"));
    else if (account && disk)
        descriptionLabel->setText(withPartner("cCreatingAccountAddingPrinterAndHD_Message"));
    else if (registration && disk)
        descriptionLabel->setText(withPartner("cRegisteringActivatingHD_Message"));
    else if (disk)
        descriptionLabel->setText(withPartner("cCreatingAccountActivatingHD_Message"));
    else if (registration && account)
        descriptionLabel->setText(platform::localized("cAddingPrinterToYourAccountAndSendingRegistration_Message"));
    else if (account)
        descriptionLabel->setText(platform::localized("cAddingPrinterToYourZarvoAccountEllipsis"));
    else if (registration)
        descriptionLabel->setText(platform::localized("cSendingRegistrationForVQCustomerSupportEllipsis"));

    const auto& slides = slideShowViewController();
    // Containment order: the child is added first, then its view, and only then is it told that
    // the move is done.
    addChildViewController(slides);
    slideShowContainerView->addSubview(slides->view());
    slides->didMoveToParentViewController(this);
    const auto images = slideshowImageNames();
    const auto messages = slideshowMessages();
    // Images decide the number of pages. Without a disk there are two images and no messages, so
    // both pages get nullopt.
    for (std::size_t i = 0; i < images.size(); ++i)
        slides->addPageWithImage(platform::Image::named(images[i]), i < messages.size() ? std::optional<std::string>(messages[i]) : std::nullopt);
    // The bar buttons are asked for only here, so the delegate must be set before the view loads
    // for them to appear.
    if (auto owner = delegate()) {
        navigationItem().setLeftBarButtonItem(owner->leftBarButtonItemForZIZURContentViewController(*this));
        navigationItem().setRightBarButtonItem(owner->rightBarButtonItemForZIZURContentViewController(*this));
    }
}

// The indicator (or the check mark) and the progress line at the top, the
// description, the slide show taking the room left, the tip and Continue
// at the bottom.
void MPProductRegistrationViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace product_registration_detail;
    const platform::Size size = view()->bounds().size;
    // The column keeps a margin on both sides but stays between 10 and 560 wide: a width of 320
    // gives 280, and 1024 gives 560 with x at 232.
    const double column = std::min(std::max(size.width - 2 * kMargin, 10.0), 560.0);
    const double x = (size.width - column) / 2;
    double y = kMargin;
    progress->setFrame({ { (size.width - 32) / 2, y }, { 32, 32 } });
    // Both share one place, as finishWithResult shows the one when it hides the other.
    checkmark->setFrame(progress->frame());
    y += 32 + kGap;
    for (auto* label : { progressLabel.get(), descriptionLabel.get() }) {
        const double height = label->sizeThatFits({ column, 10000 }).height;
        label->setFrame({ { x, y }, { column, height } });
        y += height + kGap;
    }
    const double tipHeight = tipsLabel->text().empty() ? 0 : tipsLabel->sizeThatFits({ column, 10000 }).height;
    // The lower edge of the slide show, counted up from the bottom. With a height of 568 and no
    // tip it is 568 - 20 - 44 - 10 - 0 - 10 = 484; the button then starts at 504 and ends at 548,
    // one margin above the edge.
    const double bottom = size.height - kMargin - kButtonHeight - kGap - tipHeight - kGap;
    slideShowContainerView->setFrame({ { x, y }, { column, std::max(bottom - y, 60.0) } });
    // Tests the member, since calling slideShowViewController() would create the slide show as a
    // side effect of layout.
    if (m_slideShowViewController && m_slideShowViewController->isViewLoaded())
        m_slideShowViewController->view()->setFrame(slideShowContainerView->bounds());
    // Repeats the container's minimum height of 60, so that on a short view the tip and the button
    // move down instead of overlapping the slides.
    y = std::max(bottom, y + 60.0) + kGap;
    tipsLabel->setFrame({ { x, y }, { column, tipHeight } });
    y += tipHeight + kGap;
    const double buttonWidth = std::min(column, 280.0);
    continueButton->setFrame({ { (size.width - buttonWidth) / 2, y }, { buttonWidth, kButtonHeight } });
}

unsigned MPProductRegistrationViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

// Asking for the view first makes sure that it is loaded: the labels and buttons used below are
// created in loadView, and viewDidLoad must write its progress texts before these replace them.
void MPProductRegistrationViewController::finishWithResult(std::uint32_t result)
{
    (void)view();
    continueButton->setHidden(false);
    checkmark->setHidden(false);
    progress->stopAnimating();
    progress->setHidden(true);
    progressLabel->setText(platform::localized("cActivated"));
    wsow_screens::trackScreenView("/zizur/activation/success");
    const bool sent = result & ResultRegistrationSent;
    const bool printer = result & ResultPrinterActivated;
    const bool disk = result & ResultDiskActivated;
    // As in viewDidLoad, the fuller combinations come first: sent and disk without the printer
    // falls through to the third test, ahead of the plain disk one.
    if (sent && printer && disk)
        descriptionLabel->setText(platform::localized("cYourPrinterAndHDActivatedRegistered_Message"));
    else if (printer && disk)
        descriptionLabel->setText(platform::localized("cYourPrinterAndHDActivated_Message"));
    else if (sent && disk)
        descriptionLabel->setText(platform::localized("cRegistrationSentHDActivated_Message"));
    else if (disk)
        descriptionLabel->setText(platform::localized("cYourHDActivated"));
    else if (sent && printer) {
        descriptionLabel->setText(platform::localized("cSuccessYourPrinterIsActivatedAndRegistrationHasBeenSent"));
        // The one outcome that also replaces the tip shown during activation.
        tipsLabel->setText(platform::localized("cAlmostFinishedWithSettingUpYourPrinter_Message"));
    } else if (printer)
        descriptionLabel->setText(platform::localized("cSuccessYourPrinterIsActivated"));
    else if (sent)
        descriptionLabel->setText(platform::localized("cSuccessYourPrinterRegistrationHasBeenSent"));
    // The new texts may need other heights, which are measured only in viewDidLayoutSubviews.
    view()->setNeedsLayout();
}

// Leaves moving on to the delegate; without one a tap on Continue does nothing.
void MPProductRegistrationViewController::finish()
{
    if (auto owner = delegate())
        owner->ZIZURContentViewControllerDidFinish(*this);
}
