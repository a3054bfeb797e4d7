/*
 * Drives the UI controls much as a user would: tests build a control, send taps, typed text or key
 * presses through a Window or call the control directly, then check its state and what its
 * delegate or actions heard. Screenful supplies the window and a root view of the same size, so a
 * frame given inside root is also a place in the window. Delegates nested in the tests record
 * callbacks for later comparison. Tests that change shared state, such as the notification centre,
 * the container root or the photo folder, undo that at their end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/AlertView.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/UnknownPersonViewController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UINotifications.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
struct Screenful {
    std::shared_ptr<Window> window = makeView<Window>(Rect { 0, 0, 320, 568 });
    ViewRef root = makeView<View>(Rect { 0, 0, 320, 568 });
    Screenful() { window->addSubview(root); }
    // Window::tap takes window coordinates, so the view's own centre is converted out of its local
    // space first. The view must already be in the window's tree for the result to be of use.
    Point centre(const View& v) const { return v.convertPointTo(v.bounds().center(), nullptr); }
};
} // namespace

TEST(Controls, TextFieldEditsThroughItsDelegateAndShowsTheKeyboard)
{
    Screenful s;
    auto field = makeView<TextField>(Rect { 20, 100, 200, 30 });
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    s.root->addSubview(field);
    struct Delegate : TextFieldDelegate {
        bool returned = false;
        // Refuses the replacement "!" and lets every other edit through, so one refusal can be
        // told from the accepted edits around it.
        bool shouldChangeCharacters(TextField&, std::size_t, std::size_t, const std::string& r) override { return r != "!"; }
        // Assigns and returns in one go: the flag records the call and the same true allows the
        // return.
        bool shouldReturn(TextField&) override { return returned = true; }
    };
    auto delegate = std::make_shared<Delegate>();
    field->setDelegate(delegate);
    std::vector<std::string> seen;
    // The callback captures seen by reference, so the observer must not outlive this test.
    auto token = NotificationCenter::defaultCenter().addObserver("", nullptr, [&](const Notification& n) {
        // rfind with start position 0 can match only at the very beginning, which makes this a
        // prefix test.
        if (n.name.rfind("UIKeyboard", 0) == 0 || n.name == kTextFieldTextDidChangeNotification)
            seen.push_back(n.name);
    });
    int changes = 0;
    field->addAction([&](Control&) { ++changes; }, ControlEventEditingChanged);

    // The tap alone has to give the field focus and bring up the keyboard; becomeFirstResponder is
    // not called in this part.
    s.window->tap(s.centre(*field), 1.0);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(s.window->isKeyboardVisible());
    s.window->typeText("Hé");
    s.window->typeText("!"); // refused by the delegate
    s.window->typeText("llo");
    s.window->pressBackspace();
    EXPECT_EQ(field->text(), "Héll");
    // Two accepted insertions ("Hé" and "llo") and one backspace make 3. The refused "!" must not
    // count, and "Hé" is one change although it holds two characters.
    EXPECT_EQ(changes, 3);
    s.window->pressReturn();
    EXPECT_TRUE(delegate->returned);
    EXPECT_TRUE(field->resignFirstResponder());
    EXPECT_FALSE(s.window->isKeyboardVisible());
    // Removed ahead of the ASSERT below, which can leave the test early, and ahead of the later
    // edits, which would otherwise add to seen.
    NotificationCenter::defaultCenter().removeObserver(token);
    // Fatal on purpose: front() and back() on an empty vector are undefined.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.front(), kKeyboardWillShowNotification);
    EXPECT_EQ(seen.back(), kKeyboardDidHideNotification);

    // Typing goes in at the caret.
    field->becomeFirstResponder();
    // The caret has to stand after the "c" here. Left then puts it between the two letters, and
    // typing "b" gives "abc".
    field->setText("ac");
    s.window->pressArrow(Responder::CaretMove::Left);
    s.window->typeText("b");
    s.window->pressArrow(Responder::CaretMove::Start);
    s.window->pressBackspace(); // nothing before the caret
    // With the caret at the start the text becomes "éabc"; End and one backspace then take off the
    // "c" and leave "éab".
    s.window->typeText("é");
    s.window->pressArrow(Responder::CaretMove::End);
    s.window->pressBackspace();
    EXPECT_EQ(field->text(), "éab");
    field->resignFirstResponder();

    // A number pad takes digits only; secure entry still keeps the text.
    field->setKeyboardType(KeyboardType::NumberPad);
    field->setSecureTextEntry(true);
    field->setText("");
    field->becomeFirstResponder();
    // The whole piece is refused because of its one letter: "1" and "2" do not get in either, so
    // only "34" is left at the end.
    s.window->typeText("12a");
    s.window->typeText("34");
    EXPECT_EQ(field->text(), "34");
    field->resignFirstResponder();
}

TEST(Controls, ValueControlsAnswerTaps)
{
    Screenful s;
    // Has no size of its own here; the taps below go to its centre, so the test need not know how
    // large the switch makes itself.
    auto toggle = makeView<Switch>(Rect { 10, 10, 0, 0 });
    auto slider = makeView<Slider>(Rect { 10, 60, 204, 31 });
    auto segments = makeView<SegmentedControl>(std::vector<std::string> { "One", "Two", "Three" });
    segments->setFrame({ 10, 110, 300, 29 });
    auto stepper = makeView<Stepper>();
    stepper->setFrame({ 10, 160, 94, 29 });
    auto pages = makeView<PageControl>(Rect { 10, 200, 300, 37 });
    pages->setNumberOfPages(3);
    // The explicit element type converts the different control pointers to one base type, so a
    // single loop can add them all.
    for (ViewRef v : std::vector<ViewRef> { toggle, slider, segments, stepper, pages })
        s.root->addSubview(v);
    int changed = 0;
    // Raw pointers are enough, as the shared pointers above keep the controls alive. All five add
    // to one counter, which is checked once after the last tap.
    for (Control* c : std::vector<Control*> { toggle.get(), slider.get(), segments.get(), stepper.get(), pages.get() })
        c->addAction([&](Control&) { ++changed; }, ControlEventValueChanged);

    s.window->tap(s.centre(*toggle), 1);
    EXPECT_TRUE(toggle->isOn());
    // The slider starts at x 10 and is 204 wide. With 2 points left off at each end the track is
    // 200 long, and 150 / 200 = 0.75.
    s.window->tap({ 10 + 2 + 150, 75 }, 2); // three quarters along the track
    EXPECT_NEAR(slider->value(), 0.75, 0.01);
    // Three segments share 300 points, 100 each, so 250 points in lies in the third, index 2.
    s.window->tap({ 10 + 250, 120 }, 3);
    EXPECT_EQ(segments->selectedSegmentIndex(), 2);
    // Each half of the 94-point stepper is 47 wide: 70 falls in the right half and 20 in the left.
    // Two steps up and one down end at 1.
    s.window->tap({ 10 + 70, 170 }, 4); // plus
    s.window->tap({ 10 + 70, 170 }, 5);
    s.window->tap({ 10 + 20, 170 }, 6); // minus
    EXPECT_EQ(stepper->value(), 1);
    // A tap far to the right of the centre moves on by one page, from 0 to 1; it does not jump to
    // the last page.
    s.window->tap({ 300, 218 }, 7);
    EXPECT_EQ(pages->currentPage(), 1);
    // One change each from the switch, slider, segments and pages, and three from the stepper.
    EXPECT_EQ(changed, 7);

    // Disabled controls ignore touches.
    toggle->setEnabled(false);
    // The switch was turned on by the first tap; had this one been taken, it would now be off.
    s.window->tap(s.centre(*toggle), 8);
    EXPECT_TRUE(toggle->isOn());
}

TEST(Controls, ToolbarKeepsItsItemsInsideItsSideMargins)
{
    // A 320-point toolbar with 8-point side margins and 8 points between
    // items standing side by side; flexible spaces share what is left.
    enum Kind { Item, Flexible, Fixed20 };
    struct Case {
        const char* name;
        std::vector<Kind> kinds;
        std::vector<double> itemXs; // the 44-point items' left edges, in order
    };
    // The width left after both margins and four items is 320 - 16 - 176 = 128, so each space gets
    // about 42.67. The left edges are then 8, 94.67, 181.33 and 268.
    const double flex3 = (320 - 16 - 4 * 44) / 3.0;
    // A flexible space takes the place of the 8-point gap, while a fixed one has the gap on both
    // sides: 8 + 44 + 8 + 20 + 8 = 88. In the last case only the two neighbouring items have a
    // gap, which puts them at 216 and 268.
    const Case cases[] = {
        { "four items spread by three flexible spaces", { Item, Flexible, Item, Flexible, Item, Flexible, Item },
            { 8, 8 + 44 + flex3, 8 + 2 * (44 + flex3), 320 - 8 - 44 } },
        { "two items side by side", { Item, Item }, { 8, 60 } },
        { "one item pushed to the right", { Flexible, Item }, { 320 - 8 - 44 } },
        { "a fixed space between two items", { Item, Fixed20, Item }, { 8, 8 + 44 + 8 + 20 + 8 } },
        { "an item, a flexible space, two items", { Item, Flexible, Item, Item }, { 8, 320 - 8 - 44 - 8 - 44, 320 - 8 - 44 } },
    };
    for (const auto& c : cases) {
        auto toolbar = makeView<Toolbar>(Rect { 0, 0, 320, 44 });
        std::vector<BarButtonItemRef> items;
        std::vector<ViewRef> buttons;
        for (Kind kind : c.kinds) {
            if (kind == Item) {
                // A plain view serves as the item's content, and buttons keeps hold of it so its
                // frame can be read after layout.
                buttons.push_back(makeView<View>(Rect { 0, 0, 44, 44 }));
                items.push_back(std::make_shared<BarButtonItem>(buttons.back()));
            } else if (kind == Flexible) {
                items.push_back(std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace));
            } else {
                items.push_back(std::make_shared<BarButtonItem>(BarButtonSystemItem::FixedSpace));
                items.back()->setWidth(20);
            }
        }
        toolbar->setItems(items);
        // The frames are read right below, so the layout has to be done now.
        toolbar->layoutIfNeeded();
        // Stops before the loop, which indexes both vectors by the same i.
        ASSERT_EQ(buttons.size(), c.itemXs.size()) << c.name;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_NEAR(buttons[i]->frame().minX(), c.itemXs[i], 1e-6) << c.name << ", item " << i;
            // Checks the right edge on its own: no item may pass 312, where the margin starts. The
            // small term allows for rounding.
            EXPECT_LE(buttons[i]->frame().maxX(), 320 - 8 + 1e-6) << c.name << ", item " << i;
        }
    }
}

namespace {
// A 320 x 568 grid of 100-point cells, three to a row, 5 points apart.
std::shared_ptr<CollectionView> photoGrid(Screenful& s)
{
    FlowLayout layout;
    layout.itemSize = { 100, 100 };
    layout.minimumInteritemSpacing = 5;
    layout.minimumLineSpacing = 5;
    // The side insets leave 310 points, exactly 3 * 100 + 2 * 5. Any wider cell, gap or inset
    // would no longer fit three to a row, and the numbers in the tests that use this grid would
    // change.
    layout.sectionInset = { 0, 5, 0, 5 };
    auto grid = makeView<CollectionView>(Rect { 0, 0, 320, 568 }, layout);
    s.root->addSubview(grid);
    return grid;
}
} // namespace

// Counts how many cells the factory makes while the grid scrolls. Cells that leave have to be
// handed out again, so the count stays near one screenful and does not grow with the rows passed.
TEST(Controls, CollectionViewLaysOutAGridAndReusesCells)
{
    Screenful s;
    auto grid = photoGrid(s);
    struct Source : CollectionViewDataSource, CollectionViewDelegate {
        int made = 0;
        std::vector<IndexPath> selected;
        int numberOfItems(CollectionView&, int) override { return 60; }
        // Asks the grid for the cell and never makes one itself, which leaves the choice between
        // an old cell and a new one to the grid.
        CollectionViewCellRef cellForItem(CollectionView& c, const IndexPath& p) override { return c.dequeueReusableCell("Photo", p); }
        void didSelectItem(CollectionView&, const IndexPath& p) override { selected.push_back(p); }
    };
    auto source = std::make_shared<Source>();
    // made goes up only when the factory runs, so a reused cell is not counted.
    grid->registerCell("Photo", [&] {
        ++source->made;
        return makeView<CollectionViewCell>();
    });
    grid->setDataSource(source);
    grid->setDelegate(source);
    grid->reloadData();
    // Item 4 is row 1, column 1: x is 5 + 105 = 110 and y is 105.
    EXPECT_EQ(grid->frameForItem({ 0, 4 }), Rect(110, 105, 100, 100)); // three to a row
    // 60 items make 20 rows. Each takes 105 points with its gap, but no gap follows the last one:
    // 2095.
    EXPECT_EQ(grid->contentSize().height, 20 * 105 - 5);
    int visible = static_cast<int>(grid->visibleCells().size());
    // Rows start at 0, 105, 210 and so on; the sixth, at 525, still shows within 568 points. Six
    // rows of three are 18.
    EXPECT_EQ(visible, 18);
    for (double y = 0; y < 1000; y += 50) {
        grid->setContentOffset({ 0, y });
        // Laid out at each step, so that cells leave and enter row by row as in a real scroll.
        grid->layoutIfNeeded();
    }
    // One spare row is allowed because seven rows can show at once: at offset 200 the view covers
    // 200 to 768, which touches rows 1 to 7.
    EXPECT_LE(source->made, visible + 3);
    // Back at the top, a point in the window is the same point in the grid's content, so x 160
    // falls in the second cell, which spans 110 to 210.
    grid->setContentOffset({ 0, 0 });
    s.window->tap({ 160, 50 }, 1);
    ASSERT_EQ(source->selected.size(), 1u);
    // The parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(source->selected[0], (IndexPath { 0, 1 }));
}

TEST(Controls, CollectionViewTellsWhichCellsLeave)
{
    Screenful s;
    auto grid = photoGrid(s);
    struct Source : CollectionViewDataSource, CollectionViewDelegate {
        int items = 60;
        std::vector<int> ended;
        int numberOfItems(CollectionView&, int) override { return items; }
        CollectionViewCellRef cellForItem(CollectionView& c, const IndexPath& p) override { return c.dequeueReusableCell("Photo", p); }
        // The callback has to come after the cell is detached: it no longer has a superview, and
        // the grid's own lookup for that path finds nothing. These checks run for each cell that
        // leaves.
        void didEndDisplayingCell(CollectionView& c, CollectionViewCell& cell, const IndexPath& p) override
        {
            EXPECT_EQ(cell.superview(), nullptr);
            EXPECT_FALSE(c.cellForItem(p));
            ended.push_back(p.item());
        }
    };
    auto source = std::make_shared<Source>();
    grid->registerCell("Photo", [] { return makeView<CollectionViewCell>(); });
    grid->setDataSource(source);
    grid->setDelegate(source);
    grid->reloadData();
    // The first load puts cells in but takes none away, so nothing may be reported yet.
    EXPECT_TRUE(source->ended.empty());
    // Three to a row, 105 points a row: at 210 the first two rows are out.
    grid->setContentOffset({ 0, 210 });
    grid->layoutIfNeeded();
    // Row 1 ends at 205, above the new offset, while row 2 starts right at 210 and stays. The
    // items must also be reported in ascending order.
    EXPECT_EQ(source->ended, (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
    // Emptied: every cell still shown leaves (rows 2 to 7).
    source->ended.clear();
    // The source shrinks first and the grid learns of it only through reloadData().
    source->items = 0;
    grid->reloadData();
    // At offset 210 the view reaches down to 778 and row 7 starts at 735, so rows 2 to 7 show:
    // items 6 to 23.
    std::vector<int> shown(18);
    for (int i = 0; i < 18; ++i)
        shown[i] = 6 + i;
    // Sorted because the order in which a reload lets cells go is not part of what is tested.
    std::sort(source->ended.begin(), source->ended.end());
    EXPECT_EQ(source->ended, shown);
}

TEST(Controls, WebViewTellsItsDelegateAndShowsText)
{
    struct Delegate : WebViewDelegate {
        std::vector<std::string> events;
        bool shouldStartLoad(WebView&, const WebRequest& r, WebViewNavigationType) override
        {
            events.push_back("should " + r.url);
            // The question is recorded before it is answered, so a refused load still leaves its
            // "should" entry.
            return r.url.find("blocked") == std::string::npos;
        }
        void didStartLoad(WebView&) override { events.push_back("start"); }
        void didFinishLoad(WebView&) override { events.push_back("finish"); }
        void didFailLoad(WebView&, const Error& e) override { events.push_back("fail " + std::to_string(e.code())); }
    };
    auto web = makeView<WebView>(Rect { 0, 0, 320, 400 });
    auto delegate = std::make_shared<Delegate>();
    web->setDelegate(delegate);
    web->loadHTMLString("<html><head><style>p{}</style></head><body><h1>Help</h1><p>Tap &amp; hold</p><script>x()</script></body></html>");
    // Tags and the contents of style and script are dropped, &amp; is decoded, and the two blocks
    // stand on separate lines.
    EXPECT_EQ(web->shownText(), "Help\nTap & hold");
    web->loadRequest({ "http://blocked.example/" });
    // The load is allowed and starts, but is expected to fail, as nothing normally listens on port
    // 1 of the local machine.
    web->loadRequest({ "http://127.0.0.1:1/page" });
    // Compared without any waiting, so each load must run to its end inside its call. The refused
    // one has neither a start nor a failure.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "should about:blank", "start", "finish", "should http://blocked.example/",
                                    "should http://127.0.0.1:1/page", "start", "fail 3" }));
    EXPECT_FALSE(web->isLoading());
}

TEST(Controls, WebViewHistoryKeepsOneEntryPerPageLoadedAgain)
{
    auto web = makeView<WebView>(Rect { 0, 0, 320, 400 });
    web->loadRequest({ "about:blank#a" });
    // Must not add a second entry: otherwise canGoBack() would be true here and again after the
    // later goBack().
    web->loadRequest({ "about:blank#a" }); // the same page again
    EXPECT_FALSE(web->canGoBack());
    web->loadRequest({ "about:blank#b" });
    EXPECT_TRUE(web->canGoBack());
    // The history is now #a, #b. Going back moves to #a and keeps #b ahead, which is why only
    // forward is possible afterwards.
    web->goBack();
    EXPECT_EQ(web->request().url, "about:blank#a");
    EXPECT_FALSE(web->canGoBack());
    EXPECT_TRUE(web->canGoForward());
}

TEST(Controls, AlertViewReportsButtonIndices)
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    // show() is not given a window, so one with a root controller is made key beforehand; the last
    // check looks at that controller.
    window->makeKeyAndVisible();
    struct Delegate : AlertViewDelegate {
        std::vector<int> clicked;
        std::vector<int> dismissed;
        void clickedButtonAtIndex(AlertView&, int i) override { clicked.push_back(i); }
        void didDismissWithButtonIndex(AlertView&, int i) override { dismissed.push_back(i); }
    };
    auto delegate = std::make_shared<Delegate>();
    auto alert = std::make_shared<AlertView>("Rename", "New name", delegate, "Cancel", std::vector<std::string> { "OK" });
    // Set before show(), so the text field is there and focused once the alert is up.
    alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    alert->show();
    ASSERT_TRUE(alert->isVisible());
    ASSERT_TRUE(alert->textFieldAtIndex(0));
    EXPECT_TRUE(alert->textFieldAtIndex(0)->isFirstResponder());
    // Sent to the window, not to the field: it arrives only because the field is first responder.
    window->typeText("Office");
    EXPECT_EQ(alert->textFieldAtIndex(0)->text(), "Office");
    auto controller = alert->controller();
    // The controller's actions follow the button indices, so entry 1 is "OK", the first button
    // after Cancel at 0.
    auto ok = controller->buttonForAction(controller->actions()[1].get());
    window->tap(ok->convertPointTo(ok->bounds().center(), nullptr), 1.0);
    EXPECT_EQ(delegate->clicked, (std::vector<int> { 1 }));
    EXPECT_EQ(delegate->dismissed, (std::vector<int> { 1 }));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST(Controls, MailComposerWritesAMimeMessageAndTellsItsDelegate)
{
    platform::testing::TemporaryFolder folder;
    // Sends the outbox into the temporary folder, so the file count at the end sees only what this
    // test wrote.
    Container::setRoot(folder.path());
    struct Delegate : MailComposeViewControllerDelegate {
        std::vector<MailComposeResult> results;
        void didFinish(MailComposeViewController&, MailComposeResult r, const std::optional<Error>&) override { results.push_back(r); }
    };
    auto delegate = std::make_shared<Delegate>();
    auto mail = std::make_shared<MailComposeViewController>();
    mail->setMailComposeDelegate(delegate);
    mail->setToRecipients({ "someone@example.org" });
    mail->setSubject("Supplies\r\nBcc: everyone@example.org"); // a line break may not start a header
    mail->setMessageBody("<p>Black ink is low.</p>", true);
    mail->addAttachmentData(dataFromString("%PDF-1.4"), "application/pdf", "report.pdf");
    std::string source = mail->messageSource();
    // The carriage return and the line feed each become a space, hence the two spaces before
    // "Bcc". The address stays part of the subject.
    EXPECT_NE(source.find("Subject: Supplies  Bcc: everyone@example.org\r\n"), std::string::npos);
    EXPECT_EQ(source.find("\r\nBcc:"), std::string::npos);
    EXPECT_NE(source.find("Content-Type: multipart/mixed"), std::string::npos);
    EXPECT_NE(source.find("filename=\"report.pdf\""), std::string::npos);
    // Reports Saved, as the message is written to the outbox folder. cancel() reports Cancelled
    // and writes nothing, so one file is expected for two results.
    mail->send();
    mail->cancel();
    EXPECT_EQ(delegate->results, (std::vector<MailComposeResult> { MailComposeResult::Saved, MailComposeResult::Cancelled }));
    auto files = FileManager::contentsOfDirectory(MailComposeViewController::outboxDirectory());
    ASSERT_TRUE(files.ok());
    EXPECT_EQ(files.value().size(), 1u);
    // The root is shared by the whole process, so it is reset before the temporary folder goes out
    // of scope.
    Container::setRoot({});
}

TEST(Controls, UnknownPersonScreenWritesAVCardAndTellsItsDelegate)
{
    // RFC 6350: CRLF lines, "\\", "," and ";" escaped in text values, a line
    // break as "\n"; only "home" and "work" are e-mail types.
    struct Case {
        Person person;
        std::string card;
    };
    // An address with the "other" label gets no TYPE. The name fills the second of N's five parts,
    // and its own semicolon is escaped so that it does not start a further part.
    for (const Case& c : std::initializer_list<Case> {
             { { "Office", { { kPersonOtherLabel, "office@example.com" } } },
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Office\r\nN:;Office;;;\r\nEMAIL:office@example.com\r\nEND:VCARD\r\n" },
             { { "Floor 2; Room, \\A\nB", { { "work", "a@example.com" }, { "home", "b@example.com" } } },
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Floor 2\\; Room\\, \\\\A\\nB\r\nN:;Floor 2\\; Room\\, \\\\A\\nB;;;\r\n"
                 "EMAIL;TYPE=work:a@example.com\r\nEMAIL;TYPE=home:b@example.com\r\nEND:VCARD\r\n" },
         })
        EXPECT_EQ(UnknownPersonViewController::vCard(c.person), c.card) << c.person.firstName;

    platform::testing::TemporaryFolder folder;
    Container::setRoot(folder.path());
    struct Delegate : UnknownPersonViewControllerDelegate {
        // Holds optionals so that a call with no person (one empty entry) differs from no call at
        // all (an empty vector).
        std::vector<std::optional<Person>> resolved;
        void didResolveToPerson(UnknownPersonViewController&, const std::optional<Person>& person) override { resolved.push_back(person); }
    };
    auto delegate = std::make_shared<Delegate>();
    auto screen = std::make_shared<UnknownPersonViewController>();
    screen->setUnknownPersonViewDelegate(delegate);
    screen->setDisplayedPerson(Person { "Office", { { kPersonOtherLabel, "office@example.com" } } });
    (void)screen->view();
    screen->createNewContact();
    // Nothing on this machine takes the card: it stays in the folder, and
    // no person reached the address book.
    ASSERT_EQ(delegate->resolved.size(), 1u);
    EXPECT_FALSE(delegate->resolved[0]);
    auto files = FileManager::contentsOfDirectory(UnknownPersonViewController::contactsDirectory());
    ASSERT_TRUE(files.ok());
    ASSERT_EQ(files.value().size(), 1u);
    Container::setRoot({});
}

TEST(Controls, ImagePickerListsPicturesAndHandsOneBack)
{
    platform::testing::TemporaryFolder folder;
    ImagePickerController::setPhotoLibraryFolderForTesting(folder.path());
    ImageRenderer r({ 4, 4 });
    Data png = r.image()->pngData();
    // The call returns something that tests true on failure, hence ASSERT_FALSE for a write that
    // must succeed.
    ASSERT_FALSE(FileManager::writeAtomically(folder.file("b.png"), png));
    ASSERT_FALSE(FileManager::writeAtomically(folder.file("a.jpg"), r.image()->jpegData(0.8)));
    ASSERT_FALSE(FileManager::writeAtomically(folder.file("notes.txt"), dataFromString("no")));
    ASSERT_FALSE(FileManager::writeAtomically(folder.file("broken.png"), dataFromString("not a png")));
    struct Delegate : ImagePickerControllerDelegate {
        std::string picked;
        int cancelled = 0;
        // The path is kept only when an image came with it, so picked proves that the file was
        // decoded.
        void didFinishPicking(ImagePickerController&, const std::shared_ptr<Image>& image, const std::string& path) override
        {
            if (image)
                picked = path;
        }
        void didCancel(ImagePickerController&) override { ++cancelled; }
    };
    auto delegate = std::make_shared<Delegate>();
    auto picker = std::make_shared<ImagePickerController>();
    picker->setDelegate(delegate);
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
    auto paths = picker->picturePaths();
    // Both pictures and broken.png are listed and notes.txt is not: the list goes by the file's
    // name, not by whether its contents decode.
    ASSERT_EQ(paths.size(), 3u);
    picker->pick(folder.file("b.png"));
    EXPECT_EQ(delegate->picked, folder.file("b.png"));
    // A listed file that cannot be decoded ends in didCancel, so the delegate still hears that the
    // picker is done.
    picker->pick(folder.file("broken.png"));
    EXPECT_EQ(delegate->cancelled, 1);
    ImagePickerController::setPhotoLibraryFolderForTesting({});
}
