/*
 * Shows a text message's recipients and body, and turns them into an "sms:" address when the user
 * sends. viewDidLoad() sets up the two buttons and the label; send() passes messageURL() to the
 * application, and its answer decides between Sent and Failed. Both buttons end in finish(), which
 * tells the delegate.
 */
#include "platform/ui/MessageComposeViewController.h"

#include <cctype>

#include "platform/foundation/Application.h"
#include "platform/ui/Label.h"

namespace platform {

PLATFORM_DEFINE_CLASS(MessageComposeViewController);

namespace {
bool g_canSendText = false;

// Works byte by byte, so a UTF-8 character of two bytes becomes two escapes: "é" gives "%C3%A9".
// "+1 5" becomes "+1%205".
std::string percentEncoded(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Must be unsigned: isalnum() is undefined for negative values other than EOF, and the shift
    // below would give a negative index.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '+' || c == '@') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class MessageForm : public ViewController {
public:
    void viewDidLoad() override
    {
        setTitle("New Message");
        view()->setBackgroundColor(Color::whiteColor());
    }
};
} // namespace

MessageComposeViewController::MessageComposeViewController() : NavigationController(std::make_shared<MessageForm>()) { }

bool MessageComposeViewController::canSendText() { return g_canSendText; }
void MessageComposeViewController::setCanSendText(bool can) { g_canSendText = can; }

std::string MessageComposeViewController::messageURL() const
{
    std::string url = "sms:";
    for (std::size_t i = 0; i < m_recipients.size(); ++i) {
        // This comma separates recipients; one inside a recipient is escaped as "%2C", so the two
        // cannot be confused.
        if (i)
            url += ',';
        url += percentEncoded(m_recipients[i]);
    }
    // An empty body leaves out the whole query: the recipient "123" alone gives "sms:123".
    if (!m_body.empty()) {
        url += "?body=";
        url += percentEncoded(m_body);
    }
    return url;
}

void MessageComposeViewController::viewDidLoad()
{
    NavigationController::viewDidLoad();
    auto form = viewControllers().front();
    // Weak, so that the buttons' actions do not keep the composer alive.
    std::weak_ptr<ViewController> weak = selfRef();
    form->navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(BarButtonSystemItem::Cancel, [weak](BarButtonItem&) {
        if (auto self = std::static_pointer_cast<MessageComposeViewController>(weak.lock()))
            self->cancel();
    }));
    form->navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>("Send", BarButtonItemStyle::Done, [weak](BarButtonItem&) {
        if (auto self = std::static_pointer_cast<MessageComposeViewController>(weak.lock()))
            self->send();
    }));
    auto label = makeView<Label>(Rect { 15, 15, form->view()->bounds().width() - 30, 200 });
    label->setNumberOfLines(0);
    label->setAutoresizingMask(AutoresizingFlexibleWidth);
    std::string to;
    for (auto& r : m_recipients)
        to += (to.empty() ? "" : ", ") + r;
    // The label is filled once, here. Recipients and body must be set before the view loads to be
    // shown, though messageURL() reads the values of the moment.
    label->setText("To: " + to + "\n\n" + m_body);
    label->sizeToFit();
    form->view()->addSubview(label);
}

void MessageComposeViewController::send()
{
    finish(Application::sharedApplication()->openURL(messageURL()) ? MessageComposeResult::Sent : MessageComposeResult::Failed);
}

void MessageComposeViewController::cancel() { finish(MessageComposeResult::Cancelled); }

void MessageComposeViewController::finish(MessageComposeResult result)
{
    // Keeps the composer alive if the delegate drops its last reference during the call.
    auto keep = selfRef();
    if (auto d = m_delegate.lock())
        d->didFinish(*this, result);
}

} // namespace platform
