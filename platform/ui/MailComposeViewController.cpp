/*
 * Collects the parts of a mail message, shows them as text and writes them out in MIME form. The
 * setters defined here store a value and call refresh(), which fills the summary label once the
 * form's view has loaded. writeMessage() alone composes the message: messageSource() gathers its
 * pieces in a string, while send() passes them to a file writer and then asks the application to
 * open the finished file. send() and cancel() both end in finish(), which tells the delegate.
 */
#include "platform/ui/MailComposeViewController.h"


#include "platform/foundation/Application.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FileStreams.h"
#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/UUID.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"

namespace platform {

PLATFORM_DEFINE_CLASS(MailComposeViewController);

namespace {

// Cleans each entry before joining, so that a line break inside one recipient cannot split the
// header line. The list {"a", "b"} gives "a, b", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& list)
{
    std::string out;
    for (auto& item : list) {
        if (!out.empty())
            out += ", ";
        out += mailHeaderSafe(item);
    }
    return out;
}

// Appends `base64` to `out` in lines of 76 characters (RFC 2045), each
// ended by CRLF.
void appendWrapped(std::string& out, std::string_view base64)
{
    // substr() cuts the last piece to what is left: 100 characters give one line of 76 and one of
    // 24. Empty input adds nothing, not even a line end.
    for (std::size_t i = 0; i < base64.size(); i += 76) {
        out += base64.substr(i, 76);
        out += "\r\n";
    }
}

std::string wrapped(std::string_view base64)
{
    std::string out;
    // Two extra bytes for each full line and two for a short last one: 100 characters reserve 100
    // + 2 + 2 = 104, which is exactly what the two lines take.
    out.reserve(base64.size() + base64.size() / 76 * 2 + 2);
    appendWrapped(out, base64);
    return out;
}

// Attachments are encoded in pieces of whole lines: 57 bytes make one
// 76-character line, so only a file's last piece ends in a short line.
constexpr std::size_t kBytesPerLine = 57;
// A piece is 57 * 1024 = 58,368 bytes. 57 is a multiple of 3, so the base64 of a full piece has no
// padding, and pieces encoded separately join up as if encoded in one go.
constexpr std::size_t kLinesPerPiece = 1024;

// The form: who, what, and the body, as text.
class MailForm : public ViewController {
public:
    // Null until viewDidLoad() has run; refresh() tests for that.
    std::shared_ptr<Label> summary;
    void viewDidLoad() override
    {
        setTitle("New Message");
        view()->setBackgroundColor(Color::whiteColor());
        summary = makeView<Label>(Rect { 15, 15, view()->bounds().width() - 30, 0 });
        summary->setNumberOfLines(0);
        summary->setFont(Font::systemFont(15));
        summary->setAutoresizingMask(AutoresizingFlexibleWidth);
        view()->addSubview(summary);
    }
};

} // namespace

// Replaces one character by one space, so the length stays the same: "a\r\nb" becomes "a", two
// spaces, "b".
std::string mailHeaderSafe(const std::string& value)
{
    std::string out;
    for (char c : value)
        out += (c == '\r' || c == '\n') ? ' ' : c;
    return out;
}

MailComposeViewController::MailComposeViewController() : NavigationController(std::make_shared<MailForm>())
{
    // The root controller is the MailForm made just above. refresh() casts it back without a
    // check, so m_form must stay a MailForm.
    m_form = viewControllers().front();
}

namespace {
// One flag for the whole process. send() does not look at it, so asking canSendMail() first is
// left to the caller.
bool g_canSendMail = false;
}

bool MailComposeViewController::canSendMail() { return g_canSendMail; }
void MailComposeViewController::setCanSendMail(bool can) { g_canSendMail = can; }

std::string MailComposeViewController::outboxDirectory()
{
    return FileManager::appendingPathComponent(Container::temporaryDirectory(), "Outbox");
}

void MailComposeViewController::setToRecipients(std::vector<std::string> r)
{
    m_to = std::move(r);
    refresh();
}

void MailComposeViewController::setSubject(std::string subject)
{
    m_subject = std::move(subject);
    m_form->setTitle(m_subject.empty() ? "New Message" : m_subject);
    refresh();
}

void MailComposeViewController::setMessageBody(std::string body, bool isHTML)
{
    m_body = std::move(body);
    m_html = isHTML;
    refresh();
}

void MailComposeViewController::addAttachmentData(Data data, std::string mimeType, std::string fileName)
{
    // The empty path marks the bytes as held in memory; writeMessage() chooses by it.
    m_attachments.push_back({ std::move(data), {}, std::move(mimeType), std::move(fileName) });
    refresh();
}

void MailComposeViewController::addAttachmentFile(std::string path, std::string mimeType, std::string fileName)
{
    // The file is not opened here, so a missing one shows up when the message is written. The path
    // must not be empty, or writeMessage() would encode the empty `data` instead.
    m_attachments.push_back({ {}, std::move(path), std::move(mimeType), std::move(fileName) });
    refresh();
}

void MailComposeViewController::viewDidLoad()
{
    NavigationController::viewDidLoad();
    // The form belongs to this controller and its buttons hold these actions, so a strong pointer
    // in them would keep the controller alive in a cycle.
    std::weak_ptr<ViewController> weak = selfRef();
    m_form->navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(BarButtonSystemItem::Cancel, [weak](BarButtonItem&) {
        if (auto self = std::static_pointer_cast<MailComposeViewController>(weak.lock()))
            self->cancel();
    }));
    auto sendItem = std::make_shared<BarButtonItem>("Send", BarButtonItemStyle::Done, [weak](BarButtonItem&) {
        if (auto self = std::static_pointer_cast<MailComposeViewController>(weak.lock()))
            self->send();
    });
    m_form->navigationItem().setRightBarButtonItem(sendItem);
    refresh();
}

void MailComposeViewController::refresh()
{
    auto* form = static_cast<MailForm*>(m_form.get());
    // Without a label there is nothing to fill yet; the values stay in the fields.
    if (!form->summary)
        return;
    std::string text = "To: " + joined(m_to) + "\nSubject: " + mailHeaderSafe(m_subject) + "\n\n";
    // HTML is turned into text for the screen alone; writeMessage() sends m_body as it was given.
    text += m_html ? textOfHTML(m_body) : m_body;
    for (auto& a : m_attachments)
        text += "\n\n\u25A4 " + a.fileName;
    form->summary->setText(text);
    // The height follows the text, while position and width stay as they are.
    Size s = form->summary->sizeThatFits({ form->summary->bounds().width(), 0 });
    Rect f = form->summary->frame();
    form->summary->setFrame({ f.x(), f.y(), f.width(), s.height });
}

std::string MailComposeViewController::messageSource() const
{
    std::string m;
    // This sink takes every piece, so an unreadable attachment file is what can cut the text
    // short. The closing boundary line is then absent.
    writeMessage([&m](std::string_view piece) {
        m += piece;
        return true;
    }).ignore("the message so far is what there is to show");
    return m;
}

// Gathers text in `m` and passes it on before each attachment that comes from a file, and once at
// the end. A message without attachments goes out in a single call. An empty Status means success.
Status MailComposeViewController::writeMessage(const std::function<bool(std::string_view)>& sink) const
{
    const std::string boundary = "=_steward_" + UUID::create().string();
    std::string m;
    m += "To: " + joined(m_to) + "\r\n";
    // Cc and Bcc lines appear when they have recipients; the To line is written even for an empty
    // list.
    if (!m_cc.empty())
        m += "Cc: " + joined(m_cc) + "\r\n";
    if (!m_bcc.empty())
        m += "Bcc: " + joined(m_bcc) + "\r\n";
    m += "Subject: " + mailHeaderSafe(m_subject) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    const std::string bodyType = std::string(m_html ? "text/html" : "text/plain") + "; charset=utf-8";
    const Error refused = foundationError(kFileWriteUnknownError, "Could not write the message");
    if (m_attachments.empty()) {
        m += "Content-Type: " + bodyType + "\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        m += wrapped(Base64::encode(std::string_view(m_body)));
        if (!sink(m))
            return refused;
        return std::nullopt;
    }
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m += "--" + boundary + "\r\nContent-Type: " + bodyType + "\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    m += wrapped(Base64::encode(std::string_view(m_body)));
    for (auto& a : m_attachments) {
        std::string name = mailHeaderSafe(a.fileName);
        std::string quoted;
        // The name goes between quotes, where a quote would end it and a backslash would escape
        // the next character: a"b.txt becomes a_b.txt.
        for (char c : name)
            quoted += (c == '"' || c == '\\') ? '_' : c;
        m += "--" + boundary + "\r\nContent-Type: " + mailHeaderSafe(a.mimeType) + "; name=\"" + quoted + "\"\r\n";
        m += "Content-Disposition: attachment; filename=\"" + quoted + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        if (a.path.empty()) {
            // Stays in `m` and goes out with the next call of the sink.
            m += wrapped(Base64::encode(a.data));
            continue;
        }
        // The part's headers must reach the sink before the file's bytes. Clearing `m` afterwards
        // keeps them from being sent twice.
        if (!sink(m))
            return refused;
        m.clear();
        // Remembers a refusal by the sink, so that it is reported even if the read itself returns
        // no error.
        bool written = true;
        std::string lines;
        Status read = forEachChunkOfFile(a.path, kBytesPerLine * kLinesPerPiece, [&](const std::uint8_t* bytes, std::size_t size) {
            lines.clear();
            appendWrapped(lines, Base64::encode(bytes, size));
            written = sink(lines);
            return written;
        });
        if (read)
            return read;
        if (!written)
            return refused;
    }
    // The two dashes after the boundary mark the end of the last part.
    m += "--" + boundary + "--\r\n";
    if (!sink(m))
        return refused;
    return std::nullopt;
}

void MailComposeViewController::send()
{
    std::string folder = outboxDirectory();
    // A new UUID names the file, so messages sent earlier are not overwritten.
    std::string path = FileManager::appendingPathComponent(folder, UUID::create().string() + ".eml");
    Status error = FileManager::createDirectory(folder, true);
    if (!error) {
        AtomicFileWriter writer(path);
        error = writeMessage([&writer](std::string_view piece) { return writer.append(piece); });
        // commit() is reached only after all pieces were accepted, and the writer is gone before
        // the file is opened below.
        if (!error)
            error = writer.commit();
    }
    if (error) {
        finish(MailComposeResult::Failed, error);
        return;
    }
    // Sent means that the application's openURL() accepted the file, not that the mail was
    // delivered. Otherwise the result is Saved, as the file is still in the outbox.
    bool taken = Application::sharedApplication()->openURL("file://" + path);
    if (taken)
        finish(MailComposeResult::Sent, std::nullopt);
    else
        finish(MailComposeResult::Saved, std::nullopt);
}

void MailComposeViewController::cancel() { finish(MailComposeResult::Cancelled, std::nullopt); }

void MailComposeViewController::finish(MailComposeResult result, const std::optional<Error>& error)
{
    // The delegate may let go of the last reference to the composer while it handles the call;
    // this one keeps the object alive until the function ends.
    auto keep = selfRef();
    if (auto d = mailComposeDelegate())
        d->didFinish(*this, result, error);
}

} // namespace platform
