/*
 * Runs the form on which a WebDAV account is entered or shown, checks what was typed and leaves
 * the log-in itself to its delegate. Field values are read through one lookup that puts typed text
 * before the initial details, and a single validity test on them gates both the Done button and
 * the values handed out. A log-in first passes the duplicate check, then locks the form and gives
 * the delegate a callback. That callback unlocks the form and sends a failure back to the delegate
 * with a readable message. Closing is also only reported to the delegate.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVStorageConfigurationController.h"

#include <algorithm>
#include <cmath>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "core/http/NSURL+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPBarItemButton.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPWebDAVStorageConfigurationController);

namespace webdav_configuration_detail {

constexpr double kFooterHeight = 44;
constexpr double kSpinnerLabelGap = 6;
constexpr double kFadeDuration = 0.2;
// The platform's label font size.
constexpr double kLabelFontSize = 17;
// The user cancelled an authentication request.
constexpr std::int64_t kCancelledAuthenticationCode = -1012;
// Compared with the error's code alone; the domain is not looked at.
constexpr std::int64_t kUnauthorizedCode = 401;

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for the
// negative values a plain char can hold.
std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isPhone()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() != platform::UserInterfaceIdiom::Pad;
}

} // namespace webdav_configuration_detail

// The base class wants the initial attributes at construction, so a lambda called on the spot
// builds them. Each key is filled, with empty text for a missing value, and user name and password
// sit one level down under the credentials key.
MPWebDAVStorageConfigurationController::MPWebDAVStorageConfigurationController(const Storage& storage)
    : MPProviderDetailsController([&storage] {
        using platform::Value;
        // A credential that comes with an unconfigured storage is ignored, so a new account starts
        // with both login fields empty.
        const bool withCredential = storage.configured && storage.credential;
        const std::string username = withCredential ? storage.credential->username().value_or(std::string()) : std::string();
        const std::string password = withCredential ? storage.credential->password().value_or(std::string()) : std::string();
        return Value::dictionary({
            { kMPProviderAttributeName, Value(storage.name.value_or(std::string())) },
            { kMPProviderAttributeCredentials,
                Value::dictionary({ { kMPProviderAttributeUsername, Value(username) }, { kMPProviderAttributePassword, Value(password) } }) },
            { kMPProviderAttributeServerURL, Value(storage.URL ? storage.URL->absoluteString() : std::string()) },
        });
    }())
{
    setTitle(platform::localized(storage.configured ? "cAccountInformation" : "cNewAccount"));
}

// Null when there is no delegate or when it does not implement the WebDAV interface, so callers
// test the result before use.
std::shared_ptr<MPWebDAVStorageConfigurationControllerDelegate> MPWebDAVStorageConfigurationController::webDAVDelegate() const
{
    return std::dynamic_pointer_cast<MPWebDAVStorageConfigurationControllerDelegate>(delegate());
}

// Looks in three places and takes the first value that is not null: the typed attributes, the
// initial ones, then the initial credentials. With none of them the answer is empty text, which
// callers cannot tell from an empty field.
std::string MPWebDAVStorageConfigurationController::attributeText(const std::string& key) const
{
    const platform::Value& typed = attributes()[key];
    if (!typed.isNull())
        return typed.stringValue();
    const platform::Value& initial = initialAttributes()[key];
    if (!initial.isNull())
        return initial.stringValue();
    // The initial user name and password are found only here, since the constructor nests them in
    // the credentials dictionary.
    const platform::Value& inner = initialAttributes()[kMPProviderAttributeCredentials][key];
    return inner.isNull() ? std::string() : inner.stringValue();
}

// Brings a typed address to one form, or gives none when it is unusable. Scheme https with port
// 443 and path //dav ends up without a port and with the path /dav/. Only scheme, host, port and
// path are carried over, so a query or a user name inside the address is lost.
std::optional<platform::URL> MPWebDAVStorageConfigurationController::storageURLFromServerURLString(const std::string& text)
{
    std::string address = text;
    // Empty text turns into a lone slash, which has no accepted scheme and is therefore refused
    // below.
    if (address.empty() || address.back() != '/')
        address += '/';
    const auto parsed = platform::URL::parse(address);
    if (!parsed)
        return std::nullopt;
    // The scheme as typed: the parser lower-cases it.
    const std::string scheme = address.substr(0, address.find(':'));
    // The comparison is case-sensitive, so a scheme typed in capitals is refused.
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    const std::string host = parsed->host().value_or(std::string());
    if (host.empty())
        return std::nullopt;
    std::optional<int> port = parsed->port();
    // A default port goes only with its own scheme: 80 is dropped for http but kept for https.
    if (port && ((scheme == "http" && *port == 80) || (scheme == "https" && *port == 443)))
        port.reset();
    std::string path = parsed->path();
    // Each pass searches from the start again, so longer runs collapse too: three slashes become
    // two, then one. The path gets shorter every time, which ends the loop.
    for (std::size_t at = path.find("//"); at != std::string::npos; at = path.find("//"))
        path.replace(at, 2, "/");
    return NSURL_MPExtension::URLWithScheme(scheme, host, port, path, true);
}

bool MPWebDAVStorageConfigurationController::validateAttributes() const
{
    // Name not empty; user name and password always pass; a usable address.
    return !attributeText(kMPProviderAttributeName).empty()
        && storageURLFromServerURLString(attributeText(kMPProviderAttributeServerURL)).has_value();
}

// Given only while the whole form is valid, the name and address included. Blank login fields
// still give a credential, holding empty strings, so an empty result means an invalid form and not
// a server without a login.
std::optional<MPCloudStorageCredential> MPWebDAVStorageConfigurationController::credential() const
{
    if (!validateAttributes())
        return std::nullopt;
    return MPCloudStorageCredential(attributeText(kMPProviderAttributeUsername), attributeText(kMPProviderAttributePassword));
}

// Hands out the normalised address, with its trailing slash, rather than the text as typed.
std::optional<platform::URL> MPWebDAVStorageConfigurationController::storageURL() const
{
    if (!validateAttributes())
        return std::nullopt;
    return storageURLFromServerURLString(attributeText(kMPProviderAttributeServerURL));
}

std::optional<std::string> MPWebDAVStorageConfigurationController::storageName() const
{
    if (!validateAttributes())
        return std::nullopt;
    return attributeText(kMPProviderAttributeName);
}

// Runs the host check, then the name check, which overwrites the first message when both find a
// clash. A clash is reported through the delegate. The form needs no unlocking afterwards, because
// logIn calls this before it disables anything.
bool MPWebDAVStorageConfigurationController::validateAttributesBeforeLogin()
{
    using namespace webdav_configuration_detail;
    auto listener = webDAVDelegate();
    const auto url = storageURL();
    const auto account = credential();
    const auto name = storageName();
    std::optional<std::string> message;
    // Saved servers on the same host.
    if (listener && url) {
        // Only hosts are compared, ignoring case. Two folders on one server count as the same
        // server even when their ports or paths differ.
        const std::string host = lowercased(url->host().value_or(std::string()));
        for (const auto& saved : listener->webDAVStorageConfigurationControllerSavedServers(*this)) {
            if (lowercased(saved.URL.host().value_or(std::string())) != host)
                continue;
            // A saved server without a user name blocks its host for whatever login was typed; one
            // with a user name blocks only that same name.
            if (!saved.username) {
                message = "cAnAccountWithThisServer_Message";
                break;
            }
            if (account && saved.username == account->username()) {
                message = "cThisAccountNameIsTakenDot_Message";
                break;
            }
        }
    }
    // Account names, the services' included.
    if (name) {
        // Needs no delegate, unlike the host check. Names must match exactly, case included, and
        // the first match decides the message.
        for (const auto& provider : MPAccountProvidersRegistry::registeredAccountProviders()) {
            if (!provider || provider->providerName() != *name)
                continue;
            message = provider->isConfigured() ? "cAnAccountWithThisName_Message" : "cThisAccountNameIsTakenDot_Message";
            break;
        }
    }
    if (!message)
        return true;
    if (listener) {
        const platform::Error error(kMPWebDAVConfigurationErrorDomain, kMPWebDAVDuplicateAccountErrorCode,
            platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, platform::Value(platform::localized(*message)) } }));
        listener->webDAVStorageConfigurationControllerDidFailLoginWithError(*this, error);
    }
    return false;
}

// Asking for the button first creates it and its control, so this may be called before the view
// has loaded.
void MPWebDAVStorageConfigurationController::setLogInEnabled(bool enabled)
{
    // The item's flag does not reach its custom view: both are set.
    (void)logInButton();
    m_logInButton->setEnabled(enabled);
    m_logInControl->setEnabled(enabled);
}

// Reached from the Done button and from the return key on the last field, so it validates for
// itself instead of relying on the button's state.
void MPWebDAVStorageConfigurationController::logIn()
{
    if (!validateAttributes() || !validateAttributesBeforeLogin())
        return;
    // The form is locked before the delegate is called, since the delegate may answer at once.
    // Locking afterwards would undo the unlocking done by that answer and leave the form stuck.
    setEditingEnabled(false);
    setLogInEnabled(false);
    showActivityIndicator(true);
    if (auto listener = webDAVDelegate()) {
        // The storage keeps both this form and the callback, so a strong reference here would form
        // a cycle. An answer that arrives after the form is gone does nothing.
        std::weak_ptr<MPWebDAVStorageConfigurationController> weak = std::static_pointer_cast<MPWebDAVStorageConfigurationController>(selfRef());
        listener->webDAVStorageConfigurationControllerDidLogin(*this, [weak](const std::optional<platform::Error>& error) {
            if (auto form = weak.lock())
                form->loginDidFinishWithError(error);
        });
    }
}

void MPWebDAVStorageConfigurationController::cancel()
{
    if (auto listener = webDAVDelegate())
        listener->webDAVStorageConfigurationControllerDidCancel(*this);
}

// Unlocks the form whatever the outcome. Success and a cancelled authentication then end quietly.
// Any other error goes to the delegate with its domain and code kept and only the description
// replaced: code 401 blames the user name or password, while -1 for an unreachable server asks to
// check the address.
void MPWebDAVStorageConfigurationController::loginDidFinishWithError(const std::optional<platform::Error>& error)
{
    using namespace webdav_configuration_detail;
    setLogInEnabled(true);
    setEditingEnabled(true);
    showActivityIndicator(false);
    if (!error || error->code() == kCancelledAuthenticationCode)
        return;
    const std::string message = platform::localized(error->code() == kUnauthorizedCode ? "cTheUserNameOrPasswordYou_Message" : "cCheckTheServerUrlAndYour_Message");
    // Other entries of the user info survive. Anything but a dictionary is swapped for an empty
    // one so that the description can be set.
    platform::Value info = error->userInfo().isDictionary() ? error->userInfo() : platform::Value::dictionary();
    info.set(platform::Error::kLocalizedDescriptionKey, platform::Value(message));
    if (auto listener = webDAVDelegate())
        listener->webDAVStorageConfigurationControllerDidFailLoginWithError(*this, platform::Error(error->domain(), error->code(), info));
}

const std::shared_ptr<platform::BarButtonItem>& MPWebDAVStorageConfigurationController::logInButton()
{
    if (!m_logInButton) {
        std::weak_ptr<MPWebDAVStorageConfigurationController> weak = std::static_pointer_cast<MPWebDAVStorageConfigurationController>(selfRef());
        auto button = MPBarItemButton::create(1, platform::localized("cDone"), [weak] {
            if (auto form = weak.lock())
                form->logIn();
        });
        m_logInButton = std::make_shared<platform::BarButtonItem>(button);
        m_logInControl = button;
        // Both members must be set before this call. It comes back into logInButton(), which would
        // build another button, and so on without end, if m_logInButton were still empty.
        setLogInEnabled(false);
    }
    return m_logInButton;
}

// Nothing here disables this button, so the user can still cancel while a log-in is running. That
// is why its control is not kept, as the log-in button's is.
const std::shared_ptr<platform::BarButtonItem>& MPWebDAVStorageConfigurationController::closeButton()
{
    if (!m_closeButton) {
        std::weak_ptr<MPWebDAVStorageConfigurationController> weak = std::static_pointer_cast<MPWebDAVStorageConfigurationController>(selfRef());
        auto button = MPBarItemButton::create(1, platform::localized("cClose"), [weak] {
            if (auto form = weak.lock())
                form->cancel();
        });
        m_closeButton = std::make_shared<platform::BarButtonItem>(button);
    }
    return m_closeButton;
}

// Built once and reused, laid out for the table's width at that moment. The table must exist,
// which showActivityIndicator checks first.
const std::shared_ptr<platform::View>& MPWebDAVStorageConfigurationController::activityProgressView()
{
    using namespace webdav_configuration_detail;
    if (!m_footer) {
        const double width = tableView()->bounds().width();
        m_footer = std::make_shared<platform::View>();
        m_footer->setFrame(platform::Rect { 0, 0, width, kFooterHeight });
        m_footer->setBackgroundColor(platform::Color::clear());
        m_spinner = MPActivityIndicatorView::create(MPActivityIndicatorView::Small);
        auto label = std::make_shared<platform::Label>();
        label->setBackgroundColor(platform::Color::clear());
        label->setNumberOfLines(1);
        if (auto b = interfaceBuilder() ? interfaceBuilder() : UIViewController_UIAdditions::UIBuilder(*this))
            b->setupLabel(*label);
        // Set after the builder's styling so that this size wins, and before sizeToFit, which
        // measures the label with its final font and text.
        label->setFont(platform::Font::systemFont(kLabelFontSize));
        label->setText(platform::localized("cProcessingEllipsis"));
        label->sizeToFit();
        const platform::Rect spinnerFrame = m_spinner->frame();
        const platform::Rect labelFrame = label->frame();
        // Centres spinner, gap and label as one group. With a width of 320, a label of 100 and a
        // spinner of 20, left is (320 - 100 - 6 - 20) / 2 = 97 and the label starts at 123,
        // leaving 97 free on the right. Rounding down keeps positions on whole points.
        const double left = std::floor((width - labelFrame.width() - kSpinnerLabelGap - spinnerFrame.width()) / 2);
        m_spinner->setFrame(platform::Rect { left, std::floor((kFooterHeight - spinnerFrame.height()) / 2), spinnerFrame.width(), spinnerFrame.height() });
        label->setFrame(platform::Rect { left + spinnerFrame.width() + kSpinnerLabelGap, std::floor((kFooterHeight - labelFrame.height()) / 2),
            labelFrame.width(), labelFrame.height() });
        m_footer->addSubview(m_spinner);
        m_footer->addSubview(label);
        m_spinner->startAnimating();
    }
    return m_footer;
}

// The table's footer serves as the state: showing does nothing while one is set, and hiding does
// nothing when there is none.
void MPWebDAVStorageConfigurationController::showActivityIndicator(bool show)
{
    using namespace webdav_configuration_detail;
    auto table = tableView();
    if (!table)
        return;
    if (show) {
        if (table->tableFooterView())
            return;
        auto footer = activityProgressView();
        // The footer is reused, and an earlier hide has stopped its spinner, so it is started
        // again here.
        m_spinner->startAnimating();
        footer->setAlpha(0);
        table->setTableFooterView(footer);
        platform::View::animate(kFadeDuration, [footer] { footer->setAlpha(1); });
        return;
    }
    if (!table->tableFooterView())
        return;
    auto footer = table->tableFooterView();
    std::weak_ptr<platform::TableView> weakTable = table;
    // The footer comes off only after the fade, and only if it is still the table's footer, so one
    // set in the meantime stays. The table is held weakly and may be gone by then.
    platform::View::animate(kFadeDuration, [footer] { footer->setAlpha(0); }, [weakTable, footer](bool) {
        if (auto strong = weakTable.lock(); strong && strong->tableFooterView() == footer)
            strong->setTableFooterView(nullptr);
    });
    if (m_spinner)
        m_spinner->stopAnimating();
}

// The buttons go on the navigation bar the user sees: the container's when the form sits in one
// with a navigation controller, otherwise the form's own item.
void MPWebDAVStorageConfigurationController::viewDidLoad()
{
    MPProviderDetailsController::viewDidLoad();
    setInterfaceBuilder(UIViewController_UIAdditions::UIBuilder(*this));
    const auto b = interfaceBuilder();
    std::shared_ptr<platform::NavigationItem> item;
    if (auto container = m_container.lock(); container && container->navigationController()) {
        if (b)
            b->setupModalNavigationBar(container->navigationController()->navigationBar());
        item = container->navigationController()->navigationBar().topItem();
    }
    // Also reached when the container's bar has no top item, so the buttons always find a place.
    if (!item) {
        if (b && navigationController())
            b->setupNavigationBar(navigationController()->navigationBar());
        item = navigationItemRef();
    }
    item->setLeftBarButtonItem(closeButton());
    item->setRightBarButtonItem(logInButton());
}

// Done starts disabled at each appearance, even over valid initial details, until an attribute
// update runs the validity test.
void MPWebDAVStorageConfigurationController::viewWillAppear(bool animated)
{
    MPProviderDetailsController::viewWillAppear(animated);
    setLogInEnabled(false);
}

void MPWebDAVStorageConfigurationController::onDidUpdateAttribute(const std::string& key, const std::string& value)
{
    // The base class goes first because the validity test below reads the stored attributes, which
    // should already include this value.
    MPProviderDetailsController::onDidUpdateAttribute(key, value);
    setLogInEnabled(validateAttributes());
}

// Walks forward row by row, across sections, to the first edit cell that can take the focus. The
// answer is null when the given cell is not in the table or the end is reached.
std::shared_ptr<MPEditControlCell> MPWebDAVStorageConfigurationController::nextEditingCellAfterCell(MPEditControlCell& cell)
{
    auto table = tableView();
    const auto path = table ? table->indexPathForCell(&cell) : std::nullopt;
    if (!path)
        return nullptr;
    platform::IndexPath next = *path;
    const int sections = table->numberOfSections();
    while (true) {
        if (next.row + 1 < table->numberOfRowsInSection(next.section)) {
            ++next.row;
        } else {
            ++next.section;
            next.row = 0;
            // Skips empty sections, which have no row 0 to ask for. With sections of 2, 0 and 1
            // rows, the row after section 0, row 1 is section 2, row 0.
            while (next.section < sections && table->numberOfRowsInSection(next.section) == 0)
                ++next.section;
            if (next.section >= sections)
                return nullptr;
        }
        auto found = std::dynamic_pointer_cast<MPEditControlCell>(table->cellForRow(next));
        // A row without an edit cell ends the search instead of being skipped, so the caller
        // treats the current field as the last one.
        if (!found)
            return nullptr;
        if (found->canBecomeFirstResponder())
            return found;
    }
}

// The return key moves to the next field, or logs in from the last one. There the keyboard is
// dismissed even if the form is invalid. The answer is true once logIn has been called, even when
// the duplicate check then refused it.
bool MPWebDAVStorageConfigurationController::editControlCellShouldReturn(MPEditControlCell& cell)
{
    if (auto next = nextEditingCellAfterCell(cell)) {
        (void)next->becomeFirstResponder();
        if (auto path = tableView()->indexPathForCell(next.get()))
            tableView()->scrollToRow(*path, platform::TableViewScrollPosition::Bottom, true);
        return false;
    }
    bool answer = false;
    if (validateAttributes()) {
        logIn();
        answer = true;
    }
    (void)cell.resignFirstResponder();
    return answer;
}
