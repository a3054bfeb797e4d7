/*
 * Builds an editing screen in code and reports its edits through one callback. loadView lays out a
 * one-line title field above a text view, and makeNotesController hands the controller out as a
 * plain ViewController. The title reports through a control action, the notes through the
 * TextViewDelegate call didChange, and both pass the whole text rather than the difference.
 */
#include "platform/ui/demo/NotesScreen.h"

#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace platform::demo {

namespace notes_screen_detail {

class NotesController : public ViewController, public TextViewDelegate {
public:
    explicit NotesController(std::function<void(const std::string&, const std::string&)> changed) : m_changed(std::move(changed)) { }

    void loadView() override
    {
        auto root = makeView<View>(Screen::main().bounds());
        root->setBackgroundColor(Color::white(0.95));
        auto title = makeView<TextField>(Rect { 12, 32, 296, 30 });
        title->setBorderStyle(TextBorderStyle::RoundedRect);
        title->setPlaceholder("Title");
        title->setAutoresizingMask(AutoresizingFlexibleWidth);
        auto notes = makeView<TextView>(Rect { 12, 74, 296, 220 });
        notes->setFont(Font("DejaVu Sans", 15));
        notes->setCornerRadius(6);
        notes->setAutoresizingMask(AutoresizingFlexibleWidth);
        root->addSubview(title);
        root->addSubview(notes);
        setView(root);
        // Without a callback nothing is wired and m_notes stays empty, so viewDidLoad sets no
        // delegate and the empty function is not called.
        if (!m_changed)
            return;
        title->addAction([this](Control& c) { m_changed("title", static_cast<TextField&>(c).text()); }, ControlEventEditingChanged);
        m_notes = notes;
    }
    void viewDidLoad() override
    {
        ViewController::viewDidLoad();
        // shared_from_this needs a shared_ptr owner, which make_shared in makeNotesController
        // provides.
        if (auto notes = m_notes.lock())
            notes->setDelegate(std::static_pointer_cast<NotesController>(shared_from_this()));
    }
    void didChange(TextView& notes) override { m_changed("notes", notes.text()); }
    unsigned supportedInterfaceOrientations() const override { return OrientationMaskPortrait; }

private:
    std::function<void(const std::string&, const std::string&)> m_changed;
    // Weak, so this reference does not keep the text view alive.
    std::weak_ptr<TextView> m_notes;
};

} // namespace notes_screen_detail

std::shared_ptr<ViewController> makeNotesController(std::function<void(const std::string& part, const std::string& text)> changed)
{
    return std::make_shared<notes_screen_detail::NotesController>(std::move(changed));
}

} // namespace platform::demo
