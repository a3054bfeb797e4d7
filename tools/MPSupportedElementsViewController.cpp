/*
 * Fills a single-choice table from a printer's information holder and writes a confirmed choice
 * back. Setup picks the two attribute names, and attaching a holder requests both, so setup has to
 * come first. Answers return through the delegate calls: the list fills the rows, the current
 * value moves the tick. A tapped row is parked until the alert is answered and is written only
 * after that. Delayed calls on the main run loop, told apart by three tokens, limit how long the
 * progress and change views stay up.
 */
#include "tools/MPSupportedElementsViewController.h"

#include "devices/MPDevice.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "core/network/MPReachability.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/MPErrorStatusViewController.h"
#include "ui/MPProgressView.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/MPCellTheme.h"
#include "ui/MPTableViewCell.h"

PLATFORM_DEFINE_CLASS(MPSupportedElementsViewController);

namespace supported_elements_detail {

std::string localized(const std::string& key)
{
    return platform::Bundle::mainBundle()->localizedString(key, key);
}

// The list without the first element whose code is "un".
std::vector<std::shared_ptr<MPDeviceLocaleInfo>> elementsOf(const platform::Value& list)
{
    std::vector<std::shared_ptr<MPDeviceLocaleInfo>> elements;
    // A value that is no array gives an empty list instead of a failure.
    const auto* items = list.asArray();
    if (!items)
        return elements;
    // The flag limits the drop to one entry: en, un, fr, un becomes en, fr, un.
    bool droppedUnknown = false;
    for (const auto& item : *items) {
        // Entries of another type are skipped, so each stored pointer is non-null. The row and
        // comparison code relies on that and dereferences without a check.
        auto element = item.as<MPDeviceLocaleInfo>();
        if (!element)
            continue;
        if (!droppedUnknown && element->deviceRep() == "un") {
            droppedUnknown = true;
            continue;
        }
        elements.push_back(std::move(element));
    }
    return elements;
}

// The row's place in the list decides the identifier, so a cell is reused only for a row in the
// same place. With three rows, 0 is top, 1 centre and 2 bottom. The single case has to be tested
// first, since row 0 of a one-row list would otherwise count as top.
std::string cellIdentifier(std::size_t row, std::size_t count)
{
    if (count == 1)
        return "supportedElementsCellIdentifierSingle";
    if (row == 0)
        return "supportedElementsCellIdentifierTop";
    if (row + 1 == count)
        return "supportedElementsCellIdentifierBottom";
    return "supportedElementsCellIdentifierCenter";
}

} // namespace supported_elements_detail

MPSupportedElementsViewController::MPSupportedElementsViewController()
    : platform::TableViewController(platform::TableViewStyle::Grouped)
{
    // The observers capture a bare this because shared_from_this does not work during
    // construction. The destructor therefore has to remove them.
    platform::NotificationCenter::defaultCenter().addObserver(this, platform::kApplicationDidEnterBackgroundNotification, nullptr,
        [this](const platform::Notification&) { applicationDidEnterBackground(); });
    platform::NotificationCenter::defaultCenter().addObserver(this, platform::kApplicationWillEnterForegroundNotification, nullptr,
        [this](const platform::Notification&) { prepareDeviceInfo(); });
    if (auto manager = MPModalActivityTaskManaging::defaultManager()) {
        manager->addModalActivityTask(this);
        // Remembers that a manager took the registration, so the destructor undoes only what was
        // done.
        m_registered = true;
    }
}

MPSupportedElementsViewController::~MPSupportedElementsViewController()
{
    if (m_registered)
        if (auto manager = MPModalActivityTaskManaging::defaultManager())
            manager->removeModalActivityTask(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The delayed calls hold only weak pointers, but they are filed under the addresses of the
    // token members, which end with this object.
    auto loop = platform::RunLoop::main();
    loop->cancelPerforms(&m_progressToken);
    loop->cancelPerforms(&m_errorToken);
    loop->cancelPerforms(&m_changeToken);
    uninstallProgressController();
    uninstallDecoratedProgressController();
    uninstallErrorController();
    // The alert may be held elsewhere too and outlast the screen, so it must not keep a delegate
    // that is going away.
    if (m_alertView)
        m_alertView->setDelegate({});
    if (m_deviceInfo)
        m_deviceInfo->removeDelegate(this);
}

void MPSupportedElementsViewController::setupWithSupportedElementsType(long type)
{
    m_elementsType = type;
    // The list key and the selected key are used both to request the attributes and to recognise
    // their answers. The selected key is also the dictionary key of the write, so it has to match
    // the name the printer settings use.
    if (type == kLanguages) {
        setTitle(supported_elements_detail::localized("cLanguage"));
        m_elementListKey = "supportedLanguages";
        m_selectedElementKey = "language";
        m_alertTitle = supported_elements_detail::localized("cChangeLanguage");
        m_progressMessage = supported_elements_detail::localized("cTheDeviceLanguageChanging");
    } else if (type == kCountriesAndRegions) {
        setTitle(supported_elements_detail::localized("cCountryRegion"));
        m_elementListKey = "countriesAndRegions";
        m_selectedElementKey = "region";
        m_alertTitle = supported_elements_detail::localized("cChangeLocation");
        m_progressMessage = supported_elements_detail::localized("cTheDeviceLocationChanging");
    }
}

void MPSupportedElementsViewController::updateWithDeviceInfo(const std::shared_ptr<MPBasicDeviceInfo>& info)
{
    if (info == m_deviceInfo)
        return;
    // Detached before the switch, so late answers from the old holder do not end up in the new
    // holder's list.
    if (m_deviceInfo)
        m_deviceInfo->removeDelegate(this);
    m_deviceInfo = info;
    // A null holder only detaches: the rows and the tick stay as they were and nothing is
    // requested.
    if (!m_deviceInfo)
        return;
    // The delegate is added before the requests, so an answer that comes at once is not missed.
    // shared_from_this needs the screen to be owned by a shared pointer already.
    m_deviceInfo->addDelegate(std::static_pointer_cast<MPSupportedElementsViewController>(shared_from_this()));
    m_deviceInfo->scheduleRetrievingAttributeWithName(m_elementListKey);
    m_deviceInfo->scheduleRetrievingAttributeWithName(m_selectedElementKey);
}

void MPSupportedElementsViewController::viewDidLoad()
{
    platform::TableViewController::viewDidLoad();
    auto table = tableView();
    table->setSeparatorStyle(MPCellTheme::isPad() ? platform::TableViewCellSeparatorStyle::None : platform::TableViewCellSeparatorStyle::SingleLine);
    table->setBackgroundColor(platform::Color::white(245 / 255.0));
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}

void MPSupportedElementsViewController::viewWillAppear(bool animated)
{
    platform::TableViewController::viewWillAppear(animated);
    // An error call left from an earlier wait or change could otherwise raise the panel over a
    // screen that has just been found usable.
    platform::RunLoop::main()->cancelPerforms(&m_errorToken);
    auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection();
    const bool onWiFi = reachability && reachability->isReachableViaWiFi();
    const auto& device = m_deviceInfo ? m_deviceInfo->device() : nullptr;
    // A virtual device needs no Wi-Fi, but like a real one it still has to be available.
    const bool reachable = onWiFi || (device && device->isVirtual());
    if (reachable && device && device->isAvailable()) {
        // A list kept from an earlier visit is shown as it is; only an empty one starts the wait.
        if (m_elements.empty())
            prepareDeviceInfo();
        return;
    }
    installErrorController();
}

// Only shows the wait and arms its two timeouts; the requests are sent by updateWithDeviceInfo.
// Without a loaded view there is nothing to cover, so it returns at once.
void MPSupportedElementsViewController::prepareDeviceInfo()
{
    if (!isViewLoaded())
        return;
    installProgressController();
    std::weak_ptr<MPSupportedElementsViewController> weakSelf = std::static_pointer_cast<MPSupportedElementsViewController>(shared_from_this());
    auto loop = platform::RunLoop::main();
    // Cancelled before arming, so repeated calls leave one pair of timeouts, counted from the
    // latest call.
    loop->cancelPerforms(&m_progressToken);
    loop->cancelPerforms(&m_errorToken);
    loop->performAfterDelay(kRetrievalTimeout, &m_progressToken, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->uninstallProgressController();
    });
    // Kept apart from the progress timeout because an accepted answer cancels only this one. If
    // just the current value arrives, no error follows, yet the progress view still goes after 10
    // s. The weak pointer lets the screen be released during the wait.
    loop->performAfterDelay(kRetrievalTimeout, &m_errorToken, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->installErrorController();
    });
}

bool MPSupportedElementsViewController::showsProgress() const
{
    return m_progressController && m_progressController->isPresented();
}

bool MPSupportedElementsViewController::showsChangeDialog() const
{
    return m_decoratedProgressController != nullptr;
}

bool MPSupportedElementsViewController::showsError() const
{
    // The loaded check comes before view(), so that asking whether the panel shows does not itself
    // load its view.
    return m_errorController && m_errorController->isViewLoaded() && m_errorController->view()->superview();
}

void MPSupportedElementsViewController::installProgressController()
{
    if (showsProgress() || !isViewLoaded())
        return;
    m_progressController = std::make_shared<MPProgressViewController>(0);
    m_progressController->setMessage(supported_elements_detail::localized("cRetrievingData"));
    m_progressController->setTextColor(platform::Color::white(77 / 255.0));
    // Takes the table's own colour, so the cover blends with the list beneath it.
    m_progressController->setBackgroundColor(tableView()->backgroundColor());
    m_progressController->showInView(*view());
}

void MPSupportedElementsViewController::uninstallProgressController()
{
    if (m_progressController)
        m_progressController->dismiss();
    m_progressController.reset();
}

void MPSupportedElementsViewController::installDecoratedProgressController()
{
    // A dialog that is already up stays, and so does its first 5 s deadline.
    if (m_decoratedProgressController)
        return;
    m_decoratedProgressController = std::make_shared<MPDecoratedProgressViewController>();
    m_decoratedProgressController->setMessage(m_progressMessage);
    m_decoratedProgressController->setAnimating(true);
    m_decoratedProgressController->show();
    std::weak_ptr<MPSupportedElementsViewController> weakSelf = std::static_pointer_cast<MPSupportedElementsViewController>(shared_from_this());
    platform::RunLoop::main()->cancelPerforms(&m_changeToken);
    // Running out of time only removes the dialog. The tick stays on the value last reported.
    platform::RunLoop::main()->performAfterDelay(kChangeTimeout, &m_changeToken, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->uninstallDecoratedProgressController();
    });
}

void MPSupportedElementsViewController::uninstallDecoratedProgressController()
{
    // Cancelled here because the dialog can end by a reply, a failure or destruction as well as by
    // this timeout.
    platform::RunLoop::main()->cancelPerforms(&m_changeToken);
    if (m_decoratedProgressController) {
        m_decoratedProgressController->setAnimating(false);
        m_decoratedProgressController->dismiss();
    }
    m_decoratedProgressController.reset();
}

void MPSupportedElementsViewController::installErrorController()
{
    if (showsError() || !isViewLoaded())
        return;
    // The panel takes the place of the progress view, so the two are not stacked when a wait runs
    // out.
    uninstallProgressController();
    m_errorController = std::make_shared<MPErrorStatusViewController>();
    // The result is dropped; the call makes sure the panel's view exists before its image, colour
    // and message are set.
    m_errorController->view();
    m_errorController->setImageType(0);
    m_errorController->setBackgroundColor(platform::Color::whiteColor());
    m_errorController->setStatusMessage(supported_elements_detail::localized("cTheInfoCouldNotBe"));
    m_errorController->showInView(*view());
}

void MPSupportedElementsViewController::uninstallErrorController()
{
    if (m_errorController)
        m_errorController->dismiss();
    m_errorController.reset();
}

void MPSupportedElementsViewController::viewWillDisappear(bool animated)
{
    platform::TableViewController::viewWillDisappear(animated);
    // Detached first: leaving the screen runs no button handling.
    if (m_alertView) {
        m_alertView->setDelegate({});
        m_alertView->dismissWithClickedButtonIndex(m_alertView->cancelButtonIndex(), false);
        m_alertView.reset();
        // With the delegate detached, clickedButtonAtIndex does not run, so its clean-up is
        // repeated here. Without it the table would stay locked when the screen comes back.
        m_pendingChoice.reset();
        tableView()->setUserInteractionEnabled(true);
    }
    uninstallErrorController();
}

void MPSupportedElementsViewController::reloadTable()
{
    // Answers can arrive before the view is loaded. They are kept in the members, which the table
    // reads once it exists.
    if (isViewLoaded())
        tableView()->reloadData();
}

int MPSupportedElementsViewController::numberOfRows(platform::TableView&, int)
{
    return static_cast<int>(m_elements.size());
}

platform::TableViewCellRef MPSupportedElementsViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    const auto row = static_cast<std::size_t>(path.row);
    const auto identifier = supported_elements_detail::cellIdentifier(row, m_elements.size());
    auto cell = table.dequeueReusableCell(identifier);
    // Only the look shared by all rows is set on creation. Text and tick belong to one row and are
    // set again on each pass, because a reused cell still carries those of another.
    if (!cell) {
        auto made = platform::makeView<MPTableViewCell>(platform::TableViewCellStyle::Value1, identifier);
        made->setSelectionStyle(platform::TableViewCellSelectionStyle::Blue);
        made->textLabel().setFont(MPCellTheme::regularCustomFontWithSize(18));
        made->textLabel().setTextColor(platform::Color::fromRGB255(76, 76, 77));
        made->setHasMargins(MPCellTheme::isPad());
        cell = made;
    }
    // A row beyond the list gets a plain cell instead of an index past the end.
    if (row >= m_elements.size())
        return cell;
    const auto& element = m_elements[row];
    cell->textLabel().setText(element->humanReadableRep());
    // Compared by code, not by pointer, as the list entry and the current value can be separate
    // objects.
    if (m_currentLocale && element->deviceRep() == m_currentLocale->deviceRep()) {
        auto tick = platform::makeView<platform::ImageView>(platform::Image::named("icon-tick-blue"));
        tick->setHighlightedImage(platform::Image::named("icon-tick-white"));
        cell->setAccessoryView(tick);
        // Recorded while drawing as well, because a list that arrives after the current value does
        // not search for its row again.
        m_selectedRowIndex = row;
    } else {
        cell->setAccessoryView(nullptr);
    }
    return cell;
}

double MPSupportedElementsViewController::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return MPCellTheme::isPad() ? 48 : 44;
}

void MPSupportedElementsViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    if (static_cast<std::size_t>(path.row) == m_selectedRowIndex) {
        table.deselectRow(path, true);
        return;
    }
    // Parked here because the answer comes later, in clickedButtonAtIndex. Locking the table below
    // keeps a second tap from replacing it while the alert is up.
    m_pendingChoice = path;
    m_alertView = std::make_shared<platform::AlertView>(m_alertTitle, std::string(),
        std::static_pointer_cast<MPSupportedElementsViewController>(shared_from_this()),
        supported_elements_detail::localized("cCancel"), std::vector<std::string> { supported_elements_detail::localized("cChange") });
    table.setUserInteractionEnabled(false);
    m_alertView->show();
}

void MPSupportedElementsViewController::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    // Taken and cleared first, so a second call for the same alert finds no row and writes
    // nothing.
    const auto choice = m_pendingChoice;
    m_pendingChoice.reset();
    if (choice) {
        tableView()->deselectRow(*choice, true);
        const auto row = static_cast<std::size_t>(choice->row);
        const auto& device = m_deviceInfo ? m_deviceInfo->device() : nullptr;
        // The list may have been replaced while the alert was up. If row 2 was chosen and only two
        // rows are left, 2 < 2 fails and nothing is written.
        if (index != alert.cancelButtonIndex() && row < m_elements.size()) {
            if (device && device->isAvailable()) {
                // Holds a single entry, the printer's own code for the choice, such as language
                // with de, not the readable name.
                auto settings = platform::Value::dictionary({ { m_selectedElementKey, m_elements[row]->deviceRep() } });
                // Shown before the write, so a reply that comes during the call already finds the
                // dialog to take down.
                installDecoratedProgressController();
                if (auto failure = m_deviceInfo->putProductSettings(settings))
                    failure.ignore("the tick stays on the old value; the dialog goes after its 5 s");
            } else {
                installDecoratedProgressController();
                std::weak_ptr<MPSupportedElementsViewController> weakSelf
                    = std::static_pointer_cast<MPSupportedElementsViewController>(shared_from_this());
                // Runs under the error token, so an accepted answer or a new appearance of the
                // screen in the meantime cancels the panel.
                platform::RunLoop::main()->performAfterDelay(kChangeTimeout, &m_errorToken, [weakSelf] {
                    if (auto self = weakSelf.lock())
                        self->installErrorController();
                });
            }
        }
    }
    // Done for each outcome, Cancel included. The alert is released last, since the parameter may
    // refer to the very object this member keeps alive.
    tableView()->setUserInteractionEnabled(true);
    m_alertView.reset();
}

void MPSupportedElementsViewController::applicationDidEnterBackground()
{
    if (!m_alertView)
        return;
    // The local copy keeps the alert alive when the handler clears the member during the
    // dismissal.
    auto alert = m_alertView;
    alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    // Handled as a tap on Cancel whether or not the dismissal told us.
    if (m_alertView)
        clickedButtonAtIndex(*alert, alert->cancelButtonIndex());
}

void MPSupportedElementsViewController::infoDidRetrieveAttribute(MPInfo&, const platform::Value& value, const std::optional<std::string>& name)
{
    if (!name || (*name != m_elementListKey && *name != m_selectedElementKey))
        return;
    // A null list counts as no answer: the rows stay, and a running wait goes on to its timeout. A
    // null current value is accepted and clears the tick below.
    if (*name == m_elementListKey && value.isNull())
        return;
    uninstallErrorController();
    platform::RunLoop::main()->cancelPerforms(&m_errorToken);
    if (*name == m_elementListKey) {
        m_elements = supported_elements_detail::elementsOf(value);
        reloadTable();
        uninstallProgressController();
        return;
    }
    // Reset before the search, so a value missing from the list leaves no row counted as ticked.
    // With en and fr listed, fr gives 1 and de gives kNotFound.
    m_selectedRowIndex = kNotFound;
    if (auto received = value.as<MPDeviceLocaleInfo>()) {
        for (std::size_t row = 0; row < m_elements.size(); ++row) {
            if (m_elements[row]->isEqual(*received)) {
                m_selectedRowIndex = row;
                break;
            }
        }
    }
    // The tick's value is read from the holder, not from the argument, so the holder must have
    // stored the new value before it reports it.
    if (m_deviceInfo)
        m_currentLocale = m_elementsType == kLanguages ? std::static_pointer_cast<MPDeviceLocaleInfo>(m_deviceInfo->language())
                                                       : std::static_pointer_cast<MPDeviceLocaleInfo>(m_deviceInfo->region());
    // A null report wins over whatever the holder still returns.
    if (value.isNull())
        m_currentLocale.reset();
    reloadTable();
    uninstallDecoratedProgressController();
}

void MPSupportedElementsViewController::infoDidFailWithError(MPInfo&, const std::optional<platform::Error>&, const std::optional<std::string>& name)
{
    // An empty name differs from the key too, so unnamed failures and those of the list are
    // ignored here; the list's wait ends by its own timeout.
    if (name != m_selectedElementKey)
        return;
    uninstallDecoratedProgressController();
    // The current value was not touched, so redrawing shows the tick where it was before the
    // change.
    reloadTable();
}
