// The job history's rows and screen, and the settings' e-mail printing
// section.

#include <gtest/gtest.h>

#include "cloudprint/history/MPCPPrintJobHistoryManager.h"
#include "cloudprint/screens/CloudPrintScreensTestSupport.h"
#include "cloudprint/screens/MPPrintJobHistoryCell.h"
#include "cloudprint/screens/MPPrintJobHistoryViewController.h"
#include "cloudprint/screens/MPSettingsWendraSection.h"
#include "core/values/MPDateFormat.h"
#include "platform/foundation/Bundle.h"

using namespace cloudprint_screens_testing;

namespace job_history_test {

// An absent state or date stays nullopt instead of becoming an empty string, so a case can tell a
// missing date from one that cannot be read.
std::shared_ptr<GBCloudPrintPrintJob> job(const std::string& name, const std::optional<std::string>& state,
    const std::optional<std::string>& created, const std::optional<std::string>& completed = std::nullopt)
{
    auto job = std::make_shared<GBCloudPrintPrintJob>();
    auto description = std::make_shared<GBCloudPrintPrintJobDescription>();
    description->jobName = name;
    job->setJobDescription(description);
    auto status = std::make_shared<GBCloudPrintPrintJobStatus>();
    status->state = state;
    status->dateTimeAtCreation = created;
    status->dateTimeAtCompleted = completed;
    job->setStatus(status);
    return job;
}

// The short date and time of the English table for a UTC time, shown in
// the local zone (the same text MPDateFormat gives for the instant).
std::string shortText(const std::string& isoUTC)
{
    // XXX takes the trailing Z as a zero offset. A text that does not parse gives "?", so the
    // comparison fails with something readable.
    auto date = MPDateFormat::parse(isoUTC, "yyyy-MM-dd'T'HH:mm:ssXXX");
    return date ? MPDateFormat::format(*date, "M/d/yy, h:mm a") : std::string("?");
}

} // namespace job_history_test

using namespace job_history_test;

TEST(PrintJobHistoryCell, RowsSayWhatTheJobDoes)
{
    const std::string created = "2026-12-14T09:05:00Z";
    const std::string done = "2026-12-14T09:07:00Z";
    struct Case {
        std::shared_ptr<GBCloudPrintPrintJob> job;
        std::string submit, state;
        bool controlHidden, controlEnabled;
    };
    // The localized text is a pattern, and fill puts the date in place of its two-character %@.
    // The pattern must contain %@: without it find gives npos and replace throws
    // std::out_of_range.
    const std::string submitted = platform::localized("cSubmittedColon%@");
    auto fill = [&](const std::string& date) {
        std::string text = submitted;
        text.replace(text.find("%@"), 2, date);
        return text;
    };
    auto completedJob = job("report.pdf", "Completed", created, done);
    // A completed job blanks the submit line and puts the completion time after the state.
    // Canceling keeps the control visible but disabled, while Completed and Aborted hide it. Held
    // appears as the raw state. An unreadable date and a missing one both leave the submit text
    // with an empty date.
    const std::vector<Case> cases {
        { completedJob, "", completedJob->status()->localizedState() + ": " + shortText(done), true, true },
        { job("a.pdf", "Processing", created), fill(shortText(created)), platform::localized("cProcessingEllipsis"), false, true },
        { job("b.pdf", "Canceling", created), fill(shortText(created)), platform::localized("cCancelingEllipsis"), false, false },
        { job("c.pdf", "Held", "not a date"), fill(""), "Held", false, true },
        { job("d.pdf", "Aborted", std::nullopt), fill(""), job("x", "Aborted", std::nullopt)->status()->localizedState(), true, true },
    };
    // One cell takes all the jobs in turn, so an update has to undo what the previous one set: the
    // control hidden for the Completed job must be back for Processing.
    auto cell = MPPrintJobHistoryCell::create();
    for (const Case& c : cases) {
        cell->updateWithPrintJob(*c.job, false);
        EXPECT_EQ(cell->nameLabel().text(), c.job->jobDescription()->jobName.value_or(""));
        EXPECT_EQ(cell->submitDateLabel().text(), c.submit) << c.job->status()->state.value_or("");
        EXPECT_EQ(cell->stateLabel().text(), c.state);
        EXPECT_EQ(cell->cancelControl().isHidden(), c.controlHidden);
        EXPECT_EQ(cell->cancelControl().enabled(), c.controlEnabled);
    }
    // The rows above show an empty date both for a missing and for an unreadable one. Here the two
    // differ: nullopt for no input, an empty string for input that does not parse.
    EXPECT_EQ(MPPrintJobHistoryCell::dateStringFromXMLDateString(std::nullopt), std::nullopt);
    EXPECT_EQ(MPPrintJobHistoryCell::dateStringFromXMLDateString(std::string("soon")), std::string());
}

// The expected offsets amount to 22 points a line in a row 70 high: three lines take 66 and leave
// (70 - 66) / 2 = 2 above, two take 44 and leave 13, one takes 22 and leaves 24.
TEST(PrintJobHistoryCell, LinesAreCentredInTheRow)
{
    auto cell = MPPrintJobHistoryCell::create();
    cell->setFrame({ { 0, 0 }, { 320, 70 } });
    struct Case {
        std::shared_ptr<GBCloudPrintPrintJob> job;
        std::size_t lines;
        double firstY;
    };
    // The line count follows from which texts are empty. Processing has a name, a submit date and
    // a state; Completed has no submit text, so two remain; with an empty name as well, one is
    // left.
    for (const Case& c : { Case { job("a.pdf", "Processing", "2026-12-14T09:05:00Z"), 3, 2 },
             Case { job("b.pdf", "Completed", "2026-12-14T09:05:00Z", "2026-12-14T09:06:00Z"), 2, 13 },
             Case { job("", "Completed", std::nullopt, std::nullopt), 1, 24 } }) {
        cell->updateWithPrintJob(*c.job, false);
        cell->layoutSubviews();
        auto labels = cell->labelsToLayout();
        ASSERT_EQ(labels.size(), c.lines);
        EXPECT_DOUBLE_EQ(labels.front()->frame().origin.y, c.firstY);
    }
}

// Cancelling takes two taps. The first arms the cell and makes the cancel button the current one,
// the second asks the delegate to cancel, and removeCancelActivated() disarms the cell and reports
// that too.
TEST(PrintJobHistoryCell, CrossArmsThenCancelAsksToCancel)
{
    struct Listener : MPPrintJobHistoryCellDelegate {
        int activated { 0 }, deactivated { 0 }, cancels { 0 };
        void printJobHistoryCellCancelWasActivated(MPPrintJobHistoryCell&) override { ++activated; }
        void printJobHistoryCellCancelWasDeactivated(MPPrintJobHistoryCell&) override { ++deactivated; }
        void printJobHistoryCellWantsToCancelJob(MPPrintJobHistoryCell&) override { ++cancels; }
    };
    auto listener = std::make_shared<Listener>();
    auto cell = MPPrintJobHistoryCell::create();
    cell->setDelegate(listener);
    cell->updateWithPrintJob(*job("a.pdf", "Processing", std::nullopt), false);
    // The cross is where a tap at its centre reaches it.
    cell->setFrame({ { 0, 0 }, { 320, 70 } });
    cell->layoutIfNeeded();
    auto cross = cell->cancelControl().button();
    ASSERT_TRUE(cross);
    // hitTest is given a point in the cell's coordinates, so the cross's bounds are converted to
    // the cell first. The layout pass above must have placed the cross by then.
    const platform::Rect crossFrame = cross->convertRectTo(cross->bounds(), cell.get());
    EXPECT_EQ(cell->hitTest(crossFrame.center(), nullptr), cross);
    cell->cancelControl().tapButton();
    EXPECT_EQ(listener->activated, 1);
    EXPECT_TRUE(cell->cancelState());
    EXPECT_EQ(cell->cancelControl().button(), cell->cancelControl().cancelButton());
    cell->cancelControl().tapButton();
    EXPECT_EQ(listener->cancels, 1);
    cell->removeCancelActivated();
    EXPECT_EQ(listener->deactivated, 1);
    EXPECT_FALSE(cell->cancelState());
}

TEST(PrintJobHistoryScreen, SignedOutShowsOnlyTheRegistrationMessage)
{
    Stage stage;
    auto manager = MPCPPrintJobHistoryManager::sharedPrintJobHistoryManager();
    manager->reset();
    auto screen = MPPrintJobHistoryViewController::create();
    EXPECT_EQ(manager->jobsLimit(), MPPrintJobHistoryViewController::kPageSize);
    // Seven days in seconds: 7 * 24 * 3600 = 604800. Both settings are in place on the shared
    // manager once create() returns, before the view is loaded.
    EXPECT_DOUBLE_EQ(manager->jobsTimeInterval(), 604800);
    (void)screen->view();
    screen->viewWillAppear(false);
    EXPECT_TRUE(screen->registrationIsNeededViewController());
    EXPECT_FALSE(manager->isStarted());
    EXPECT_TRUE(screen->jobs().empty());
    screen->viewWillDisappear(false);
}

TEST(PrintJobHistoryScreen, JobsHeldAlreadyAreListedWithCancellingOnesArmed)
{
    Stage stage;
    auto manager = MPCPPrintJobHistoryManager::sharedPrintJobHistoryManager();
    manager->reset();
    manager->registerJob(job("a.pdf", "Processing", "2026-12-14T09:05:00Z"));
    manager->registerJob(job("b.pdf", "Canceling", "2026-12-14T10:05:00Z"));
    auto screen = MPPrintJobHistoryViewController::create();
    // The manager's own list is the reference, so the test does not depend on how it orders the
    // two jobs. A size mismatch stops the test before the loop indexes both lists.
    ASSERT_EQ(screen->jobs().size(), manager->jobs().size());
    for (std::size_t i = 0; i < screen->jobs().size(); ++i) {
        EXPECT_EQ(screen->jobs()[i].job, manager->jobs()[i]);
        EXPECT_EQ(screen->jobs()[i].cancelActivated, manager->jobs()[i]->status()->state == std::optional<std::string>("Canceling"));
    }
    // A new sign-in starts over.
    stage.center->initiateAuthorizationWithEmail("user@example.com");
    EXPECT_TRUE(screen->jobs().empty());
    // The manager is shared by the tests, so the two jobs are cleared for whichever test comes
    // next.
    manager->reset();
}

TEST(SettingsWendraSection, EntriesNeedAnEmailPrinter)
{
    Stage stage;
    struct Listener : MPTableViewSectionDelegate {
        int reloads { 0 };
        void tableViewSectionNeedsReload(MPTableViewSection&) override { ++reloads; }
        bool implementsNeedsReload() const override { return true; }
    };
    auto listener = std::make_shared<Listener>();
    auto section = std::make_shared<MPSettingsWendraSection>();
    section->setDelegate(listener);
    section->update();
    EXPECT_TRUE(section->cells().empty()) << "no current printer";
    EXPECT_EQ(listener->reloads, 1);
    ASSERT_EQ(section->itemsMap().size(), 2u);
    EXPECT_EQ(section->itemsMap()[0].name, platform::localized("cVQWendra"));
    EXPECT_EQ(section->itemsMap()[1].name, platform::localized("cVQWendraJobs"));
    // Without a current printer update() leaves the section empty, though it still asks for a
    // reload and fills itemsMap(). Calling setupCells() directly builds the two rows, in the order
    // of that map, so row 1 is the jobs entry.
    section->setupCells();
    ASSERT_EQ(section->cells().size(), 2u);
    EXPECT_EQ(section->contentViewControllerForRowAtIndex(1)->objectClass().name(), "MPPrintJobHistoryViewController");
}

TEST(SettingsWendraSection, RegistrationURLsMatchByPrefix)
{
    Stage stage;
    auto section = std::make_shared<MPSettingsWendraSection>();
    struct Case {
        const char* url;
        bool handled;
    };
    for (const Case& c : { Case { "wexmoor://rEdaDi", true }, Case { "wexmoor://rEdaDiiPhone?vc=12", true },
             Case { "wexmoor://rEdaDi/path?x=1", true }, Case { "wexmoor://rEda", false }, Case { "wexmoor://home", false },
             Case { "https://rEdaDi.example.com/", false } }) {
        const auto url = *platform::URL::parse(c.url);
        EXPECT_EQ(section->canHandleURL(url), c.handled) << c.url;
        // Both calls must agree: a URL the section claims has to yield a screen, and one it
        // refuses must yield null.
        EXPECT_EQ(section->contentViewControllerForURL(url) != nullptr, c.handled) << c.url;
    }
}
