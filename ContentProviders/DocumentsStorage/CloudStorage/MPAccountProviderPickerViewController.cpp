/*
 * Fills a table with the providers still open for configuration and starts the sign-in of the one
 * tapped. reload() takes a snapshot of the filtered registry list, and the row methods index into
 * that snapshot, so rows and taps agree until the next reload. The tapped provider gets this
 * controller as its issuer and calls back through the issuer methods, which end in the virtual
 * dismiss(). The settings subclass replaces that step, blocks its table while a sign-in runs and
 * unblocks it afterwards.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProviderPickerViewController.h"

#include <algorithm>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProviderLogoCell.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "ui/UIColor+KELColors.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPAccountProviderPickerViewController);
PLATFORM_DEFINE_CLASS(MPSettingsAccountProviderPickerViewController);

namespace account_provider_picker_detail {

// Posted by a storage after a successful sign-in.
constexpr const char* kSuccessAuthorizationNotification = "MPCloudStorageSuccessAuthorizationNotificationName";

bool pad()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

} // namespace account_provider_picker_detail

// The manager is handed a bare pointer, so the destructor has to take it out again; m_registered
// notes that there was a manager to enter it into.
MPAccountProviderPickerViewController::MPAccountProviderPickerViewController(unsigned providerType)
    : TableViewController(platform::TableViewStyle::Grouped)
    , m_providerType(providerType)
{
    if (auto manager = MPModalActivityTaskManaging::defaultManager()) {
        manager->addModalActivityTask(this);
        m_registered = true;
    }
}

MPAccountProviderPickerViewController::~MPAccountProviderPickerViewController()
{
    if (m_registered)
        if (auto manager = MPModalActivityTaskManaging::defaultManager())
            manager->removeModalActivityTask(this);
    // Covers a picker destroyed without a viewDidDisappear() after its last appearance.
    if (m_successObserver)
        platform::NotificationCenter::defaultCenter().removeObserver(m_successObserver);
}

std::vector<std::shared_ptr<MPCloudStorage>> MPAccountProviderPickerViewController::configurableAccountProvidersOfType(unsigned type)
{
    // The registry returns its list by value, so erasing here leaves the registry itself
    // untouched, and erase_if keeps the display order.
    auto providers = MPAccountProvidersRegistry::registeredAccountProviders();
    std::erase_if(providers, [type](const auto& provider) {
        // The types are bit masks and one shared bit is enough: a provider of type 2 passes a mask
        // of 3 (2 & 3 is 2) and drops out for a mask of 1 (2 & 1 is 0).
        return !(provider->providerType() & type) || provider->isConfigured() || !provider->isSupported();
    });
    return providers;
}

bool MPAccountProviderPickerViewController::canPickAccountProviderOfType(unsigned type)
{
    // Builds the whole filtered list for a yes or no, which also refreshes the registry and may
    // create providers.
    return !configurableAccountProvidersOfType(type).empty();
}

bool MPAccountProviderPickerViewController::isPad() const
{
    return account_provider_picker_detail::pad();
}

// Built on first use and then kept. The width and insets come from virtual methods and are read
// once, at that moment, so a later change of screen width does not reach them here.
const std::shared_ptr<MPHeaderFooterTableView>& MPAccountProviderPickerViewController::footerView()
{
    if (!m_footerView) {
        m_footerView = platform::makeView<MPHeaderFooterTableView>();
        m_footerView->setEstimatedWidth(footerWidth());
        if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
            m_footerView->setTitleFont(builder->regularCustomFontWithSize(12));
        m_footerView->setTitleColor(platform::Color::gray());
        m_footerView->setTitleAlignment(platform::TextAlignment::Center);
        m_footerView->setInsets(footerInsets());
        m_footerView->setTitle(platform::localized("cSetupYourCloud"));
    }
    return m_footerView;
}

double MPAccountProviderPickerViewController::footerWidth() const
{
    // A fixed width on the pad, the full screen width elsewhere.
    return isPad() ? 320 : platform::Screen::main().bounds().width();
}

platform::EdgeInsets MPAccountProviderPickerViewController::footerInsets() const
{
    return { 5, 10, 5, 10 };
}

void MPAccountProviderPickerViewController::reload()
{
    // The list is refreshed even before the view is loaded, so the table finds its rows when it
    // first asks.
    m_notConfiguredProviders = configurableAccountProvidersOfType(m_providerType);
    if (isViewLoaded())
        tableView()->reloadData();
}

void MPAccountProviderPickerViewController::dismiss()
{
    auto* navigation = navigationController();
    // A finished sign-in may report while another controller lies on top; popping then would
    // remove that one instead of the picker.
    if (!navigation || navigation->topViewController() != this)
        return;
    // Animated, except during interruptModalActivity(), which raises m_staticDismiss.
    navigation->popViewController(!m_staticDismiss);
}

void MPAccountProviderPickerViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    // The builder may be absent; the styling is then skipped and the screen keeps the toolkit's
    // looks.
    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    if (builder)
        builder->setupTableView(*tableView());
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    setTitle(platform::localized("cAddAccount"));
    if (builder)
        if (auto* navigation = navigationController())
            builder->setupNavigationBar(navigation->navigationBar());
}

void MPAccountProviderPickerViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    // The token doubles as a flag: a second appearance without a disappearance between them adds
    // no second observer.
    if (!m_successObserver) {
        // The notification centre keeps the callback, so a strong reference in it would keep the
        // picker alive for as long as it is observed.
        std::weak_ptr<platform::ViewController> weak = selfRef();
        m_successObserver = platform::NotificationCenter::defaultCenter().addObserver(
            account_provider_picker_detail::kSuccessAuthorizationNotification, nullptr, [weak](const platform::Notification&) {
                if (auto self = std::static_pointer_cast<MPAccountProviderPickerViewController>(weak.lock()))
                    self->reload();
            });
    }
    // The bar belongs to the navigation controller and is shared with the other screens on its
    // stack, so it is styled again on each appearance.
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        if (auto* navigation = navigationController())
            builder->setupNavigationBar(navigation->navigationBar());
    // Makes up for sign-ins that succeeded while the picker was off screen and had no observer.
    reload();
}

void MPAccountProviderPickerViewController::viewDidDisappear(bool animated)
{
    TableViewController::viewDidDisappear(animated);
    if (m_successObserver) {
        platform::NotificationCenter::defaultCenter().removeObserver(m_successObserver);
        // Emptied so that the next viewWillAppear() observes again and the destructor does not
        // remove the same token twice.
        m_successObserver = {};
    }
}

void MPAccountProviderPickerViewController::viewDidLayoutSubviews()
{
    TableViewController::viewDidLayoutSubviews();
    // Set again after each layout pass; together with the cell's own zero insets this lets the
    // separators run the full width.
    tableView()->setSeparatorInset({});
    tableView()->setLayoutMargins({});
}

bool MPAccountProviderPickerViewController::shouldAutorotate() const
{
    return isPad();
}

unsigned MPAccountProviderPickerViewController::supportedInterfaceOrientations() const
{
    // The pad turns between the two landscape sides; other devices stay in portrait.
    return isPad() ? (platform::OrientationMaskLandscapeLeft | platform::OrientationMaskLandscapeRight) : platform::OrientationMaskPortrait;
}

int MPAccountProviderPickerViewController::numberOfRows(platform::TableView&, int section)
{
    return section == 0 ? static_cast<int>(m_notConfiguredProviders.size()) : 0;
}

platform::TableViewCellRef MPAccountProviderPickerViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = table.dequeueReusableCell(kCellIdentifier);
    // A reused cell still carries the image, text and colour of its former row, so both branches
    // below set image and text.
    if (!cell)
        cell = platform::makeView<MPAccountProviderLogoCell>(platform::TableViewCellStyle::Default, kCellIdentifier);
    // A row outside the snapshot gets the cell as it is instead of reading past the end of the
    // vector.
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= m_notConfiguredProviders.size())
        return cell;
    const auto& provider = m_notConfiguredProviders[static_cast<std::size_t>(path.row)];
    // A named service's row shows only its logo: its identifier names the
    // row for the window walk.
    cell->setAccessibilityIdentifier(provider->identifier().value_or(std::string()));
    if (provider->providerGroup() == MPAccountProvider::kProviderGroupNamedService) {
        cell->imageView().setImage(provider->providerLogo());
        cell->textLabel().setText("");
    } else {
        // The image has to go, because the cell shows its text only when its image view is empty.
        cell->imageView().setImage(nullptr);
        cell->textLabel().setText(platform::localized("cOther"));
        cell->textLabel().setTextColor(UIColor_KELColors::controlBlueColorForState(platform::ControlStateNormal));
        if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
            cell->textLabel().setFont(builder->regularCustomFontWithSize(13));
    }
    // A reused cell may keep its size, and the choice between logo and text is made in its
    // layoutSubviews(), so a pass is requested here.
    cell->setNeedsLayout();
    return cell;
}

std::shared_ptr<platform::View> MPAccountProviderPickerViewController::viewForFooter(platform::TableView&, int section)
{
    return section == 0 ? footerView() : nullptr;
}

double MPAccountProviderPickerViewController::heightForFooter(platform::TableView&, int section)
{
    // Both footer methods go through footerView(), so the table may ask for the height before the
    // view.
    return section == 0 ? footerView()->frame().height() : 0;
}

void MPAccountProviderPickerViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Done before the range check, so a stale row does not stay highlighted either.
    table.deselectRow(path, true);
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= m_notConfiguredProviders.size())
        return;
    // Remembered so that interruptModalActivity() knows which sign-in to cancel.
    m_currentProvider = m_notConfiguredProviders[static_cast<std::size_t>(path.row)];
    // The provider may drop out of the list while it signs in: hold it.
    auto provider = m_currentProvider;
    // shared_from_this() needs the picker to be owned by a shared_ptr, as make_shared in the
    // registry provides. The dynamic cast crosses over to the issuer base, and the result shares
    // ownership of the picker.
    provider->configureWithIssuer(std::dynamic_pointer_cast<MPModalOperationIssuer>(shared_from_this()));
}

bool MPAccountProviderPickerViewController::modalOperationShouldDismissOnCancel()
{
    // Input focus is given up only when it sits in a view inside the presented sign-in; focus
    // elsewhere is left alone.
    if (auto presented = presentedViewControllerRef())
        if (auto* responder = dynamic_cast<platform::View*>(platform::Responder::firstResponder()))
            if (presented->isViewLoaded() && responder->isDescendantOf(presented->viewIfLoaded().get()))
                responder->resignFirstResponder();
    // False while interruptModalActivity() runs, true for an ordinary cancel.
    return !m_staticDismiss;
}

// The flag is up only while cancelConfiguration() runs: a provider that asks
// modalOperationShouldDismissOnCancel() within that call gets false, and a dismiss() within it
// pops without animation. Lowering the flag before the cancel would lose both effects.
void MPAccountProviderPickerViewController::interruptModalActivity()
{
    m_staticDismiss = true;
    if (m_currentProvider)
        m_currentProvider->cancelConfiguration();
    m_currentProvider.reset();
    m_staticDismiss = false;
}

MPSettingsAccountProviderPickerViewController::~MPSettingsAccountProviderPickerViewController()
{
    // The delayed unblocking in dismiss() is queued under this object as its key, so it is
    // withdrawn under the same key before the address becomes invalid.
    platform::RunLoop::main()->cancelPerforms(this);
}

const std::shared_ptr<platform::BarButtonItem>& MPSettingsAccountProviderPickerViewController::backButton()
{
    // Without a builder the button stays null, and the next call tries again.
    if (!m_backButton) {
        if (auto builder = UIViewController_UIAdditions::UIBuilder(*this)) {
            // The picker owns the button and the button owns the callback; a strong reference here
            // would close a cycle and keep the picker alive.
            std::weak_ptr<platform::ViewController> weak = selfRef();
            m_backButton = builder->backNavigationBarButtonItemWithTarget([weak] {
                if (auto self = std::static_pointer_cast<MPSettingsAccountProviderPickerViewController>(weak.lock()))
                    self->backButtonDidTap();
            });
        }
    }
    return m_backButton;
}

void MPSettingsAccountProviderPickerViewController::viewDidLoad()
{
    MPAccountProviderPickerViewController::viewDidLoad();
    // Comes after the base has set up its own back button, so that this one ends up on the left.
    if (auto button = backButton())
        navigationItem().setLeftBarButtonItem(button);
}

void MPSettingsAccountProviderPickerViewController::dismiss()
{
    auto holder = accountsHolderDelegate();
    // The holder's method is optional: without a delegate, or with one that does not answer it,
    // the picker pops itself as the base does.
    if (holder && holder->implementsWantsToFinish())
        holder->accountsHolderWantsToFinish(*this);
    else
        MPAccountProviderPickerViewController::dismiss();
    std::weak_ptr<platform::ViewController> weak = selfRef();
    // A successful finish has no unblocking of its own, so the table blocked at the start of the
    // sign-in would stay dead if the holder keeps this screen. It is released 1.5 seconds later,
    // when a closing screen has normally gone.
    platform::RunLoop::main()->performAfterDelay(1.5, this, [weak] {
        if (auto self = std::static_pointer_cast<MPSettingsAccountProviderPickerViewController>(weak.lock()))
            self->enableUserInteraction();
    });
}

double MPSettingsAccountProviderPickerViewController::footerWidth() const
{
    return isPad() ? 540 : platform::Screen::main().bounds().width();
}

platform::EdgeInsets MPSettingsAccountProviderPickerViewController::footerInsets() const
{
    const double side = isPad() ? 35 : 10;
    // On the pad the 540 wide footer keeps 540 - 2 * 35 = 470 between its side insets; the base
    // picker keeps 320 - 2 * 10 = 300.
    return { 5, side, 5, side };
}

void MPSettingsAccountProviderPickerViewController::setTableInteraction(bool enabled)
{
    if (isViewLoaded())
        tableView()->setUserInteractionEnabled(enabled);
}

void MPSettingsAccountProviderPickerViewController::enableUserInteraction() { setTableInteraction(true); }
// Start and continue block the rows, so a second provider cannot be tapped during a sign-in;
// cancel and pause release them. Finish is not overridden: it reaches dismiss() through the base,
// which releases them after the delay.
void MPSettingsAccountProviderPickerViewController::modalOperationWillStart() { setTableInteraction(false); }
void MPSettingsAccountProviderPickerViewController::modalOperationWillContinue() { setTableInteraction(false); }
void MPSettingsAccountProviderPickerViewController::modalOperationDidCancel() { setTableInteraction(true); }
void MPSettingsAccountProviderPickerViewController::modalOperationDidPause() { setTableInteraction(true); }
