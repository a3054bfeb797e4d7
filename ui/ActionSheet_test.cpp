/*
 * Drives action sheets on a staged main window and checks button order, layout, delegate calls and
 * presentation. Chooser records what the delegate is told, and Stage sets the window size and the
 * phone or tablet idiom. A test makes its stage first, then builds a sheet, presents it without
 * animation and sends taps straight to its controls, so results can be read at once. Button
 * indices tie the tests together: ordinary buttons count from 0, and a cancel button comes after
 * them.
 */
#include <gtest/gtest.h>

#include "app/shell/MPMainViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Device.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/Window.h"
#include "ui/MPActionController.h"
#include "ui/testing/UITestStage.h"

namespace action_sheet_test {

using namespace platform;

class Chooser : public MPActionControllerDelegate {
public:
    std::vector<long> clicked;
    std::vector<bool> visibleWhenTold;
    void actionControllerClickedButtonAtIndex(MPActionController& sheet, long index) override
    {
        clicked.push_back(index);
        // A gesture recognizer that is still set is taken as the sign that the sheet is showing,
        // sampled at the moment of the call.
        visibleWhenTold.push_back(sheet.gestureRecognizer() != nullptr);
    }
};

// The width of 320 is what the phone layout checks below rely on.
struct Stage : ui_testing::MainWindowStage {
    explicit Stage(UserInterfaceIdiom idiom) : MainWindowStage({ 320, 568 }, idiom) { }
};


TEST(ActionSheet, DestructiveButtonsGoFirstAndCancelIsLast)
{
    Stage s(UserInterfaceIdiom::Phone);
    auto sheet = MPActionController::create("Delete the pages?", "Cancel");
    EXPECT_EQ(sheet->addButtonWithTitle("Share", MPActionButtonStyleDefault), 0);
    EXPECT_EQ(sheet->addButtonWithTitle("Save", MPActionButtonStyleDefault), 1);
    // A destructive button is inserted at the front and returns 0, which moves "Share" to 1 and
    // "Save" to 2. Indices returned by earlier calls are therefore out of date after this.
    EXPECT_EQ(sheet->addButtonWithTitle("Delete", MPActionButtonStyleDestructive), 0);
    // The cancel button comes only from create(); adding one by style is refused with -1 and
    // leaves the count at 3.
    EXPECT_EQ(sheet->addButtonWithTitle("Nope", MPActionButtonStyleCancel), -1);
    EXPECT_EQ(sheet->numberOfButtons(), 3u);
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "Share");
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "Save");
    // The cancel index equals numberOfButtons(), one past the last ordinary button. At that index
    // the style is reported but the title lookup gives nothing.
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    EXPECT_FALSE(sheet->buttonTitleAtIndex(3));
    EXPECT_EQ(sheet->buttonStyleAtIndex(3), MPActionButtonStyleCancel);
    auto bare = MPActionController::create(std::nullopt, std::nullopt);
    EXPECT_EQ(bare->cancelButtonIndex(), -1);
}

TEST(ActionSheet, PhoneContentHeightAndWidth)
{
    Stage s(UserInterfaceIdiom::Phone);
    auto sheet = MPActionController::create("Title", "Cancel");
    sheet->addActionButtonsWithTitles({ "One", "Two" });
    auto content = sheet->actionContentViewController();
    // The title's height depends on the font, so it is measured at the content width of 290 and
    // not written as a number.
    const double t = content->titleLabel()->textRectForBounds({ 0, 0, 290, 1e30 }, 0).size.height;
    // Three buttons of 44 make 132 and five gaps of 15 make 75, so the content is 207 taller than
    // its title.
    EXPECT_EQ(content->contentSizeWithSize({ 290, 1e30 }), Size(290, t + 3 * 44 + 15 * 5));
    sheet->presentFromRect({}, s.root->view(), false);
    EXPECT_EQ(sheet->hintView()->frame().size.width, 320); // 290 + 15 + 15
    EXPECT_EQ(sheet->hintView()->frame().x(), 0);
    // Bottom up: cancel, then One (destructive none), then Two, then the title.
    content->view()->layoutIfNeeded();
    const auto& buttons = content->buttons();
    EXPECT_EQ(content->cancelButton()->frame().maxY(), content->view()->bounds().size.height);
    // The first button added sits nearest to cancel, with later ones stacked above it at gaps of
    // 15.
    EXPECT_EQ(buttons[0]->frame().maxY(), content->cancelButton()->frame().y() - 15);
    EXPECT_EQ(buttons[1]->frame().maxY(), buttons[0]->frame().y() - 15);
}

TEST(ActionSheet, AButtonClosesAndThenTellsTheDelegate)
{
    Stage s(UserInterfaceIdiom::Phone);
    auto chooser = std::make_shared<Chooser>();
    auto sheet = MPActionController::create(std::nullopt, "Cancel");
    sheet->setDelegate(chooser);
    sheet->addActionButtonsWithTitles({ "Text message", "E-mail" });
    sheet->presentFromRect({}, s.root->view(), false);
    sheet->handleTap(); // a tap outside on a phone does nothing
    EXPECT_TRUE(chooser->clicked.empty());
    sheet->actionContentViewController()->buttons()[1]->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(chooser->clicked, (std::vector<long> { 1 }));
    // The sheet starts to close before it tells the delegate, so a delegate may present something
    // else from the callback.
    EXPECT_EQ(chooser->visibleWhenTold, (std::vector<bool> { false })); // already closing
    sheet->presentFromRect({}, s.root->view(), false);
    sheet->actionContentViewController()->cancelButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
    // The same sheet can be presented again after closing. With buttons 0 and 1, cancel reports
    // index 2.
    EXPECT_EQ(chooser->clicked.back(), 2);
}

TEST(ActionSheet, TabletOutsideTapIsCancel)
{
    Stage s(UserInterfaceIdiom::Pad);
    auto chooser = std::make_shared<Chooser>();
    auto sheet = MPActionController::create(std::nullopt, std::nullopt);
    sheet->setDelegate(chooser);
    sheet->addActionButtonsWithTitles({ "Delete" });
    EXPECT_EQ(sheet->presentationStyle(), MPHintPresentationStylePopover);
    sheet->presentFromRect({ 100, 100, 40, 40 }, s.root->view(), false);
    EXPECT_EQ(sheet->hintContentSize().width, 297);
    sheet->handleTap();
    // Without a cancel title the cancel index is -1, and an outside tap on a tablet reports that
    // same value. Delegates must not use the index unchecked.
    EXPECT_EQ(chooser->clicked, (std::vector<long> { -1 }));
    EXPECT_EQ(sheet->supportedInterfaceOrientations(), OrientationMaskLandscape);
}

// The hint controller's own presentation is refused on an action sheet:
// nothing is shown and the refusal is said; presentFromRect still works.
TEST(ActionSheet, PresentingAsAPlainHintIsRefused)
{
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        Stage s(idiom);
        auto sheet = MPActionController::create("Delete the scan?", "Cancel");
        sheet->addButtonWithTitle("Delete", MPActionButtonStyleDestructive);
        // The call goes through the base class on purpose, as code that knows the sheet only as a
        // hint would make it.
        MPHintController& asHint = *sheet;
        // The subview count shows that the refused call left nothing behind in the view, which
        // isVisible() alone would not tell.
        const auto before = s.root->view()->subviews().size();
        ::testing::internal::CaptureStderr();
        asHint.presentHintFromRect({ 100, 100, 40, 40 }, s.root->view(), false);
        // Ends the capture as well as returning the text, so later messages reach the real error
        // stream again.
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("presentHintFromRect is not available"), std::string::npos) << said;
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(s.root->view()->subviews().size(), before);
        sheet->presentFromRect({ 100, 100, 40, 40 }, s.root->view(), false);
        EXPECT_TRUE(sheet->isVisible());
        // Closes the sheet before the stage goes out of scope and the next idiom builds its own.
        sheet->dismissAnimated(false);
    }
}

} // namespace action_sheet_test
