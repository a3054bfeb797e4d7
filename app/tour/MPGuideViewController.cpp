/*
 * Runs the tour: a pager of pages read from a property list, with an action button and a demo link
 * below it that follow the current page. Scrolling sets the current page record, which then
 * supplies both titles, the tracked screen name and the workflow to activate. The demo link
 * records which page asked, then waits through manager and device callbacks until a virtual device
 * with the needed interface is ready. The page list is loaded once and afterwards only gains or
 * loses one optional page. Instances must come from create(), which sets the manager and list name
 * before building the pager.
 */
#include "app/tour/MPGuideViewController.h"

#include <algorithm>
#include <cmath>

#include "app/analytics/MPGANEnvironment.h"
#include "app/tour/MPGuideWorkflowController.h"
#include "core/values/NSString+MPDrawingExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"
#include "supplies/MPWebServiceUtility.h"
#include "ui/MPNavigationController.h"
#include "ui/UIColor+KELColors.h"
#include "ui/UIViewController+UIAdditions.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPGuideViewController);

namespace guide_view_detail {

// These three heights are taken off the view's height to size a page, and the first two also place
// the controls, so a change here moves both.
constexpr double kActionButtonHeight = 44;
constexpr double kLinkHeight = 37;
constexpr double kPageControlStrip = 40;

std::vector<std::shared_ptr<MPGuideContentInfo>> loadList(const std::string& resourceName)
{
    std::vector<std::shared_ptr<MPGuideContentInfo>> list;
    const std::string path = Bundle::mainBundle()->pathForResource(resourceName, "plist");
    // A missing resource, an unreadable file or a top level that is not an array gives an empty
    // tour, which the rest of the class accepts.
    if (path.empty())
        return list;
    auto records = PropertyList::readFile(path);
    if (!records || !records->isArray())
        return list;
    // Building an entry also builds its page controller, so the whole tour is created here at
    // once.
    for (const Value& record : *records->asArray())
        list.push_back(MPGuideContentInfo::createWithDictionary(record));
    return list;
}

} // namespace guide_view_detail

std::string MPGuideViewController::contentInfosResourceName(bool tablet, Size screenBounds)
{
    if (tablet)
        return "GuideContentInfos-iPad";
    // Only an exact 320 by 480 screen takes the short list; other non-tablet sizes, such as 375 by
    // 667, take the last one.
    if (screenBounds.width == 320 && screenBounds.height == 480)
        return "GuideContentInfos-iPhone4";
    return "GuideContentInfos-iPhone5";
}

std::string MPGuideViewController::contentInfosResourceName()
{
    return contentInfosResourceName(isPadIdiom(), Screen::main().bounds().size);
}

const std::vector<std::string>& MPGuideViewController::GANScreenNames()
{
    static const std::vector<std::string> names { "/tour/print", "/tour/capture", "/tour/scan", "/tour/apps",
        "/tour/tindle" };
    return names;
}

std::shared_ptr<MPGuideViewController> MPGuideViewController::create(std::shared_ptr<MPDevicesManager> devicesManager,
    std::optional<std::string> resourceName)
{
    auto tour = std::make_shared<MPGuideViewController>();
    // Both fields must be set before construct(), which reads the list through m_resourceName to
    // count the pages.
    tour->m_devicesManager = devicesManager ? std::move(devicesManager) : MPDevicesManager::defaultManager();
    tour->m_resourceName = resourceName ? std::move(*resourceName) : contentInfosResourceName();
    tour->construct();
    return tour;
}

void MPGuideViewController::construct()
{
    // This runs outside the constructor because selfRef() needs an object already owned by a
    // shared pointer.
    m_scrollViewController = std::make_shared<MPScrollViewController>(guideContentInfos().size());
    const auto self = std::static_pointer_cast<MPGuideViewController>(selfRef());
    m_scrollViewController->setScrollDataSource(self);
    m_scrollViewController->setScrollViewControllerDelegate(self);
    // The pager is wrapped in a navigation controller of its own, which becomes this controller's
    // content.
    initWithContentNavigation(std::make_shared<MPNavigationController>(m_scrollViewController));
    setTitle(localized("cTour"));
    navigationItem().setHidesBackButton(true);
}

MPGuideViewController::~MPGuideViewController()
{
    if (m_devicesManager)
        m_devicesManager->removeDelegate(this);
    // The device is held weakly, so it may be gone already; only a living one needs the tour taken
    // off its delegates.
    if (auto device = m_watchedDevice.lock())
        device->removeDelegate(this);
    if (m_linkButton)
        m_linkButton->setDelegate({});
}

const std::vector<std::shared_ptr<MPGuideContentInfo>>& MPGuideViewController::guideContentInfos()
{
    if (!m_guideContentInfos) {
        m_guideContentInfos = guide_view_detail::loadList(m_resourceName);
        // The fourth record is kept apart from the list, so that updateGuideContentInfos() can put
        // it back after removing it. A shorter list has no such page.
        if (m_guideContentInfos->size() > 3)
            m_tindleInfo = (*m_guideContentInfos)[3];
    }
    return *m_guideContentInfos;
}

Button& MPGuideViewController::actionButton()
{
    if (!m_actionButton) {
        m_actionButton = Button::withType(ButtonType::Custom);
        m_actionButton->setTitleColor(Color::whiteColor(), ControlStateNormal);
        m_actionButton->titleLabel().setFont(MPGuideRegularFont(19));
        m_actionButton->setBackgroundColor(Color::clear());
        m_actionButton->setBackgroundImage(Image::named("button-blue-normal"), ControlStateNormal);
        m_actionButton->setBackgroundImage(Image::named("button-blue-pressed"), ControlStateHighlighted);
        if (const auto builder = UIViewController_UIAdditions::UIBuilder(*this))
            builder->setupButton(*m_actionButton);
        // The button belongs to the tour and keeps this action, so a strong reference would form a
        // cycle and the tour would never be destroyed.
        std::weak_ptr<MPGuideViewController> weak = std::static_pointer_cast<MPGuideViewController>(selfRef());
        m_actionButton->addAction([weak](Control&) {
            if (auto self = weak.lock())
                self->actionButtonPressed();
        }, ControlEventTouchUpInside);
        m_actionButton->setExclusiveTouch(true);
    }
    return *m_actionButton;
}

MPLinkLabel& MPGuideViewController::linkButton()
{
    if (!m_linkButton) {
        // The title is read only when the link is first made; updateControls() brings it up to
        // date after a page change.
        const std::string title = m_currentContentInfo ? m_currentContentInfo->linkButtonTitle : std::string();
        // The placeholder address makes the whole text one link.
        m_linkButton = MPLinkLabel::linkWithText(title, *URL::parse("EmptyStringForLink"));
        m_linkButton->setLineBreakMode(LineBreakMode::WordWrap);
        m_linkButton->setDelegate(std::static_pointer_cast<MPGuideViewController>(selfRef()));
        m_linkButton->setTextAlignment(TextAlignment::Center);
        m_linkButton->setFont(MPGuideRegularFont(isPadIdiom() ? 14 : 12));
        m_linkButton->setTextColor(UIColor_KELColors::controlBlueColorForState(ControlStateNormal));
    }
    return *m_linkButton;
}

void MPGuideViewController::setCurrentContentInfo(const std::shared_ptr<MPGuideContentInfo>& info)
{
    // A repeated call for the same page, as when scrolling settles where it began, does not track
    // the screen again.
    if (info == m_currentContentInfo)
        return;
    m_currentContentInfo = info;
    if (!info)
        return;
    const auto& list = guideContentInfos();
    const auto at = std::find(list.begin(), list.end(), info);
    const auto position = static_cast<std::size_t>(at - list.begin());
    // The name is chosen by the page's place in the list: index 2 gives "/tour/scan". A page
    // beyond the last name is shown but not tracked.
    if (at != list.end() && position < GANScreenNames().size())
        MPGANEnvironment::environment().trackScreenView(GANScreenNames()[position]);
}

void MPGuideViewController::viewDidLoad()
{
    MPContentNavigationViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    const auto& list = guideContentInfos();
    // The current page is set before linkButton() is first called below, so the link starts with
    // the first page's title.
    setCurrentContentInfo(list.empty() ? nullptr : list.front());
    view()->addSubview(actionButton().self());
    linkButton().setBackgroundColor(Color::whiteColor());
    view()->addSubview(linkButton().self());
    UIViewController_UIAdditions::setupCloseButtonItem(*this);
    m_devicesManager->addDelegate(std::static_pointer_cast<MPGuideViewController>(selfRef()));
}

void MPGuideViewController::viewWillAppear(bool animated)
{
    MPContentNavigationViewController::viewWillAppear(animated);
    // The optional page is settled before the pager is told the count, and the controls are laid
    // out last.
    updateGuideContentInfos();
    m_scrollViewController->setNumberOfPages(guideContentInfos().size());
    updateControls();
}

void MPGuideViewController::updateGuideContentInfos()
{
    // This call makes sure the list is loaded, since m_guideContentInfos is dereferenced next.
    static_cast<void>(guideContentInfos());
    auto& list = *m_guideContentInfos;
    if (!m_tindleInfo)
        return;
    const auto contains = [&] { return std::find(list.begin(), list.end(), m_tindleInfo) != list.end(); };
    // The optional page stays only if both the locale and the devices manager allow it. When the
    // locale allows it and the manager does not, it may be added and then erased at once, with the
    // same end result. The contains check keeps it from being listed twice.
    if (MPWebServiceUtility::isTindleAvailableForCurrentLocale()) {
        if (!contains())
            list.push_back(m_tindleInfo);
        if (!m_devicesManager->isTindleSupportAvailable())
            std::erase(list, m_tindleInfo);
    } else {
        std::erase(list, m_tindleInfo);
    }
}

double MPGuideViewController::pageHeight() const
{
    const ViewRef loaded = viewIfLoaded();
    const double height = loaded ? loaded->bounds().height() : 0;
    // A view 568 high leaves 568 - 44 - 37 - 40 = 447 for the page; the last strip is the page
    // control's share of the pager.
    return height - guide_view_detail::kActionButtonHeight - guide_view_detail::kLinkHeight
        - guide_view_detail::kPageControlStrip;
}

void MPGuideViewController::updateControls()
{
    // The pager, action button and link are stacked without gaps. In a view 568 high the pager
    // takes 0 to 487, the button 487 to 531 and the link 531 to 568.
    const Rect bounds = view()->bounds();
    const double width = bounds.width();
    const double height = bounds.height();
    // The pager sits in the content navigation, whose view carries it.
    const Rect pagerFrame { 0, 0, width, height - guide_view_detail::kActionButtonHeight - guide_view_detail::kLinkHeight };
    if (const auto& navigation = contentNavigation())
        navigation->view()->setFrame(pagerFrame);
    m_scrollViewController->view()->setFrame({ 0, 0, pagerFrame.width(), pagerFrame.height() });
    const std::string linkTitle = m_currentContentInfo ? m_currentContentInfo->linkButtonTitle : std::string();
    // The link shows the current page's title, which its frame is measured
    // for: the first page's text in another page's frame would sit off
    // centre or be cut.
    if (linkButton().text() != linkTitle) {
        linkButton().setText(linkTitle);
        // The link range covers the old text, so it is set again for the new length.
        linkButton().addLinkForRange(0, linkTitle.size(), *URL::parse("EmptyStringForLink"));
    }
    const double linkWidth = linkSizeWithTitle(linkTitle).width;
    // The link is centred on a whole point: 101 wide in a view 320 wide gives 109.5, rounded to
    // 110.
    linkButton().setFrame({ std::round((width - linkWidth) / 2), height - guide_view_detail::kLinkHeight, linkWidth,
        guide_view_detail::kLinkHeight });
    const double margin = isPadIdiom() ? 100 : 20;
    actionButton().setFrame({ margin, pagerFrame.height(), width - 2 * margin, guide_view_detail::kActionButtonHeight });
    actionButton().setTitle(m_currentContentInfo ? m_currentContentInfo->actionButtonTitle : std::string(),
        ControlStateNormal);
}

Size MPGuideViewController::linkSizeWithTitle(const std::string& title)
{
    if (title.empty())
        return {};
    // Leaves 20 points on each side, so a view 320 wide allows 280; the lower bound of zero covers
    // a view not yet sized.
    const double maximalWidth = std::max(0.0, view()->bounds().width() - 40);
    Size size = NSString_MPDrawingExtension::crossSystemSizeWithFont(title, linkButton().font(), maximalWidth,
        LineBreakMode::TruncateTail);
    // A measured text is at least 15 high, while an empty measurement stays empty.
    if (size != Size {})
        size.height = std::max(size.height, 15.0);
    return size;
}

std::shared_ptr<ViewController> MPGuideViewController::viewControllerAtIndex(unsigned long index)
{
    const auto& list = guideContentInfos();
    // The pager gets null for an index past the end and for an entry without a controller, so
    // neither is dereferenced.
    if (index >= list.size())
        return nullptr;
    const auto& page = list[index]->contentController;
    if (!page)
        return nullptr;
    const Rect frame = page->view()->frame();
    // Only the height is fitted, to clear the controls below; the page keeps its place and width.
    page->view()->setFrame({ frame.x(), frame.y(), frame.width(), pageHeight() });
    return page;
}

void MPGuideViewController::scrollViewControllerDidScrollToPageAtIndex(long page)
{
    const auto& list = guideContentInfos();
    // An index outside the list leaves the current page and its controls unchanged.
    if (page < 0 || static_cast<std::size_t>(page) >= list.size())
        return;
    // The record must change first, because updateControls() reads both titles from it.
    setCurrentContentInfo(list[static_cast<std::size_t>(page)]);
    actionButton().setTitle(m_currentContentInfo->actionButtonTitle, ControlStateNormal);
    updateControls();
    m_scrollViewController->updateControlFrames();
}

void MPGuideViewController::actionButtonPressed()
{
    if (m_currentContentInfo)
        MPGuideWorkflowController::sharedController()->activateWorkflowForGuideContentInfo(*m_currentContentInfo);
}

void MPGuideViewController::linkLabel(MPLinkLabel&, const URL&)
{
    MPGANEnvironment::environment().trackEvent(std::string("Try Simulator used"), std::nullopt, std::nullopt, 0);
    // The asking page and its needed interface are stored before a virtual device is started,
    // because the manager's callback goes on with the demo only while a page is stored. They also
    // keep the request tied to this page if the user scrolls on meanwhile.
    m_demoAskingContentInfo = m_currentContentInfo;
    m_demoRequiredInterfaceID = m_currentContentInfo && m_currentContentInfo->contentController
        ? m_currentContentInfo->contentController->demoRequiredDeviceInterfaceID()
        : std::nullopt;
    // A virtual device already in use needs no start, so the demo is tried at once.
    const auto device = m_devicesManager->currentDevice();
    if (device && device->isVirtual())
        startDemo();
    else
        m_devicesManager->startVirtualDevice();
}

void MPGuideViewController::startDemo()
{
    const auto device = m_devicesManager->currentDevice();
    // Without a current device the request stays stored, and a later device change tries again.
    if (!device)
        return;
    // A page that names no interface is ready at once; otherwise the device must have that
    // interface and report it available.
    bool ready = !m_demoRequiredInterfaceID;
    if (!ready) {
        const auto required = device->interfaceForIdentifier(*m_demoRequiredInterfaceID);
        ready = required && required->isAvailable();
    }
    if (ready) {
        // The request is taken out and cleared before the workflow starts, so a callback arriving
        // during activation finds nothing pending and cannot start the demo twice.
        const auto page = std::move(m_demoAskingContentInfo);
        m_demoAskingContentInfo = nullptr;
        m_demoRequiredInterfaceID.reset();
        device->removeDelegate(this);
        m_watchedDevice.reset();
        if (page)
            MPGuideWorkflowController::sharedController()->activateWorkflowForGuideContentInfo(*page);
        return;
    }
    // Not ready yet: the tour stops listening to an earlier device, if another one has replaced
    // it, and waits for state changes of the current one.
    if (auto previous = m_watchedDevice.lock(); previous && previous != device)
        previous->removeDelegate(this);
    device->addDelegate(std::static_pointer_cast<MPGuideViewController>(selfRef()));
    m_watchedDevice = device;
}

void MPGuideViewController::devicesManagerDidChangeCurrentDevice(MPDevicesManager&)
{
    // While a demo is pending, the change is used only to go on with it; the page list is checked
    // again when the tour next appears.
    if (m_demoAskingContentInfo) {
        startDemo();
        return;
    }
    updateGuideContentInfos();
    // The pager is reset only when the number of pages really changed, so an unrelated device
    // change does not disturb it.
    if (m_scrollViewController->numberOfPages() != guideContentInfos().size()) {
        m_scrollViewController->setNumberOfPages(guideContentInfos().size());
        m_scrollViewController->updateControlFrames();
        updateControls();
    }
}

void MPGuideViewController::deviceStateDidChange(MPDevice&)
{
    // State changes matter only to a pending demo; each one tests readiness again through
    // startDemo().
    if (m_demoAskingContentInfo)
        startDemo();
}
