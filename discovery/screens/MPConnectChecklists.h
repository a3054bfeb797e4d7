/*
 * Splits each screen over three levels: a common base that shows the texts, a phone or tablet
 * class that decides how a hint appears, and a concrete class that supplies the texts and the hint
 * pages. A tap on a link enters through one of the two showHintFor functions, which pass the page
 * or popover slot of that item to the shared presenting function. Hint objects are created at the
 * first tap, so their slots can be null at other times.
 */
#pragma once
// The four connect checklist screens: through a Wi-Fi network and directly
// through the printer's wireless direct network, each in a phone form (a
// hint opens as a modal page in a navigation controller) and a tablet form
// (a hint opens as a popover beside the tapped link). The try-again button
// asks the delegate to search again. Lives on the main thread.

#include <memory>

#include "discovery/screens/MPConnectHintPages.h"
#include "discovery/screens/MPConnectViewController.h"
#include "ui/MPHintController.h"

// What one checklist shows; the forms differ only in these.
struct MPConnectChecklistTexts {
    const char* navigationTitle; // null: not set
    // An image name given to Image::named(), not a string key.
    const char* picture;
    // This and the other text fields hold keys that are looked up when the view loads, not text to
    // show as it is.
    const char* title;
    const char* info;
    // True sends info through localizedWithModel() in place of localized(); item3HasModel does the
    // same for item3.
    bool infoHasModel;
    const char* checklistMessage;
    const char* item1;
    const char* item2;
    const char* item3;
    bool item3HasModel;
    // A tracking path, passed to saveView() unchanged and never localized.
    const char* screenView;
};

// Abstract base for both forms. It relies on the labels and the image view of
// MPConnectViewController being there when viewDidLoad() has run.
class MPConnectChecklistViewController : public MPConnectViewController {
    PLATFORM_CLASS(MPConnectChecklistViewController, MPConnectViewController)
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void onTryAgainButton() override;
    // Called more than once per screen, so it should be cheap and give the same answer each time.
    // The record holds bare pointers: string literals are fine, but a pointer into a temporary
    // string would dangle.
    [[nodiscard]] virtual MPConnectChecklistTexts texts() const = 0;
};

// Phone forms: hint pages made on first use and kept; one modal hint at a time.
class MPiPhoneConnectChecklistViewController : public MPConnectChecklistViewController, public MPBaseHintViewControllerDelegate {
    PLATFORM_CLASS(MPiPhoneConnectChecklistViewController, MPConnectChecklistViewController)
public:
    void viewDidLayoutSubviews() override;
    // The rectangle is ignored, because a modal page needs no anchor.
    void showHintForSecondCheckItemFromRect(const platform::Rect&) override { showHint(secondItemHint()); }
    void showHintForThirdCheckItemFromRect(const platform::Rect&) override { showHint(thirdItemHint()); }
    void hintViewControllerWantsToDismiss(MPBaseHintViewController& controller) override;
    // Not const, since the concrete classes create the page in their slot on the first call.
    [[nodiscard]] virtual std::shared_ptr<MPBaseHintViewController> secondItemHint() = 0;
    [[nodiscard]] virtual std::shared_ptr<MPBaseHintViewController> thirdItemHint() = 0;

protected:
    void showHint(const std::shared_ptr<MPBaseHintViewController>& page);
    // Page must derive from MPBaseHintViewController and be default constructible. The slot is a
    // reference to a member of the concrete class, so the page made here survives the call.
    template <class Page>
    std::shared_ptr<MPBaseHintViewController> hintPage(std::shared_ptr<MPBaseHintViewController>& slot)
    {
        if (!slot) {
            slot = std::make_shared<Page>();
            // shared_from_this() needs a shared_ptr that already owns the screen, so this must not
            // be reached from a constructor. The delegate interface is a second base class, hence
            // the dynamic cast.
            slot->setDelegate(std::dynamic_pointer_cast<MPBaseHintViewControllerDelegate>(shared_from_this()));
        }
        return slot;
    }
};

class MPiPhoneConnectViaNetworkViewController : public MPiPhoneConnectChecklistViewController {
    PLATFORM_CLASS(MPiPhoneConnectViaNetworkViewController, MPiPhoneConnectChecklistViewController)
public:
    MPConnectChecklistTexts texts() const override;
    std::shared_ptr<MPBaseHintViewController> secondItemHint() override { return howToConnectController(); }
    std::shared_ptr<MPBaseHintViewController> thirdItemHint() override { return howToConnectToTheSameNetworkController(); }
    std::shared_ptr<MPBaseHintViewController> howToConnectController() { return hintPage<MPConnectPrinterToNetworkViewController>(m_howToConnect); }
    std::shared_ptr<MPBaseHintViewController> howToConnectToTheSameNetworkController()
    {
        // The same page class that the tablet form returns from makeHintPage(false).
        return hintPage<MPConnectiPadToNetworkViewController>(m_howToConnectToTheSameNetwork);
    }

private:
    // Null until hintPage() fills them, then kept for the life of the screen.
    std::shared_ptr<MPBaseHintViewController> m_howToConnect, m_howToConnectToTheSameNetwork;
};

class MPiPhoneConnectViaWirelessDirectViewController : public MPiPhoneConnectChecklistViewController {
    PLATFORM_CLASS(MPiPhoneConnectViaWirelessDirectViewController, MPiPhoneConnectChecklistViewController)
public:
    MPConnectChecklistTexts texts() const override;
    std::shared_ptr<MPBaseHintViewController> secondItemHint() override { return howToDoWirelessDirectController(); }
    std::shared_ptr<MPBaseHintViewController> thirdItemHint() override { return howToConnectDeviceViaWirelessDirectController(); }
    std::shared_ptr<MPBaseHintViewController> howToDoWirelessDirectController()
    {
        return hintPage<MPEnableWirelessDirectViewController>(m_howToDoWirelessDirect);
    }
    std::shared_ptr<MPBaseHintViewController> howToConnectDeviceViaWirelessDirectController()
    {
        return hintPage<MPConnectToWirelessDirectPrinterViewController>(m_howToConnectDevice);
    }

private:
    std::shared_ptr<MPBaseHintViewController> m_howToDoWirelessDirect, m_howToConnectDevice;
};

// Tablet forms: popovers made on first use and dropped when the screen disappears.
class MPiPadConnectChecklistViewController : public MPConnectChecklistViewController {
    PLATFORM_CLASS(MPiPadConnectChecklistViewController, MPConnectChecklistViewController)
public:
    void viewDidDisappear(bool animated) override;
    // The popover to open comes first and the one to close second; the flag must agree with the
    // first, or the popover would be built around the wrong page.
    void showHintForSecondCheckItemFromRect(const platform::Rect& rect) override { showPopover(m_secondPopover, m_thirdPopover, true, rect); }
    void showHintForThirdCheckItemFromRect(const platform::Rect& rect) override { showPopover(m_thirdPopover, m_secondPopover, false, rect); }
    // Returns a new page at each call and stores nothing; showPopover() calls it only while the
    // popover of that item is null.
    [[nodiscard]] virtual std::shared_ptr<MPBaseHintViewController> makeHintPage(bool secondItem) const = 0;
    // Null before the first tap on the link and again after the screen has disappeared. The
    // reference follows the member, so copy the pointer to hold on to a popover.
    const std::shared_ptr<MPHintController>& secondItemPopover() const { return m_secondPopover; }
    const std::shared_ptr<MPHintController>& thirdItemPopover() const { return m_thirdPopover; }

private:
    // own is filled in when empty, whereas other is only dismissed and may be null.
    void showPopover(std::shared_ptr<MPHintController>& own, const std::shared_ptr<MPHintController>& other, bool secondItem,
        const platform::Rect& rect);
    std::shared_ptr<MPHintController> m_secondPopover, m_thirdPopover;
};

class MPiPadConnectViaNetworkViewController : public MPiPadConnectChecklistViewController {
    PLATFORM_CLASS(MPiPadConnectViaNetworkViewController, MPiPadConnectChecklistViewController)
public:
    MPConnectChecklistTexts texts() const override;
    std::shared_ptr<MPBaseHintViewController> makeHintPage(bool secondItem) const override;
    const std::shared_ptr<MPHintController>& howToConnectPopover() const { return secondItemPopover(); }
    const std::shared_ptr<MPHintController>& howToConnectToTheSameNetworkPopover() const { return thirdItemPopover(); }
};

class MPiPadConnectViaWirelessDirectViewController : public MPiPadConnectChecklistViewController {
    PLATFORM_CLASS(MPiPadConnectViaWirelessDirectViewController, MPiPadConnectChecklistViewController)
public:
    MPConnectChecklistTexts texts() const override;
    std::shared_ptr<MPBaseHintViewController> makeHintPage(bool secondItem) const override;
    const std::shared_ptr<MPHintController>& howToDoWirelessDirectPopover() const { return secondItemPopover(); }
    const std::shared_ptr<MPHintController>& howToConnectDeviceViaWirelessDirectPopover() const { return thirdItemPopover(); }
};
