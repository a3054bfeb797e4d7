#include "platform/ui/demo/NotesScreen.h"

#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace platform::demo {

namespace notes_screen_detail {

class NotesController : public ViewController {
public:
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
    }
    unsigned supportedInterfaceOrientations() const override { return OrientationMaskPortrait; }
};

} // namespace notes_screen_detail

std::shared_ptr<ViewController> makeNotesController() { return std::make_shared<notes_screen_detail::NotesController>(); }

} // namespace platform::demo
