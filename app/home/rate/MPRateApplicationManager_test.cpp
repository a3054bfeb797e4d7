// The rate prompt: when it comes, what each answer stores and sends, and
// what going to the background does, as sequences of successes, failures
// and taps on the prompt's buttons.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "app/analytics/MPGANEnvironment.h"
#include "app/home/rate/MPRateApplicationManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ApplicationWindows.h"
#include "ui/testing/UITestStage.h"

namespace rate_manager_test {

// Runs the real manager on a window stage with a temporary container, and records the rate-dialog
// events by replacing the analytics transport.
class RatePrompt : public ::testing::Test {
protected:
    void SetUp() override
    {
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(mutex);
            if (hit.count("&ec") && hit.at("&ec") == "Rate app dialog shown")
                actions.push_back(hit.count("&ea") ? hit.at("&ea") : "<none>");
        });
        // Tracking goes on only after the recording transport is in place, and TearDown turns it
        // off before taking the transport away.
        MPGANEnvironment::environment().enableGATracking(true);
    }
    void TearDown() override
    {
        MPGANEnvironment::environment().enableGATracking(false);
        // The lambda captures this fixture while the client is a shared instance, so it must be
        // gone before the fixture is destroyed.
        MPGANClient::sharedInstance()->setTransport(nullptr);
    }

    // S: a success, F: a failure, L/R/N: "later", "rate", "no" on the
    // prompt, B: the application goes to the background. Gives the
    // numbers of the successes that brought the prompt.
    std::vector<int> play(MPRateApplicationManager& manager, const std::string& steps)
    {
        std::vector<int> prompted;
        // Only S steps are numbered, so failures and taps do not shift the expected numbers, and
        // each call of play starts again from 1.
        int successes = 0;
        for (char step : steps) {
            switch (step) {
            case 'S':
                ++successes;
                if (manager.showRateDialogIfRequired(nullptr, 0)) {
                    // Even a delay of 0 goes through the run loop, so the loop has to spin until
                    // the alert is visible before a following tap can find it.
                    EXPECT_TRUE(platform::testing::spinUntil([&] { return manager.alertView() && manager.alertView()->isVisible(); }, 10));
                    prompted.push_back(successes);
                }
                break;
            case 'F':
                manager.resetCounter();
                break;
            case 'L':
                tap("Later");
                break;
            case 'R':
                tap("Rate the app");
                break;
            case 'N':
                tap("No, thanks");
                break;
            case 'B':
                // The notification goes through the center and not straight to the manager, so
                // this step also checks that showing the prompt started the observing.
                platform::NotificationCenter::defaultCenter().post(platform::Notification { platform::kApplicationDidEnterBackgroundNotification, nullptr, nullptr, {} });
                break;
            default:
                ADD_FAILURE() << "unknown step " << step;
            }
        }
        return prompted;
    }
    void tap(const std::string& title)
    {
        // A missing prompt and a presented controller of another type both give null here, and the
        // assertion then leaves tap, though play goes on with the next step.
        auto* alert = dynamic_cast<platform::AlertController*>(stage.root->presentedViewController());
        ASSERT_NE(alert, nullptr) << "no prompt to answer";
        for (const auto& action : alert->actions()) {
            if (action->title() != title)
                continue;
            auto button = alert->buttonForAction(action.get());
            auto point = button->convertPointTo(button->bounds().center(), nullptr);
            // Time only moves forward: the first tap is at 2 with a tick at 3, the second at 4
            // with a tick at 5.
            time += 2;
            platform::ApplicationWindows::shared().tap(point, time);
            platform::ApplicationWindows::shared().tick(time + 1);
            return;
        }
        ADD_FAILURE() << "no button " << title;
    }
    std::vector<std::string> sentActions()
    {
        std::lock_guard lock(mutex);
        return actions;
    }
    // Reads the defaults and not the manager's members, so a value that was never saved fails the
    // test.
    static int stored(const char* key) { return static_cast<int>(platform::UserDefaults::standardUserDefaults()->integerForKey(key)); }

    std::mutex mutex;
    std::vector<std::string> actions;
    ui_testing::MainWindowStage stage;
    double time { 0 };
    platform::testing::TemporaryContainer m_container;
};

TEST_F(RatePrompt, Sequences)
{
    struct Case {
        const char* steps;
        std::vector<int> prompted;
        int state;
        int trigger;
        std::vector<std::string> actions;
    };
    // In "SLSSSLSSSSSL" the first success meets trigger 0 and prompts. Successes 2 and 3 count to
    // 1 and 2, and the 4th prompts at trigger 2; successes 5 to 8 count to 4, and the 9th prompts
    // at trigger 4. In "SLSSFSSSL" the F sets the count of 2 back to 0, so successes 4 and 5 count
    // again and the 6th prompts.
    const Case cases[] = {
        // The first success asks at once and stores the trigger 2 with the answer.
        { "SL", { 1 }, MPRateApplicationStatePostponed, 2, { "Manager postponed" } },
        // After "later" two successes pass and the third asks; then every fifth.
        { "SLSSSLSSSSSL", { 1, 4, 9 }, MPRateApplicationStatePostponed, 4, { "Manager postponed", "Manager postponed", "Manager postponed" } },
        // A failure restarts the count.
        { "SLSSFSSSL", { 1, 6 }, MPRateApplicationStatePostponed, 4, { "Manager postponed", "Manager postponed" } },
        // Rated or declined: never again.
        { "SRSSSSSS", { 1 }, MPRateApplicationStateRated, 2, { "Manager rated" } },
        { "SNSSSSSS", { 1 }, MPRateApplicationStateDeclined, 2, { "Manager canceled" } },
        // To the background while asking: postponed, without an event.
        { "SB", { 1 }, MPRateApplicationStatePostponed, 2, {} },
    };
    for (const auto& c : cases) {
        {
            std::lock_guard lock(mutex);
            actions.clear();
        }
        // The list of opened addresses grows across the cases, so each case compares only the
        // difference from its start.
        auto openedBefore = platform::Application::sharedApplication()->openedURLs().size();
        // The manager of the previous case was destroyed at the end of its loop pass and stopped
        // observing, so a B step reaches only this one.
        auto manager = std::make_shared<MPRateApplicationManager>();
        manager->resetManager(); // a fresh installation
        EXPECT_EQ(play(*manager, c.steps), c.prompted) << c.steps;
        EXPECT_EQ(manager->state(), c.state) << c.steps;
        EXPECT_EQ(stored(kRateApplicationManagerStateKey), c.state) << c.steps;
        EXPECT_EQ(stored(kRateApplicationManagerTriggerCounterKey), c.trigger) << c.steps;
        EXPECT_EQ(sentActions(), c.actions) << c.steps;
        EXPECT_EQ(stage.root->presentedViewController(), nullptr) << c.steps;
        auto opened = platform::Application::sharedApplication()->openedURLs();
        bool rated = c.state == MPRateApplicationStateRated;
        EXPECT_EQ(opened.size() - openedBefore, rated ? 1u : 0u) << c.steps;
        // EXPECT_EQ does not stop the test, so the empty check protects back() when no address was
        // opened.
        if (rated && !opened.empty()) {
            EXPECT_EQ(opened.back(), kMPApplicationStorePageAddress);
        }
    }
}

TEST_F(RatePrompt, ResettingTheManagerMakesThePromptPossibleAgain)
{
    auto manager = std::make_shared<MPRateApplicationManager>();
    EXPECT_EQ(play(*manager, "SN"), std::vector<int> { 1 });
    EXPECT_FALSE(manager->showRateDialogIfRequired(nullptr, 0));
    manager->resetManager();
    EXPECT_EQ(manager->state(), 0);
    EXPECT_EQ(stored(kRateApplicationManagerCounterKey), 0);
    // The reset put the trigger back to 0 as well as the state, so the very first success prompts
    // again.
    EXPECT_EQ(play(*manager, "SL"), std::vector<int> { 1 });
}

} // namespace rate_manager_test
