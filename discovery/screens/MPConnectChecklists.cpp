/*
 * Fills the checklist screens from one record of string keys that the concrete class returns from
 * texts(), and opens the hints behind the second and third items. The shared base reads the record
 * at load for the labels and again at each appearance for the tracked screen path. Phone screens
 * wrap a hint page in a navigation controller and present it, while tablet screens build a popover
 * around a page from makeHintPage() and keep it until the screen disappears.
 */
#include "discovery/screens/MPConnectChecklists.h"

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationItem.h"

PLATFORM_DEFINE_CLASS(MPConnectChecklistViewController);
PLATFORM_DEFINE_CLASS(MPiPhoneConnectChecklistViewController);
PLATFORM_DEFINE_CLASS(MPiPhoneConnectViaNetworkViewController);
PLATFORM_DEFINE_CLASS(MPiPhoneConnectViaWirelessDirectViewController);
PLATFORM_DEFINE_CLASS(MPiPadConnectChecklistViewController);
PLATFORM_DEFINE_CLASS(MPiPadConnectViaNetworkViewController);
PLATFORM_DEFINE_CLASS(MPiPadConnectViaWirelessDirectViewController);

namespace connect_checklists_detail {
constexpr const char* kNetworkScreenView = "/printer-list/no-printer-found/connect-using-wifi-network";
constexpr const char* kWirelessDirectScreenView = "/printer-list/no-printer-found/connect-using-vq-wireless-direct";
} // namespace connect_checklists_detail

void MPConnectChecklistViewController::viewDidLoad()
{
    MPConnectViewController::viewDidLoad();
    using selection_screens::localized;
    using selection_screens::localizedWithModel;
    const MPConnectChecklistTexts t = texts();
    // The tablet forms return null here, so their title stays as it was; calling localized() with
    // null is avoided as well.
    if (t.navigationTitle)
        setTitle(localized(t.navigationTitle));
    imageView->setImage(platform::Image::named(t.picture));
    titleLabel->setText(localized(t.title));
    // The flag belongs to the key before it in the record: the wireless direct texts set it, so
    // their info goes through localizedWithModel(), and the network texts do not.
    infoLabel->setText(t.infoHasModel ? localizedWithModel(t.info) : localized(t.info));
    checklistMessageLabel->setText(localized(t.checklistMessage));
    checklistLabel1->setText(localized(t.item1));
    checklistLabel2->setText(localized(t.item2));
    checklistLabel3->setText(t.item3HasModel ? localizedWithModel(t.item3) : localized(t.item3));
}

void MPConnectChecklistViewController::viewWillAppear(bool animated)
{
    MPConnectViewController::viewWillAppear(animated);
    // Runs at each appearance, not once at load, so coming back to the screen counts as another
    // view.
    selection_screens::saveView(texts().screenView);
}

void MPConnectChecklistViewController::onTryAgainButton()
{
    if (auto d = delegate())
        d->connectViewControllerShouldConnectAgain(*this);
}

void MPiPhoneConnectChecklistViewController::viewDidLayoutSubviews()
{
    // The base class pass comes first, because the loop below reads the label frames it leaves
    // behind.
    MPConnectChecklistViewController::viewDidLayoutSubviews();
    // A multi-line label wraps at its preferred width, so the width is taken again after each
    // layout and follows a change of size.
    for (const auto& label : { titleLabel, infoLabel, checklistMessageLabel, checklistLabel1, checklistLabel2, checklistLabel3 })
        label->setPreferredMaxLayoutWidth(label->frame().size.width);
}

void MPiPhoneConnectChecklistViewController::showHint(const std::shared_ptr<MPBaseHintViewController>& page)
{
    // A new container is made for each hint, although the page inside it may be one that was shown
    // before.
    hintNavigationController = hintNavigationControllerWithRootViewController(page);
    presentViewController(hintNavigationController, true);
}

void MPiPhoneConnectChecklistViewController::hintViewControllerWantsToDismiss(MPBaseHintViewController&)
{
    dismissViewController(true);
    // Only the container is dropped. The page stays in the slot of the concrete class, so the next
    // tap wraps the same page again.
    hintNavigationController.reset();
}

void MPiPadConnectChecklistViewController::showPopover(std::shared_ptr<MPHintController>& own, const std::shared_ptr<MPHintController>& other,
    bool secondItem, const platform::Rect& rect)
{
    // own refers to the member of the tapped item, so what is built here is kept for the next tap.
    if (!own) {
        auto page = makeHintPage(secondItem);
        page->view(); // the page sizes itself when its view loads
        own = MPHintController::create(page, MPHintPresentationStyleHint);
        own->setHintContentSize(page->preferredContentSize());
    }
    // The other popover is closed but not released, so at most one is open and a later tap can
    // reuse it.
    if (other && other->isVisible())
        other->dismissHintAnimated(true);
    // Runs for a reused popover too, with the rectangle of the current tap.
    own->presentHintFromRect(rect, view(), true);
}

void MPiPadConnectChecklistViewController::viewDidDisappear(bool animated)
{
    // Walks over pointers to the members, not copies, so that reset() really empties them and the
    // next tap builds a new page.
    for (auto* popover : { &m_thirdPopover, &m_secondPopover }) {
        if (*popover) {
            (*popover)->dismissHintAnimated(false);
            popover->reset();
        }
    }
    MPConnectChecklistViewController::viewDidDisappear(animated);
}

MPConnectChecklistTexts MPiPhoneConnectViaNetworkViewController::texts() const
{
    // Values are matched by position, so their order must follow the struct. Here false belongs to
    // the info text and true to the third item, which therefore names the model.
    return { "cNoPrintersFound382", "Image_ConnectWiFi_Blue", "cConnectUsingAWiFiNetwork", "cWhenConnectingToThzAdadeer_Message", false,
        "cCompleteTheChecklistBelow_Message", "cThzAdadeerIsPluggedInAnd_Message", "cThzAdadeersWiFiIsTurned_Message",
        "cMyiPhoneIsOnTheSameWiFi", true, connect_checklists_detail::kNetworkScreenView };
}

MPConnectChecklistTexts MPiPadConnectViaNetworkViewController::texts() const
{
    return { nullptr, "Wi-FiNetwork", "cConnectUsingAWiFiNetwork", "cWhenConnectingToThzAdadeer_Message", false,
        "cCompleteTheChecklistBelow_Message", "cThzAdadeerIsPluggedInAnd_Message", "cThzAdadeersWiFiIsTurned_Message",
        "cMyIpadIsOnTheSameWiFi_Message", false, connect_checklists_detail::kNetworkScreenView };
}

MPConnectChecklistTexts MPiPhoneConnectViaWirelessDirectViewController::texts() const
{
    return { "cNoPrintersFound382", "Image_ConnectWirelessDirect_Blue", "cConnectUsingVQWireless_Message", "cVQWirelessDirectAllowsYou_Message",
        true, "cToConnectFollowThese_Message", "cThzAdadeerIsPluggedInAnd_Message", "cThzAdadeerHasVQWireless_Message",
        "cMyMobileDeviceIsConnected_Message", false, connect_checklists_detail::kWirelessDirectScreenView };
}

MPConnectChecklistTexts MPiPadConnectViaWirelessDirectViewController::texts() const
{
    // Same keys as the phone form, apart from the missing navigation title and the picture.
    return { nullptr, "DirectNetwork", "cConnectUsingVQWireless_Message", "cVQWirelessDirectAllowsYou_Message", true,
        "cToConnectFollowThese_Message", "cThzAdadeerIsPluggedInAnd_Message", "cThzAdadeerHasVQWireless_Message",
        "cMyMobileDeviceIsConnected_Message", false, connect_checklists_detail::kWirelessDirectScreenView };
}

std::shared_ptr<MPBaseHintViewController> MPiPadConnectViaNetworkViewController::makeHintPage(bool secondItem) const
{
    // true asks for the page of the second checklist item, false for that of the third.
    if (secondItem)
        return std::make_shared<MPConnectPrinterToNetworkViewController>();
    return std::make_shared<MPConnectiPadToNetworkViewController>();
}

std::shared_ptr<MPBaseHintViewController> MPiPadConnectViaWirelessDirectViewController::makeHintPage(bool secondItem) const
{
    if (secondItem)
        return std::make_shared<MPEnableWirelessDirectViewController>();
    return std::make_shared<MPConnectToWirelessDirectPrinterViewController>();
}
