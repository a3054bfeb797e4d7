/*
 * Shows one help page in a web view, either by loading its URL or by filling placeholders in the
 * file and loading the resulting text. The URL is stored first and loaded on each appearance,
 * because the web view is dropped whenever the screen disappears. Two flags tell shouldStartLoad()
 * and didFailLoad() whether the page itself is still loading or the user is following a link. A
 * load ends in didFinishLoad() or pageCouldNotBeLoaded(), and both hand back the stored completion
 * once. A link to another help file opens a new instance of this screen, pushed after its first
 * load has ended.
 */
#include "app/help/MPHelpDocumentViewController.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "app/help/MPHelpManager.h"
#include "core/http/NSURL+MPExtension.h"
#include "core/xml/GBXMLEscaping.h"
#include "platform/net/URLError.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "ui/MPBarItemButton.h"
#include "ui/MPNavigationController.h"
#include "ui/MPWebResourcesManager.h"
#include "ui/UIView+MPExtension.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPHelpDocumentViewController);

namespace help_document_detail {

bool isPad()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

// The grey spinner style.
constexpr unsigned kGrayActivityStyle = 2;

std::string htmlEscaped(const std::string& text)
{
    std::string out;
    GBXMLEscaping::appendEscaped(out, text, GBXMLEscaping::Context::Text);
    return out;
}

} // namespace help_document_detail

MPHelpDocumentViewController::~MPHelpDocumentViewController()
{
    // The member is tested directly, since webView() would create a view just to tear it down.
    if (m_webView) {
        m_webView->setDelegate({});
        MPWebResourcesManager::defaultManager()->resetWebResource(m_webView);
    }
}

const std::shared_ptr<platform::WebView>& MPHelpDocumentViewController::webView()
{
    if (!m_webView) {
        m_webView = platform::makeView<platform::WebView>();
        m_webView->setScalesPageToFit(true);
        // The delegate is this object's own shared reference, so the view can be made only once
        // the screen is owned by a shared_ptr.
        m_webView->setDelegate(std::static_pointer_cast<MPHelpDocumentViewController>(selfRef()));
    }
    return m_webView;
}

const std::shared_ptr<MPProgressViewController>& MPHelpDocumentViewController::progressViewController()
{
    if (!m_progress) {
        m_progress = std::make_shared<MPProgressViewController>(help_document_detail::kGrayActivityStyle);
        m_progress->setBackgroundColor(platform::Color::clear());
    }
    return m_progress;
}

void MPHelpDocumentViewController::loadWebViewByURL(const std::optional<platform::URL>& url, Block completion)
{
    // With neither a URL nor a completion there is nothing to do. A missing URL with a completion
    // goes on, shows the failure view and runs the completion.
    if (!url && !completion)
        return;
    m_completion = std::move(completion);
    m_helpSubsectionURL = url;
    // Cleared before loading, so that the delegate methods treat what follows as the page's own
    // load and not as a link.
    m_webViewDidFinishLoad = false;
    loadWebViewWithURL(m_helpSubsectionURL);
}

void MPHelpDocumentViewController::loadWebViewWithURL(const std::optional<platform::URL>& url)
{
    if (m_failureView)
        m_failureView->setHidden(true);
    if (!url) {
        pageCouldNotBeLoaded();
        return;
    }
    // Text comes back only for a URL with query parameters whose file can be read; anything else
    // is loaded as a plain request.
    if (auto html = HTMLStringWithReplacedDynamicKeysFromURL(url)) {
        // Set before the load starts, because shouldStartLoad() consults it to let the page's own
        // HTML through.
        m_webViewHasDynamicContent = true;
        // The page's folder serves as base URL, so that relative links to images and styles still
        // resolve when the HTML is passed as a string.
        auto folder = std::filesystem::path(url->path()).parent_path().string();
        webView()->loadHTMLString(*html, platform::URL::fileURLWithPath(folder, true).absoluteString());
        return;
    }
    webView()->loadRequest(platform::WebRequest(url->absoluteString()));
}

std::optional<std::string> MPHelpDocumentViewController::HTMLStringWithReplacedDynamicKeysFromURL(const std::optional<platform::URL>& url)
{
    if (!url)
        return std::nullopt;
    auto parameters = NSURL_MPExtension::allQueryParameters(*url);
    if (parameters.empty())
        return std::nullopt;
    std::map<std::string, std::string> values;
    for (const auto& pair : parameters)
        if (!pair.empty())
            values[pair[0]] = pair.size() > 1 ? pair[1] : std::string();
    std::ifstream file(url->path(), std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string html((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const auto& [name, value] : values) {
        // The value is text of the page, never markup: a printer may be
        // named "<script>…" or "A & B".
        const std::string marker = "$$" + name + "$$";
        const std::string replacement = help_document_detail::htmlEscaped(value);
        // The search resumes behind the inserted text, so a value that contains its own marker
        // cannot loop for ever. With "Lab" for "$$DeviceName$$", 14 characters become 3 and the
        // search goes on at at + 3.
        for (auto at = html.find(marker); at != std::string::npos; at = html.find(marker, at + replacement.size()))
            html.replace(at, marker.size(), replacement);
    }
    return html;
}

void MPHelpDocumentViewController::presentModallyHelpDocumentWithIdentifier(const std::string& identifier, Block dismissCompletion)
{
    auto navigation = std::make_shared<MPNavigationController>(selfRef());
    navigation->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this)) {
        // A phone, or a device that does not tell its idiom, takes the standard bar.
        if (platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad)
            builder->setupModalNavigationBar(navigation->navigationBar());
        else
            builder->setupNavigationBar(navigation->navigationBar());
    }
    // Stored before the screen is presented, because viewWillAppear() loads whatever URL is set by
    // then.
    if (auto manager = MPHelpManager::defaultHelpManager())
        m_helpSubsectionURL = manager->helpURLForSubsectionIdentifier(identifier);
    auto main = UIViewController_UIAdditions::mainToolbarController();
    // Without a main toolbar controller nothing is presented, and dismissCompletion is dropped
    // without being called.
    if (!main)
        return;
    std::weak_ptr<MPHelpDocumentViewController> weak = std::static_pointer_cast<MPHelpDocumentViewController>(selfRef());
    // The dismiss callback is stored once the presentation reports back. The weak reference keeps
    // the pending callback from holding the screen alive.
    main->showModalController(navigation, true, [weak, dismissCompletion] {
        if (auto self = weak.lock())
            self->m_dismissCompletion = dismissCompletion;
    });
}

void MPHelpDocumentViewController::close()
{
    auto main = UIViewController_UIAdditions::mainToolbarController();
    std::weak_ptr<MPHelpDocumentViewController> weak = std::static_pointer_cast<MPHelpDocumentViewController>(selfRef());
    // Runs after the modal has been hidden: the stack goes back to its first screen and the
    // dismiss callback follows. The callback is copied to a local, so it stays valid even if it
    // replaces the member.
    auto after = [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto* navigation = self->navigationController())
            navigation->popToRootViewController(false);
        if (auto done = self->m_dismissCompletion)
            done();
    };
    // Without a main controller there is nothing to hide, but the same closing steps still run.
    if (main)
        main->hideModalViewControllerAnimated(true, after);
    else
        after();
}

void MPHelpDocumentViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // In a split view the page is not a modal of its own, so it gets no close button.
    if (!m_presentedInSplitView) {
        std::weak_ptr<MPHelpDocumentViewController> weak = std::static_pointer_cast<MPHelpDocumentViewController>(selfRef());
        // The button belongs to this screen's navigation item, so a strong reference in its action
        // would form a cycle.
        auto button = MPBarItemButton::create(1, platform::localized("cClose"), [weak] {
            if (auto self = weak.lock())
                self->close();
        });
        button->setExclusiveTouch(true);
        navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(button));
    }
    navigationItem().setTitle(m_preferredTitle.empty() ? platform::localized("cHelpCenter") : m_preferredTitle);
    view()->setBackgroundColor(platform::Color(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
}

void MPHelpDocumentViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    auto web = webView();
    // The web view is new after each disappearance, and is attached only if it is not yet in this
    // view.
    if (web->superview() != view().get()) {
        web->setTranslatesAutoresizingMaskIntoConstraints(false);
        view()->addSubview(web);
        UIView_MPExtension::fillInSuperview(*web);
    }
    if (auto* navigation = navigationController())
        if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
            builder->setupNavigationBar(navigation->navigationBar());
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    m_webViewDidFinishLoad = false;
    // Progress is shown before loading starts, because a missing URL fails within the call and its
    // dismissal would otherwise come too early.
    progressViewController()->showInView(*view());
    loadWebViewWithURL(m_helpSubsectionURL);
}

void MPHelpDocumentViewController::dropWebView()
{
    if (!m_webView)
        return;
    m_webView->removeFromSuperview();
    // The delegate is detached before the reset, so that nothing the reset sets off reaches this
    // screen.
    m_webView->setDelegate({});
    MPWebResourcesManager::defaultManager()->resetWebResource(m_webView);
    // With the member empty, webView() makes a fresh view for the next appearance.
    m_webView = nullptr;
}

void MPHelpDocumentViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    dropWebView();
}

unsigned MPHelpDocumentViewController::supportedInterfaceOrientations() const
{
    return help_document_detail::isPad() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPHelpDocumentViewController::didFinishLoad(platform::WebView& view)
{
    if (m_progress)
        m_progress->dismiss();
    if (m_failureView)
        m_failureView->setHidden(true);
    // From here on shouldStartLoad() takes requests as followed links, and didFailLoad() no longer
    // replaces the page with the failure view.
    m_webViewDidFinishLoad = true;
    m_webViewHasDynamicContent = false;
    // Turns off the callout that WebKit shows on a long press on a link.
    view.stringByEvaluatingJavaScript("document.body.style.webkitTouchCallout='none'");
    // Taken out of the member first, so the callback runs once and may itself set a new one by
    // starting another load.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion();
}

void MPHelpDocumentViewController::didFailLoad(platform::WebView&, const platform::Error& error)
{
    // A load this screen stopped, or a link followed from a shown page, leaves the page as it is.
    if (m_webViewDidFinishLoad || (error.domain() == platform::kURLErrorDomain && error.code() == platform::kURLErrorCancelled))
        return;
    m_webViewHasDynamicContent = false;
    pageCouldNotBeLoaded();
}

void MPHelpDocumentViewController::pageCouldNotBeLoaded()
{
    // The progress view goes on failure as well, or it would stay above the message.
    if (m_progress)
        m_progress->dismiss();
    auto root = view();
    // Built on the first failure and reused after that; the position is worked out anew below on
    // each call.
    if (!m_failureView) {
        const double width = root->bounds().size.width;
        m_failureView = platform::makeView<platform::View>(platform::Rect { 0, 0, width, 140 });
        m_failureView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleTopMargin
            | platform::AutoresizingFlexibleBottomMargin);
        m_failureLabel = platform::makeView<platform::Label>(platform::Rect { 20, 0, width - 40, 80 });
        m_failureLabel->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
        m_failureLabel->setNumberOfLines(0);
        m_failureLabel->setTextAlignment(platform::TextAlignment::Center);
        m_failureLabel->setText(platform::localized("cConnectionError") + "\n" + platform::localized("cRepead_Message"));
        m_failureView->addSubview(m_failureLabel);
        m_tryAgainButton = platform::Button::withType(platform::ButtonType::System);
        m_tryAgainButton->setTitle(platform::localized("cTryAgain"), platform::ControlStateNormal);
        // Centred by halving the spare width: with 320 this is (320 - 160) / 2 = 80. The button
        // ends at 90 + 44 = 134, within the view's height of 140.
        m_tryAgainButton->setFrame({ (width - 160) / 2, 90, 160, 44 });
        m_tryAgainButton->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin);
        std::weak_ptr<MPHelpDocumentViewController> weak = std::static_pointer_cast<MPHelpDocumentViewController>(selfRef());
        // The button is owned by this screen, so its action holds the screen weakly. A retry loads
        // the stored URL again, and loadWebViewWithURL() hides the message.
        m_tryAgainButton->addAction([weak](platform::Control&) {
            auto self = weak.lock();
            if (!self)
                return;
            self->progressViewController()->showInView(*self->view());
            self->loadWebViewWithURL(self->m_helpSubsectionURL);
        },
            platform::ControlEventTouchUpInside, "tryAgain:");
        m_failureView->addSubview(m_tryAgainButton);
    }
    const auto bounds = root->bounds();
    // Centred for the current bounds: a height of 640 gives (640 - 140) / 2 = 250. Rounding keeps
    // the text off fractional positions.
    m_failureView->setFrame({ 0, std::round((bounds.size.height - 140) / 2), bounds.size.width, 140 });
    root->addSubview(m_failureView); // above the web view
    m_failureView->setHidden(false);
    // The completion runs on failure too, so a caller waiting for the load to end is not left
    // hanging; it is not told which way it ended.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion();
}

bool MPHelpDocumentViewController::shouldStartLoad(platform::WebView&, const platform::WebRequest& request, platform::WebViewNavigationType)
{
    // The page's own URL is let through at any time, which also covers reloading it.
    if (m_helpSubsectionURL && request.url.ends_with(m_helpSubsectionURL->absoluteString()))
        return true;
    if (m_helpSubsectionURL && m_webViewHasDynamicContent)
        return true; // the page's own HTML, loaded with its folder as base
    // While the page is still loading, other requests are refused; they cannot be the user's
    // choice of a link on a finished page.
    if (!m_webViewDidFinishLoad)
        return false;
    auto url = platform::URL::parse(request.url);
    if (!url)
        return false;
    // A link to a file opens in a new screen and other schemes go to the system. Both return
    // false, so this web view keeps its page.
    if (url->scheme() == "file") {
        openHelpFile(*url);
        return false;
    }
    platform::Application::sharedApplication()->openURL(url->absoluteString());
    return false;
}

void MPHelpDocumentViewController::openHelpFile(const platform::URL& url)
{
    auto manager = MPHelpManager::defaultHelpManager();
    // Only files of the help bundle are help: a link out of it opens nothing.
    if (!manager || !manager->isFileURLInsideBundle(url))
        return;
    auto next = std::make_shared<MPHelpDocumentViewController>();
    // These settings come before the first call to view(), because viewDidLoad() reads the title
    // and the split view flag when it sets up the bar.
    next->setPresentedInSplitView(m_presentedInSplitView);
    next->setPreferredTitle(m_preferredTitle);
    next->setDismissCompletion(m_dismissCompletion);
    auto subsection = manager->subsectionForHelpURL(url);
    // A file that belongs to a catalogued page is opened by the URL the manager gives for that
    // page, any other by the link itself.
    auto pageURL = subsection ? manager->helpURLForSubsection(subsection) : std::optional<platform::URL>(url);
    // In a split view the title follows the page, or stays as it is here if the page has no name;
    // otherwise the inherited title is kept.
    if (m_presentedInSplitView)
        next->setPreferredTitle(subsection && subsection->name() ? platform::localized(*subsection->name())
                                                                 : navigationItem().title());
    next->view()->setFrame(view()->frame());
    // This screen keeps the next one until its page has loaded.
    m_pendingScreen = next;
    std::weak_ptr<MPHelpDocumentViewController> weak = std::static_pointer_cast<MPHelpDocumentViewController>(selfRef());
    std::weak_ptr<MPHelpDocumentViewController> weakNext = next;
    // The next screen stores this completion itself, so a strong reference to it here would form a
    // cycle. If either screen is gone by then, nothing is pushed.
    next->loadWebViewByURL(pageURL, [weak, weakNext] {
        auto self = weak.lock();
        auto loaded = weakNext.lock();
        if (!self || !loaded)
            return;
        // Cleared only if it still names this screen, since a later link may have put another one
        // there. The local reference keeps the screen alive until it is pushed.
        if (self->m_pendingScreen == loaded)
            self->m_pendingScreen = nullptr;
        if (self->navigationController())
            self->navigationController()->pushViewController(loaded, true);
    });
}
