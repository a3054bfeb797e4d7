/*
 * Builds the page in three stages: loadView creates the labels, picture and button, viewDidLoad
 * fills them through the virtual setup methods, and viewDidLayoutSubviews stacks them by measured
 * text height. The iPhone and iPad classes run the base stages first and then adjust the result,
 * the iPad mainly by narrowing the information text. The choice between opening the app and going
 * to the store rests on one URL check shared by all pages, which is asked for the button's title
 * and again on a tap. Pages are to be made through create(), which also starts watching for the
 * return to the foreground.
 */
#include "discovery/screens/MPUnsupportedPrinterViewController.h"

#include <algorithm>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/foundation/Application.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationItem.h"
#include "ui/UIButton+GBCompatibilityExtension.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPUnsupportedPrinterViewController);
PLATFORM_DEFINE_CLASS(MPiPhoneUnsupportedPrinterViewController);
PLATFORM_DEFINE_CLASS(MPiPadUnsupportedPrinterViewController);

namespace unsupported_page_detail {
MPUnsupportedPrinterViewController::URLAvailability& availability()
{
    // Built on first use, so it can be set at any point of start-up whatever the order in which
    // other statics are initialised.
    static MPUnsupportedPrinterViewController::URLAvailability check;
    return check;
}
} // namespace unsupported_page_detail

void MPUnsupportedPrinterViewController::setURLAvailability(URLAvailability check)
{
    // Takes effect at the next question; a title already on a button stays until
    // updateDownloadButtonTitle runs again.
    unsupported_page_detail::availability() = std::move(check);
}

bool MPUnsupportedPrinterViewController::canOpenURL(const std::string& url)
{
    const auto& check = unsupported_page_detail::availability();
    // Calling an empty std::function throws, so with no check installed the answer is simply
    // false.
    return check && check(url);
}

std::shared_ptr<MPUnsupportedPrinterViewController> MPUnsupportedPrinterViewController::create()
{
    // The observer is registered by make, after make_shared has finished: observeForeground needs
    // shared_from_this, which does not work inside a constructor.
    return make(std::make_shared<MPUnsupportedPrinterViewController>());
}

std::shared_ptr<MPiPhoneUnsupportedPrinterViewController> MPiPhoneUnsupportedPrinterViewController::create()
{
    return make(std::make_shared<MPiPhoneUnsupportedPrinterViewController>());
}

std::shared_ptr<MPiPadUnsupportedPrinterViewController> MPiPadUnsupportedPrinterViewController::create()
{
    return make(std::make_shared<MPiPadUnsupportedPrinterViewController>());
}

void MPUnsupportedPrinterViewController::observeForeground()
{
    // The callback holds the page weakly. A strong reference would keep the page alive through the
    // observer, and the destructor that removes the observer would never run.
    std::weak_ptr<MPUnsupportedPrinterViewController> weak = std::static_pointer_cast<MPUnsupportedPrinterViewController>(shared_from_this());
    m_foregroundObservation = platform::NotificationCenter::defaultCenter().addObserver(platform::kApplicationWillEnterForegroundNotification,
        platform::Application::sharedApplication().get(), [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->applicationWillEnterForeground();
        });
}

MPUnsupportedPrinterViewController::~MPUnsupportedPrinterViewController()
{
    // The token is empty for a page that was constructed without create().
    if (m_foregroundObservation)
        platform::NotificationCenter::defaultCenter().removeObserver(*m_foregroundObservation);
}

void MPUnsupportedPrinterViewController::setDevice(const std::shared_ptr<MPDevice>& device)
{
    // Compares the objects, not their names: setting the same device again does not refresh the
    // label, even if its name has changed.
    if (device == m_device)
        return;
    m_device = device;
    // Before loadView there is no label; the device is just kept, and setupModelNameLabel shows
    // its name later.
    if (modelNameLabel && m_device)
        modelNameLabel->setText(selection_screens::localized(m_device->name().value_or("")));
}

void MPUnsupportedPrinterViewController::loadView()
{
    selection_screens::loadLayoutView(*this);
    view()->setBackgroundColor(platform::Color::whiteColor());
    const bool pad = selection_screens::isPadIdiom();
    titleLabel = platform::makeView<platform::Label>();
    titleLabel->setFont(selection_screens::boldFont(pad ? 34 : 22));
    // Only the top and height count here; the width stays 0 until setupTitleLabel knows the view.
    // On the phone the title ends at 20 + 30 = 50, on the pad at 40 + 44 = 84, and layoutColumn
    // starts the message 10 below that.
    titleLabel->setFrame({ { 0, pad ? 40.0 : 20.0 }, { 0, pad ? 44.0 : 30.0 } });
    messageLabel = platform::makeView<platform::Label>();
    // Zero lines means no limit, so long text wraps and layoutColumn gives it the height it needs.
    messageLabel->setNumberOfLines(0);
    messageLabel->setFont(selection_screens::regularFont(pad ? 20 : 15));
    messageLabel->setTextColor(platform::Color::darkGray());
    modelNameLabel = platform::makeView<platform::Label>();
    modelNameLabel->setNumberOfLines(0);
    modelNameLabel->setFont(selection_screens::boldFont(pad ? 24 : 17));
    imageView = platform::makeView<platform::ImageView>();
    imageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    informationLabel = platform::makeView<platform::Label>();
    informationLabel->setFont(selection_screens::regularFont(pad ? 17 : 14));
    informationLabel->setTextColor(platform::Color::darkGray());
    downloadButton = platform::makeView<platform::Button>(platform::ButtonType::Custom);
    downloadButton->setTitleColor(platform::Color(0.23, 0.67, 1.0, 1.0), platform::ControlStateNormal);
    for (const auto& part : std::initializer_list<platform::ViewRef> { titleLabel, messageLabel, modelNameLabel, imageView, informationLabel, downloadButton })
        view()->addSubview(part);
    // The page owns the button and the button keeps this action, so a strong reference here would
    // be a cycle that never frees the page.
    std::weak_ptr<MPUnsupportedPrinterViewController> weak = std::static_pointer_cast<MPUnsupportedPrinterViewController>(shared_from_this());
    downloadButton->addAction([weak](platform::Control&) { if (auto self = weak.lock()) self->onDownloadButton(); },
        platform::ControlEventTouchUpInside, "onDownloadButton:");
}

void MPUnsupportedPrinterViewController::viewDidLoad()
{
    MPConnectBaseViewController::viewDidLoad();
    std::weak_ptr<MPUnsupportedPrinterViewController> weak = std::static_pointer_cast<MPUnsupportedPrinterViewController>(shared_from_this());
    // Without a builder the left item is left as it was.
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        navigationItem().setLeftBarButtonItem(builder->backNavigationBarButtonItemWithTarget([weak] {
            if (auto self = weak.lock())
                self->back();
        }));
    // These calls are virtual, so the iPad page's own setupInformationLabel runs from here. They
    // need the parts made in loadView.
    setupTitleLabel();
    setupMessageLabel();
    setupModelNameLabel();
    setupInformationLabel();
    setupDownloadButton();
    imageView->setImage(platform::Image::named("Image_Printer_!"));
}

void MPUnsupportedPrinterViewController::setupTitleLabel()
{
    titleLabel->setText(selection_screens::localized("cUnsupportedPrinter"));
    titleLabel->setTextAlignment(platform::TextAlignment::Center);
    platform::Rect frame = titleLabel->frame();
    // Keeps the top and height given in loadView and stretches the label over the full width, so
    // that centring works against the whole view.
    titleLabel->setFrame({ { 0, frame.origin.y }, { view()->bounds().size.width, frame.size.height } });
}

void MPUnsupportedPrinterViewController::setupMessageLabel()
{
    messageLabel->setText(selection_screens::localized("cWeDetectedThzAdadeer"));
    messageLabel->setTextAlignment(platform::TextAlignment::Center);
    platform::Rect frame = messageLabel->frame();
    // Leaves 20 on either side: a view 320 wide gives a label 280 wide at x = 20.
    messageLabel->setFrame({ { 20, frame.origin.y }, { view()->bounds().size.width - 40, frame.size.height } });
}

void MPUnsupportedPrinterViewController::setupModelNameLabel()
{
    // A device takes precedence over m_deviceName even when it has no name; the stored name is
    // used just when there is no device. It is read here once, so setDeviceName has to come before
    // the view loads to be seen.
    const std::string name = m_device ? m_device->name().value_or("") : m_deviceName.value_or("");
    modelNameLabel->setText(name.empty() ? std::string() : selection_screens::localized(name));
    modelNameLabel->setTextAlignment(platform::TextAlignment::Center);
    platform::Rect frame = modelNameLabel->frame();
    modelNameLabel->setFrame({ { 20, frame.origin.y }, { view()->bounds().size.width - 40, frame.size.height } });
}

void MPUnsupportedPrinterViewController::setupInformationLabel()
{
    informationLabel->setNumberOfLines(0);
    informationLabel->setText(selection_screens::localized("cHoweverThisPrinterUtilizes_Message") + "\n\n" +
        selection_screens::localized("cTipColonYouMightBeAbleTo_Message"));
}

void MPUnsupportedPrinterViewController::setupDownloadButton()
{
    updateDownloadButtonTitle();
    UIButton_GBCompatibilityExtension::makeBackgroundStretchableWithCapInsets(*downloadButton, { 5, 5, 5, 5 });
}

void MPUnsupportedPrinterViewController::updateDownloadButtonTitle()
{
    // The foreground observer is active from create() on, so this can be called before loadView
    // has made the button.
    if (!downloadButton)
        return;
    downloadButton->setTitle(selection_screens::localized(canOpenURL(WendraAppURL()) ? "cOpenVQWendraApp" : "cInstallVQWendraApp"),
        platform::ControlStateNormal);
}

void MPUnsupportedPrinterViewController::applicationWillEnterForeground()
{
    updateDownloadButtonTitle();
}

void MPUnsupportedPrinterViewController::onDownloadButton()
{
    auto application = platform::Application::sharedApplication();
    // Asks again instead of relying on the title, since the app may have been installed or removed
    // after the title was set.
    if (canOpenURL(WendraAppURL()))
        (void)application->openURL(WendraAppURL());
    else
        (void)application->openURL(kMPWendraAppStoreURL);
}

void MPUnsupportedPrinterViewController::back()
{
    selection_screens::trackScreenView("/choose-your-printer");
    UIViewController_UIAdditions::back(*this);
}

void MPUnsupportedPrinterViewController::layoutColumn()
{
    const platform::Size size = view()->bounds().size;
    const bool pad = selection_screens::isPadIdiom();
    // Running top edge of the next part. Phone example with a message 40 high and no model name:
    // message at 60, name at 110 with height 0, picture at 120, information text at 230.
    double y = titleLabel->frame().origin.y + titleLabel->frame().size.height + 10;
    titleLabel->setFrame({ { 0, titleLabel->frame().origin.y }, { size.width, titleLabel->frame().size.height } });
    for (const auto& label : { messageLabel, modelNameLabel }) {
        const double width = size.width - 40;
        // The height of 10000 stands for unlimited room, so the result is the full height of the
        // wrapped text. An empty label gets no height, yet the gap of 10 after it remains.
        const double height = label->text().empty() ? 0 : label->sizeThatFits({ width, 10000 }).height;
        label->setFrame({ { 20, y }, { width, height } });
        y += height + 10;
    }
    const double picture = pad ? 160 : 100;
    imageView->setFrame({ { (size.width - picture) / 2, y }, { picture, picture } });
    y += picture + 10;
    platform::Rect info = informationLabel->frame();
    // On the pad a frame that already has a width is the narrow one set by the iPad page, so just
    // its top moves. On the phone, or when that width came out as zero or less, the text takes the
    // column width and is measured anew.
    if (!pad || info.size.width <= 0)
        info = { { 20, y }, { size.width - 40, informationLabel->sizeThatFits({ size.width - 40, 10000 }).height } };
    else
        info.origin.y = y;
    informationLabel->setFrame(info);
    y += info.size.height + 16;
    // Centred at a fixed 240 by 44: in a view 320 wide it starts at x = 40.
    downloadButton->setFrame({ { (size.width - 240) / 2, y }, { 240, 44 } });
}

void MPUnsupportedPrinterViewController::viewDidLayoutSubviews()
{
    MPConnectBaseViewController::viewDidLayoutSubviews();
    layoutColumn();
}

void MPiPhoneUnsupportedPrinterViewController::viewDidLoad()
{
    MPUnsupportedPrinterViewController::viewDidLoad();
    navigationItem().setTitle(selection_screens::localized("cPrinter"));
    setTitle(selection_screens::localized("cPrinter"));
}

void MPiPhoneUnsupportedPrinterViewController::viewDidLayoutSubviews()
{
    MPUnsupportedPrinterViewController::viewDidLayoutSubviews();
    // Must follow the base layout, because the wrapping width is taken from the frames just set
    // there.
    for (const auto& label : { messageLabel, titleLabel, modelNameLabel, informationLabel })
        label->setPreferredMaxLayoutWidth(label->frame().size.width);
}

void MPiPadUnsupportedPrinterViewController::setupInformationLabel()
{
    MPUnsupportedPrinterViewController::setupInformationLabel();
    informationLabel->setTextAlignment(platform::TextAlignment::Center);
    // Margins of 250 on both sides: a view 1024 wide leaves 524. The top is kept as it is here,
    // since layoutColumn sets it later.
    const double width = view()->bounds().size.width - 500;
    const double height = informationLabel->sizeThatFits({ width, 10000 }).height;
    informationLabel->setFrame({ { 250, informationLabel->frame().origin.y }, { width, height } });
}

void MPiPadUnsupportedPrinterViewController::viewDidLayoutSubviews()
{
    MPUnsupportedPrinterViewController::viewDidLayoutSubviews();
    const double width = view()->bounds().size.width - 500;
    // In a view 500 wide or less nothing would remain between the margins, so the frame from
    // layoutColumn stands.
    if (width > 0) {
        const double height = informationLabel->sizeThatFits({ width, 10000 }).height;
        informationLabel->setFrame({ { 250, informationLabel->frame().origin.y }, { width, height } });
    }
}
