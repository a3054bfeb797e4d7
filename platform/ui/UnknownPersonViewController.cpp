/*
 * Shows one optional person in a label above a button, both filled by refresh, which the setters
 * and viewDidLoad call, so values may be set before or after the view loads. The label and button
 * exist only from viewDidLoad on, and until then refresh and the layout return early. The button
 * leads to createNewContact, which builds a card with vCard, writes it under contactsDirectory,
 * opens it by URL and reports the outcome to the delegate.
 */
#include "platform/ui/UnknownPersonViewController.h"

#include <algorithm>

#include "platform/foundation/Application.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"

namespace platform {

PLATFORM_DEFINE_CLASS(UnknownPersonViewController);

namespace unknown_person {

constexpr double kMargin = 15;
constexpr double kButtonHeight = 44;

// A text value of a vCard property (RFC 6350 section 3.4).
std::string escaped(const std::string& value)
{
    std::string out;
    // A line feed becomes a backslash and the letter n, and a carriage return is dropped, so a
    // value can't end its card line early; "a,b" becomes "a\,b".
    for (char c : value) {
        if (c == '\\' || c == ',' || c == ';')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

} // namespace unknown_person

std::string UnknownPersonViewController::contactsDirectory()
{
    return FileManager::appendingPathComponent(Container::temporaryDirectory(), "Contacts");
}

std::string UnknownPersonViewController::vCard(const Person& person)
{
    using unknown_person::escaped;
    std::string card = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    card += "FN:" + escaped(person.firstName) + "\r\n";
    // N has five parts divided by semicolons, family name first and given name second, so only the
    // second is filled.
    card += "N:;" + escaped(person.firstName) + ";;;\r\n";
    for (const auto& [label, address] : person.emails) {
        // vCard names only home and work; other addresses carry no type.
        const bool typed = label == "home" || label == "work";
        card += std::string("EMAIL") + (typed ? ";TYPE=" + label : std::string()) + ":" + escaped(address) + "\r\n";
    }
    card += "END:VCARD\r\n";
    return card;
}

void UnknownPersonViewController::setDisplayedPerson(std::optional<Person> person)
{
    m_person = std::move(person);
    refresh();
}

void UnknownPersonViewController::setAllowsAddingToAddressBook(bool allows)
{
    m_allowsAdding = allows;
    refresh();
}

void UnknownPersonViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    m_summary = makeView<Label>();
    m_summary->setNumberOfLines(0);
    m_summary->setFont(Font::systemFont(17));
    view()->addSubview(m_summary);
    m_createButton = Button::withType(ButtonType::System);
    m_createButton->setTitle("Create New Contact", ControlStateNormal);
    // The controller owns the button and the button keeps this action, so a strong reference here
    // would be a cycle that keeps both alive.
    std::weak_ptr<ViewController> weak = selfRef();
    m_createButton->addAction([weak](Control&) {
        if (auto self = std::static_pointer_cast<UnknownPersonViewController>(weak.lock()))
            self->createNewContact();
    }, ControlEventTouchUpInside, "createNewContact");
    view()->addSubview(m_createButton);
    refresh();
}

void UnknownPersonViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    if (!m_summary)
        return;
    const Rect bounds = view()->bounds();
    const double width = std::max(0.0, bounds.width() - 2 * unknown_person::kMargin);
    const double top = topLayoutGuideLength() + unknown_person::kMargin;
    const Size text = m_summary->sizeThatFits({ width, 0 });
    m_summary->setFrame({ unknown_person::kMargin, top, width, text.height });
    // With a guide length of 20 and a text height of 60, the label starts at 35 and the button at
    // 35 + 60 + 15 = 110.
    m_createButton->setFrame({ unknown_person::kMargin, top + text.height + unknown_person::kMargin, width, unknown_person::kButtonHeight });
}

void UnknownPersonViewController::refresh()
{
    if (!m_summary)
        return;
    std::string text = m_person ? m_person->firstName : std::string();
    if (m_person)
        for (const auto& [label, address] : m_person->emails)
            text += "\n" + label + ": " + address;
    m_summary->setText(text);
    m_createButton->setHidden(!m_allowsAdding || !m_person);
    // New text can change the label's height, which moves the button below it.
    view()->setNeedsLayout();
}

void UnknownPersonViewController::createNewContact()
{
    // The delegate may let go of this controller during its call, so a reference is held until the
    // method returns.
    auto keep = selfRef();
    // Stays empty unless the folder, the file and the opening all succeed; the delegate is called
    // in either case.
    std::optional<Person> added;
    if (m_person && m_allowsAdding) {
        const std::string folder = contactsDirectory();
        // A fresh UUID for each file keeps an earlier card from being overwritten.
        const std::string path = FileManager::appendingPathComponent(folder, UUID::create().string() + ".vcf");
        std::optional<Error> error = FileManager::createDirectory(folder, true);
        if (!error)
            error = FileManager::writeAtomically(path, dataFromString(vCard(*m_person)));
        if (!error && Application::sharedApplication()->openURL("file://" + path))
            added = m_person;
    }
    if (auto delegate = unknownPersonViewDelegate())
        delegate->didResolveToPerson(*this, added);
}

} // namespace platform
