/*
 * Asks whether the one printer found is the right one, showing its icon and model, and hands the
 * yes or no to a weakly held delegate. The device may be set before or after the view loads,
 * because refreshDevice() does nothing until both are there and is called from each side. Icons
 * come from a source shared by all pages, and an observer registered with the icon manager updates
 * the picture when one arrives later. The phone and tablet forms add their own texts and share one
 * column layout.
 */
#include "discovery/screens/MPOnzAdadeerFoundViewController.h"

#include <algorithm>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/ui/NavigationItem.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPOnzAdadeerFoundViewController);
PLATFORM_DEFINE_CLASS(MPiPhoneOnzAdadeerFoundViewController);
PLATFORM_DEFINE_CLASS(MPiPadOnzAdadeerFoundViewController);

namespace one_printer_page_detail {
MPOnzAdadeerFoundViewController::IconSource& iconSource()
{
    // One source for the whole program, created on first use, so it can be installed at any point
    // without depending on the order of static initialisation.
    static MPOnzAdadeerFoundViewController::IconSource source;
    return source;
}
std::shared_ptr<platform::Image> iconFor(const std::shared_ptr<MPDevice>& device)
{
    // Calling an empty std::function throws, so an uninstalled source is answered with a null
    // image.
    return iconSource() ? iconSource()(device) : nullptr;
}
// Forwards the icon manager's arrivals to the page, while it lives.
class IconObserver : public MPDeviceIconManagerDelegate {
public:
    explicit IconObserver(std::weak_ptr<MPOnzAdadeerFoundViewController> page) : m_page(std::move(page)) { }
    void deviceIconManagerDidObtainIconForDevice(MPDeviceIconManager&, const std::shared_ptr<MPDevice>& device) override
    {
        // The weak pointer makes an arrival after the page's end a no-op and keeps the observer
        // from prolonging the page's life, since the page itself owns the observer.
        if (auto page = m_page.lock())
            page->deviceIconManagerDidObtainIconForDevice(device);
    }

private:
    std::weak_ptr<MPOnzAdadeerFoundViewController> m_page;
};
} // namespace one_printer_page_detail

void MPOnzAdadeerFoundViewController::setIconSource(IconSource source)
{
    one_printer_page_detail::iconSource() = std::move(source);
}

void MPOnzAdadeerFoundViewController::loadView()
{
    selection_screens::loadLayoutView(*this);
    view()->setBackgroundColor(platform::Color::whiteColor());
    titleLabel = platform::makeView<platform::Label>();
    titleLabel->setNumberOfLines(0);
    titleLabel->setTextAlignment(platform::TextAlignment::Center);
    printerModelLabel = platform::makeView<platform::Label>();
    printerModelLabel->setNumberOfLines(0);
    printerModelLabel->setTextAlignment(platform::TextAlignment::Center);
    printerModelLabel->setFont(selection_screens::regularFont(selection_screens::isPadIdiom() ? 24 : 16));
    imageView = platform::makeView<platform::ImageView>();
    yesButton = platform::makeView<platform::Button>(platform::ButtonType::Custom);
    noButton = platform::makeView<platform::Button>(platform::ButtonType::Custom);
    for (const auto& part : std::initializer_list<platform::ViewRef> { titleLabel, imageView, printerModelLabel, yesButton, noButton })
        view()->addSubview(part);
    // Weak for the same reason as in the observer: the page owns the buttons, and a strong capture
    // in their actions would close a cycle.
    std::weak_ptr<MPOnzAdadeerFoundViewController> weak = std::static_pointer_cast<MPOnzAdadeerFoundViewController>(shared_from_this());
    yesButton->addAction([weak](platform::Control&) { if (auto self = weak.lock()) self->onYesButton(); },
        platform::ControlEventTouchUpInside, "onYesButton");
    noButton->addAction([weak](platform::Control&) { if (auto self = weak.lock()) self->onNoButton(); },
        platform::ControlEventTouchUpInside, "onNoButton");
}

MPOnzAdadeerFoundViewController::~MPOnzAdadeerFoundViewController()
{
    // The observer is made in viewDidLoad, so a page whose view never loaded has nothing to
    // unregister.
    if (m_iconObserver)
        MPDeviceIconManager::sharedDeviceIconManager()->removeDelegate(m_iconObserver.get());
}

void MPOnzAdadeerFoundViewController::viewDidLoad()
{
    MPConnectBaseViewController::viewDidLoad();
    // Registered before the first refreshDevice() below, so the page is already listening when it
    // first asks for the icon.
    m_iconObserver = std::make_shared<one_printer_page_detail::IconObserver>(
        std::static_pointer_cast<MPOnzAdadeerFoundViewController>(shared_from_this()));
    MPDeviceIconManager::sharedDeviceIconManager()->addDelegate(m_iconObserver);
    navigationItem().setHidesBackButton(true);
    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    yesButton->setExclusiveTouch(true);
    yesButton->setTitle(selection_screens::localized("cYes"), platform::ControlStateNormal);
    noButton->setExclusiveTouch(true);
    noButton->setTitle(selection_screens::localized("cNo"), platform::ControlStateNormal);
    for (const auto& button : { yesButton, noButton }) {
        if (builder)
            builder->setupButton(*button);
        else
            button->setTitleColor(platform::Color(0.23, 0.67, 1.0, 1.0), platform::ControlStateNormal);
    }
    imageView->setContentMode(platform::ContentMode::Center);
    // Shows a device that was set before the view existed; setCurrentDevice() could only store it
    // then.
    refreshDevice();
}

void MPOnzAdadeerFoundViewController::setCurrentDevice(const std::shared_ptr<MPDevice>& device)
{
    // Compares the pointers, not the printers: a second object for the same printer counts as a
    // change.
    if (device == m_currentDevice)
        return;
    m_currentDevice = device;
    refreshDevice();
}

void MPOnzAdadeerFoundViewController::refreshDevice()
{
    // Without a device the label and the picture keep what they last showed.
    if (!m_currentDevice || !isViewLoaded())
        return;
    printerModelLabel->setText(selection_screens::localized(m_currentDevice->modelName().value_or("")));
    imageView->setImage(one_printer_page_detail::iconFor(m_currentDevice));
    // The model label's height follows its text, and the buttons sit below it, so a new name can
    // move them.
    view()->setNeedsLayout();
}

void MPOnzAdadeerFoundViewController::viewWillAppear(bool animated)
{
    MPConnectBaseViewController::viewWillAppear(animated);
    refreshDevice();
}

void MPOnzAdadeerFoundViewController::deviceIconManagerDidObtainIconForDevice(const std::shared_ptr<MPDevice>& device)
{
    // Only the picture changes here. The icon's frame is a fixed square, so no new layout is
    // needed.
    if (device && device == m_currentDevice && isViewLoaded())
        imageView->setImage(one_printer_page_detail::iconFor(device));
}

void MPOnzAdadeerFoundViewController::onYesButton()
{
    if (auto d = delegate())
        d->onzAdadeerViewControllerDidConfirmDevice(*this);
    // The event is sent whether or not a delegate is listening, and after the delegate has been
    // told.
    if (m_deviceSource == kMPDeviceSourceConnectByIP)
        selection_screens::trackEvent("Add printer by IP Used", "Found printer is set as current");
}

void MPOnzAdadeerFoundViewController::onNoButton()
{
    if (auto d = delegate())
        d->onzAdadeerViewControllerDidRejectDevice(*this);
}

// Works down the page with one running y. On a phone 320 wide the column is 280 at x 20; a title
// 24 high moves y from 24 to 60, the icon takes 60 to 200, and a model label 20 high starts at
// 212. The buttons then land at y 252, with yes at x 30 and no at x 170.
void MPOnzAdadeerFoundViewController::layoutColumn(const std::shared_ptr<platform::Label>& message)
{
    const platform::Size size = view()->bounds().size;
    const bool pad = selection_screens::isPadIdiom();
    const double column = std::min(size.width - 40, pad ? 700.0 : 280.0);
    const double x = (size.width - column) / 2;
    double y = pad ? 60 : 24;
    auto place = [&](const std::shared_ptr<platform::Label>& label) {
        // An empty label gets neither height nor gap, so what follows closes up. The tablet form
        // relies on this when its message is blank.
        const double height = label->text().empty() ? 0 : label->sizeThatFits({ column, 10000 }).height;
        label->setFrame({ { x, y }, { column, height } });
        y += height + (height > 0 ? 12 : 0);
    };
    place(titleLabel);
    if (message)
        place(message);
    const double iconSide = pad ? 200 : 140;
    imageView->setFrame({ { (size.width - iconSide) / 2, y }, { iconSide, iconSide } });
    y += iconSide + 12;
    place(printerModelLabel);
    const double buttonWidth = pad ? 200 : 120;
    const double buttonHeight = 44;
    const double gap = 20;
    const double left = (size.width - 2 * buttonWidth - gap) / 2;
    y += pad ? 20 : 8;
    yesButton->setFrame({ { left, y }, { buttonWidth, buttonHeight } });
    noButton->setFrame({ { left + buttonWidth + gap, y }, { buttonWidth, buttonHeight } });
}

void MPOnzAdadeerFoundViewController::viewDidLayoutSubviews()
{
    MPConnectBaseViewController::viewDidLayoutSubviews();
    layoutColumn(nullptr);
}

void MPiPhoneOnzAdadeerFoundViewController::viewDidLoad()
{
    MPOnzAdadeerFoundViewController::viewDidLoad();
    using selection_screens::localized;
    // Workflow and preferred title are read once, here, so they must be set before the view loads;
    // later changes don't reach the texts.
    if (isZIZURWorkflow())
        setTitle("");
    else
        setTitle(!preferedTitle().empty() ? preferedTitle() : localized("cOnzAdadeerFound"));
    titleLabel->setText(localized(isZIZURWorkflow() ? "cIsThisThzAdadeerToSetup_Message" : "cIsThisYourPrinter"));
    titleLabel->setFont(selection_screens::boldFont(20));
    // Replaces the centred mode that the base viewDidLoad has just set, so a large icon is scaled
    // down into its square.
    imageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    if (auto builder = selection_screens::defaultBuilder()) {
        if (auto separator = builder->separatorImageView()) {
            separatorImageView = platform::makeView<platform::ImageView>(separator->image());
            view()->addSubview(separatorImageView);
        }
    }
}

void MPiPadOnzAdadeerFoundViewController::loadView()
{
    MPOnzAdadeerFoundViewController::loadView();
    messageLabel = platform::makeView<platform::Label>();
    messageLabel->setNumberOfLines(0);
    messageLabel->setTextAlignment(platform::TextAlignment::Center);
    view()->addSubview(messageLabel);
    buttonsView = platform::makeView<platform::View>();
    // Index 0 puts the frame view behind everything else. The buttons are its siblings, not its
    // children, so they are drawn over it and still receive their touches.
    view()->insertSubview(buttonsView, 0);
}

void MPiPadOnzAdadeerFoundViewController::viewDidLoad()
{
    MPOnzAdadeerFoundViewController::viewDidLoad();
    using selection_screens::localized;
    if (isZIZURWorkflow())
        titleLabel->setText(localized("cIsThisThzAdadeerToSetup_Message"));
    else
        titleLabel->setText(!preferedTitle().empty() ? preferedTitle() : localized("cWeFoundThisPrinterNearby"));
    titleLabel->setFont(selection_screens::boldFont(43));
    // In the workflow the title already asks the question, so the message stays empty and the
    // framed background below is left out too.
    messageLabel->setText(isZIZURWorkflow() ? std::string() : localized("cIsThisYourPrinter"));
    messageLabel->setFont(selection_screens::boldFont(34));
    if (!isZIZURWorkflow()) {
        auto area = platform::Image::named("AlertArea");
        buttonsBackgroundView = platform::makeView<platform::ImageView>(
            area ? area->resizable({ 12, 12, 12, 12 }, platform::ImageResizingMode::Stretch) : nullptr);
        buttonsBackgroundView->setFrame(buttonsView->bounds());
        // The frame view gets its real size only during layout; the flexible width and height make
        // the background follow it.
        buttonsBackgroundView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
        buttonsView->addSubview(buttonsBackgroundView);
        buttonsView->sendSubviewToBack(buttonsBackgroundView.get());
    }
}

void MPiPadOnzAdadeerFoundViewController::viewDidLayoutSubviews()
{
    // Calls the grandparent on purpose of order: the direct base would first lay out the column
    // without the message, and the next line does it with the message.
    MPConnectBaseViewController::viewDidLayoutSubviews();
    layoutColumn(messageLabel);
    const platform::Rect yes = yesButton->frame();
    const platform::Rect no = noButton->frame();
    // Wraps both buttons with 20 to spare at the sides and 16 above and below, so it must run
    // after layoutColumn(). On a page 1024 wide the buttons span 302 to 722, which gives a frame
    // at x 282, 460 wide and 76 high.
    buttonsView->setFrame({ { yes.origin.x - 20, yes.origin.y - 16 },
        { no.origin.x + no.size.width - yes.origin.x + 40, yes.size.height + 32 } });
}
