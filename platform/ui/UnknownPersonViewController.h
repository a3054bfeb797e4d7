#pragma once
// The screen of a person who is not in the address book: the name and the
// e-mail addresses the application gives, and "Create New Contact". There
// is no address book on this platform: the button writes the person as a
// vCard (RFC 6350) to the contacts folder and hands it to the desktop's
// address book program, where the user decides what to keep. The delegate
// hears the outcome. Lives on the thread that made it, the main thread,
// like every view controller.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace platform {

class UnknownPersonViewController;

// A person record: the first name and e-mail addresses, each with its label.
struct Person {
    std::string firstName;
    std::vector<std::pair<std::string, std::string>> emails; // label, address
};

// The label of an address that is neither home nor work.
inline constexpr const char* kPersonOtherLabel = "other";

class UnknownPersonViewControllerDelegate {
public:
    virtual ~UnknownPersonViewControllerDelegate() = default;
    // The person that went to the address book, or none.
    virtual void didResolveToPerson(UnknownPersonViewController&, const std::optional<Person>&) { }
};

class UnknownPersonViewController : public ViewController {
    PLATFORM_CLASS(UnknownPersonViewController, ViewController)

public:
    UnknownPersonViewController() = default;

    void setDisplayedPerson(std::optional<Person> person);
    const std::optional<Person>& displayedPerson() const { return m_person; }
    void setAllowsAddingToAddressBook(bool allows);
    bool allowsAddingToAddressBook() const { return m_allowsAdding; }
    void setUnknownPersonViewDelegate(std::weak_ptr<UnknownPersonViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<UnknownPersonViewControllerDelegate> unknownPersonViewDelegate() const { return m_delegate.lock(); }

    // Where new contacts are written: <container>/tmp/Contacts.
    static std::string contactsDirectory();
    // The person as a vCard 4.0 (CRLF lines, values escaped).
    static std::string vCard(const Person& person);

    // The screen's button: writes the vCard, hands it over, tells the delegate.
    void createNewContact();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void refresh();

    std::optional<Person> m_person;
    bool m_allowsAdding { true };
    std::weak_ptr<UnknownPersonViewControllerDelegate> m_delegate;
    std::shared_ptr<Label> m_summary;
    std::shared_ptr<Button> m_createButton;
};

} // namespace platform
