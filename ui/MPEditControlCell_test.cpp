/*
 * Drives the cell in a real window through focus, typed text and return, and checks what the
 * delegate hears and what the field keeps. EditScreen sets up a visible row with "Port" and "80",
 * and EditRecorder logs the delegate calls in order while its two flags decide how it answers. A
 * last test checks the row's geometry.
 */
#include <gtest/gtest.h>

#include "platform/ui/Window.h"
#include "ui/MPEditControlCell.h"

using namespace platform;

namespace edit_cell_test {

struct EditRecorder : MPEditControlCellDelegate {
    std::vector<std::string> calls;
    bool judges = true;
    bool acceptFinal = true;
    void editControlCellDidBeginEditing(MPEditControlCell&) override { calls.push_back("begin"); }
    void editControlCellDidEndEditing(MPEditControlCell&) override { calls.push_back("end"); }
    bool editControlCellShouldChangeValue(MPEditControlCell&, const std::string& proposed, const std::string& old) override
    {
        calls.push_back("change " + old + "->" + proposed);
        // Turns down any text with an exclamation mark, at a keystroke or at the end.
        if (proposed.find('!') != std::string::npos)
            return false;
        // With acceptFinal off, this pair is refused. Typing reaches "808080" from "808", so the
        // keystroke passes and just the final check, which starts from "80", fails.
        return acceptFinal || !(old == "80" && proposed == "808080");
    }
    bool implementsShouldChangeValue() const override { return judges; }
};

struct EditScreen {
    std::shared_ptr<Window> window = makeView<Window>(Rect { 0, 0, 320, 568 });
    std::shared_ptr<MPEditControlCell> cell = makeView<MPEditControlCell>("edit");
    // Held here because the cell keeps just a weak reference.
    std::shared_ptr<EditRecorder> recorder = std::make_shared<EditRecorder>();
    EditScreen()
    {
        cell->setFrame({ 0, 100, 320, 44 });
        window->addSubview(cell);
        window->makeKeyAndVisible();
        cell->setLabelText("Port");
        cell->setValueText("80");
        // Set after the texts, so the log starts with the first editing step.
        cell->setDelegate(recorder);
        cell->layoutIfNeeded();
    }
};


TEST(MPEditControlCell, TheDelegateJudgesKeystrokesAndTheFinalTextIsRestoredWhenRefused)
{
    EditScreen s;
    s.recorder->acceptFinal = false;
    ASSERT_TRUE(s.cell->becomeFirstResponder());
    s.window->typeText("8");
    s.window->typeText("!"); // refused keystroke
    EXPECT_EQ(s.cell->valueText(), "808");
    // Arrives as one change, so the log below has a single "808->808080".
    s.window->typeText("080");
    EXPECT_EQ(s.cell->valueText(), "808080");
    EXPECT_TRUE(s.cell->resignFirstResponder());
    EXPECT_EQ(s.cell->valueText(), "80"); // refused: back to the text from the start
    EXPECT_EQ(s.cell->originalValueText(), "80");
    EXPECT_EQ(s.recorder->calls, (std::vector<std::string> {
                                     "begin", "change 80->808", "change 808->808!", "change 808->808080",
                                     "change 80->808080", "end" }));
    s.recorder->calls.clear();
    ASSERT_TRUE(s.cell->becomeFirstResponder());
    EXPECT_TRUE(s.cell->resignFirstResponder()); // unchanged: nothing new to judge
    EXPECT_EQ(s.recorder->calls, (std::vector<std::string> { "begin", "end" }));
}

TEST(MPEditControlCell, WithoutAJudgeEveryKeystrokeAndTheFinalTextAreKept)
{
    EditScreen s;
    s.recorder->judges = false;
    ASSERT_TRUE(s.cell->becomeFirstResponder());
    // The recorder would refuse this if asked; with judges off it is not asked.
    s.window->typeText("!!");
    s.window->pressReturn();
    EXPECT_EQ(s.cell->valueText(), "80!!");
    // Return has already reported the change, so the new text is now the one to compare with.
    EXPECT_EQ(s.cell->originalValueText(), "80!!");
    s.cell->setLabelText(std::nullopt);
    s.cell->setValueText(std::nullopt);
    EXPECT_EQ(s.cell->labelText(), "Port");
    EXPECT_EQ(s.cell->valueText(), "80!!");
}

TEST(MPEditControlCell, TitleAndFieldShareTheRowAtTheOffsets)
{
    EditScreen s;
    // The expected places rest on an offset of 15, used three times across the row.
    const Rect title = s.cell->titleLabel()->frame(), field = s.cell->valueTextField()->frame();
    EXPECT_EQ(title.origin.x, 15);
    EXPECT_NEAR(field.origin.x + field.size.width, 320 - 15, 0.01);
    EXPECT_NEAR(field.size.width, 320 - 3 * 15 - title.size.width, 0.01);
}

} // namespace edit_cell_test
