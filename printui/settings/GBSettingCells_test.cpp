// The in-row setting cells: the orientation row (segments, print info,
// reports) and the two-valued switch row.

#include <gtest/gtest.h>

#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Window.h"
#include "printui/settings/GBOrientationCell.h"
#include "printui/settings/GBSwitchConfigurationCell.h"
#include "printui/settings/testing/SettingsTestKit.h"

namespace setting_cells_test {

using printui_settings_testing::ChangeRecorder;

// A window holding one cell, laid out as a table row would be.
struct CellStage {
    // The frame and the layout pass come before a tap because the tap point is worked out from the
    // laid-out segment rects.
    explicit CellStage(const std::shared_ptr<platform::TableViewCell>& cell)
    {
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 100 });
        window->makeKeyAndVisible();
        cell->setFrame({ 0, 0, 320, 44 });
        window->addSubview(cell);
        window->layoutIfNeeded();
    }
    // Takes the window off the screen when the stage goes out of scope, so stages built one after
    // another, as in a loop of cases, do not leave earlier windows showing.
    ~CellStage() { window->setHidden(true); }
    CellStage(const CellStage&) = delete;
    CellStage& operator=(const CellStage&) = delete;

    // Converts the segment's rect from the control's coordinates to the window's and taps its
    // centre, so the touch goes through the window as a finger's would. The control must be inside
    // this stage's window.
    void tapSegment(platform::SegmentedControl& control, int index)
    {
        auto rect = control.convertRectTo(control.segmentRect(index), window.get());
        // Each tap on a stage gets a later timestamp than the one before: the first is at 1, the
        // second at 2.
        time += 1;
        window->tap({ rect.midX(), rect.midY() }, time);
    }
    std::shared_ptr<platform::Window> window;
    double time { 0 };
};

class SettingCells : public ::testing::Test {
protected:
    // Declared first, so it is set up before the print info is made and torn down after it is
    // gone.
    platform::testing::TemporaryContainer m_container;
    std::shared_ptr<GBPrintInfo> m_info = printui_settings_testing::makePrintInfo(nullptr);
    std::shared_ptr<ChangeRecorder> m_recorder = std::make_shared<ChangeRecorder>();
};

// Shows the row, optionally changes the print info behind its back, then taps a segment. In the
// third case the row still shows 0 while the info already holds 1: tapping segment 1 moves the
// selection but changes nothing in the info, so no report may arrive.
TEST_F(SettingCells, TheOrientationRowShowsAndSetsTheOrientationAndReportsOnlyAChange)
{
    struct Case {
        const char* name;
        unsigned stored;       // the print info's orientation when the row shows
        unsigned changedTo;    // set elsewhere after the row showed
        int tapped;
        unsigned expected;
        bool reported;
    };
    const Case cases[] = {
        { "portrait to landscape", 0, 0, 1, 1, true },
        { "landscape to portrait", 1, 1, 0, 0, true },
        { "already landscape elsewhere", 0, 1, 1, 1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_info->setPrintOrientation(c.stored);
        auto cell = GBOrientationCell::create(m_info, { 0, 0, 320, 44 }, "GBOrientationCellID");
        cell->setDelegate(m_recorder);
        // The recorder is shared by the cases, so what an earlier one reported must be dropped
        // before counting.
        m_recorder->changes.clear();
        cell->update();
        EXPECT_EQ(cell->segmentedControl()->selectedSegmentIndex(), static_cast<int>(c.stored));
        // No update() follows, so in the third case the row goes into the tap with a stale
        // selection.
        m_info->setPrintOrientation(c.changedTo);
        CellStage stage(cell);
        stage.tapSegment(*cell->segmentedControl(), c.tapped);
        EXPECT_EQ(m_info->printOrientation(), c.expected);
        if (c.reported) {
            ASSERT_EQ(m_recorder->changes.size(), 1u);
            EXPECT_EQ(m_recorder->changes[0].notifier, cell.get());
            EXPECT_EQ(m_recorder->changes[0].name, "orientationMode");
            EXPECT_EQ(m_recorder->changes[0].from, platform::Value(c.stored));
            EXPECT_EQ(m_recorder->changes[0].to, platform::Value(c.expected));
        } else {
            EXPECT_TRUE(m_recorder->changes.empty());
        }
    }
}

// The first update() selects segment 1. The second meets 7, which matches no segment, and must
// keep 1 rather than clear the selection or select out of range.
TEST_F(SettingCells, AnUnknownOrientationLeavesTheSelectionAsItIs)
{
    m_info->setPrintOrientation(1);
    auto cell = GBOrientationCell::create(m_info, { 0, 0, 320, 44 }, "GBOrientationCellID");
    cell->update();
    m_info->setIntegerForKey(7, "orientation");
    cell->update();
    EXPECT_EQ(cell->segmentedControl()->selectedSegmentIndex(), 1);
    EXPECT_EQ(cell->textLabel().text(), "Orientation");
}

// The recorder's only owner is the inner block, so it is destroyed before the tap. The row must
// still write the orientation, and delegate() must then come back empty.
TEST_F(SettingCells, TheOrientationRowOutlivingItsDelegateStillWorks)
{
    auto cell = GBOrientationCell::create(m_info, { 0, 0, 320, 44 }, "GBOrientationCellID");
    {
        auto shortLived = std::make_shared<ChangeRecorder>();
        cell->setDelegate(shortLived);
    }
    m_info->setPrintOrientation(0);
    cell->update();
    CellStage stage(cell);
    // Under the address sanitizer a kept reference to the gone delegate fails here.
    stage.tapSegment(*cell->segmentedControl(), 1);
    EXPECT_EQ(m_info->printOrientation(), 1u);
    EXPECT_FALSE(cell->delegate());
}

// Checks both directions for each case: the switch writes its on and off values to the attributes,
// and update() reads the attribute back into the switch.
TEST_F(SettingCells, TheSwitchRowWritesItsValuesWithoutRevalidating)
{
    struct Case {
        const char* name;
        const char* setting;
        std::optional<platform::Value> onValue;
        std::optional<platform::Value> offValue;
        platform::Value expectedOn;
        platform::Value expectedOff;
    };
    const Case cases[] = {
        { "defaults", "switched", std::nullopt, std::nullopt, platform::Value(true), platform::Value(false) },
        // Colour modes the print info's validation would replace stand as written.
        { "configured", "colorMode", platform::Value("sepia"), platform::Value("infrared"), platform::Value("sepia"), platform::Value("infrared") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a missing attribute, which the first update() has to show as off.
        m_info->mutableAttributes().remove(c.setting);
        auto cell = GBSwitchConfigurationCell::create(m_info, { 0, 0, 320, 44 }, "switch");
        cell->setSettingName(c.setting);
        cell->setLabelText("Switched");
        if (c.onValue)
            cell->setSettingValueForOnState(*c.onValue);
        if (c.offValue)
            cell->setSettingValueForOffState(*c.offValue);
        cell->update();
        EXPECT_FALSE(cell->switchControl()->isOn()) << "a missing attribute shows off";
        // No tap is needed: changing the switch from code has to reach the print info as well, as
        // the attribute is read straight after.
        cell->switchControl()->setOn(true, false);
        EXPECT_EQ(m_info->attributes()[c.setting], c.expectedOn);
        cell->switchControl()->setOn(false, false);
        EXPECT_EQ(m_info->attributes()[c.setting], c.expectedOff);
        // The switch was just turned off, so only update() reading the on value from the
        // attributes can bring it back on.
        m_info->mutableAttributes().set(c.setting, c.expectedOn);
        cell->update();
        EXPECT_TRUE(cell->switchControl()->isOn());
        EXPECT_EQ(cell->labelText(), "Switched");
    }
}

} // namespace setting_cells_test
