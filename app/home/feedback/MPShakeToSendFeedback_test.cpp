// Shake to send feedback, driven as a user would: a shake (F5 in the
// desktop host) brings the prompt, its buttons lead to the form, typing
// switches Send and the placeholder, and sending hands one "Feedback"
// event to the analytics client even with the opt-in off.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "app/analytics/MPGANEnvironment.h"
#include "app/home/feedback/MPSendFeedbackManager.h"
#include "app/home/feedback/MPShakeManager.h"
#include "app/shell/MPFirstLaunchController.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/ApplicationWindows.h"
#include "ui/shell/MPModalActivityTask.h"
#include "ui/testing/UITestStage.h"

namespace shake_to_send_feedback_test {


// Puts a main view controller into a 320 by 568 window and connects a shake manager to it, so that
// the tests act through taps, typing and shakes on the window. Analytics hits are collected in a
// vector for the tests to look at.
class ShakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The transport stores each hit instead of sending it. The mutex is shared with
        // feedbackHits(), which reads the same vector.
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(mutex);
            hits.push_back(hit);
        });
        // Not the first launch: the set-up screen would hold shakes back.
        platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
        controller = std::make_shared<MPMainViewController>();
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
        delegate->root = controller;
        platform::Application::sharedApplication()->setDelegate(delegate);
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        // The root controller is the shake source.
        manager = MPShakeManager::create(controller);
        manager->startTrackingShakeEvents();
    }
    void TearDown() override
    {
        // The form is closed while its window and the application delegate are still in place,
        // since a failed check can leave a test with the form open.
        if (auto form = MPSendFeedbackManager::defaultManager())
            form->hideSendFeedbackDialogWithCompletion(nullptr);
        // Releasing the manager also stops the observing, as its destructor does that.
        manager.reset();
        window->setHidden(true);
        platform::Application::sharedApplication()->setDelegate(nullptr);
        // The transport's closure captures the fixture, so it must not stay behind after the test.
        MPGANClient::sharedInstance()->setTransport(nullptr);
    }
    void tap(const std::shared_ptr<platform::View>& view)
    {
        auto point = view->convertPointTo(view->bounds().center(), nullptr);
        // Test time only moves forward. From 0, a first tap is at 2 and its tick at 3; the next
        // action is at 4. The second between tap and tick is longer than the prompt's 0.3 second
        // animation, so a prompt hidden by the tap is gone when tap() returns.
        time += 2;
        platform::ApplicationWindows::shared().tap(point, time);
        platform::ApplicationWindows::shared().tick(time + 1);
    }
    void shake()
    {
        // Uses the same clock as tap() but adds no tick: the manager creates its prompt during the
        // shake itself, so shakeController() can be checked straight away.
        time += 2;
        window->shake(time);
    }
    std::vector<MPGANHit> feedbackHits()
    {
        // The matches are copied under the lock, so the caller can read the result without holding
        // it.
        std::lock_guard lock(mutex);
        std::vector<MPGANHit> found;
        for (const auto& hit : hits)
            if (hit.count("&ec") && hit.at("&ec") == "Feedback")
                found.push_back(hit);
        return found;
    }
    MPSendFeedbackViewController* presentedForm()
    {
        // The form is the first controller inside a presented navigation controller. With nothing
        // presented, or something else, the cast gives null and so does this helper.
        auto* navigation = dynamic_cast<platform::NavigationController*>(controller->presentedViewController());
        if (!navigation || navigation->viewControllers().empty())
            return nullptr;
        return dynamic_cast<MPSendFeedbackViewController*>(navigation->viewControllers().front().get());
    }

    std::mutex mutex;
    std::vector<MPGANHit> hits;
    std::shared_ptr<ui_testing::MainViewControllerDelegate> delegate = std::make_shared<ui_testing::MainViewControllerDelegate>();
    std::shared_ptr<MPMainViewController> controller;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<MPShakeManager> manager;
    double time { 0 };
    platform::testing::TemporaryContainer m_container;
};

TEST_F(ShakeTest, AFreshInstallationHasShakesOnAndAStoredNoIsKept)
{
    // The manager made in SetUp() found no stored value and wrote the yes.
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->boolForKey(kMPShakeToSendFeedbackIsEnabledKey));
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShakeToSendFeedbackIsEnabledKey);
    // Building another manager runs the constructor's check again, now with a stored no, which has
    // to survive. It gets an observer of its own, so the shake below still goes through the
    // fixture's manager.
    auto second = MPShakeManager::create(std::make_shared<MPShakeEventsObserver>());
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults()->boolForKey(kMPShakeToSendFeedbackIsEnabledKey));
    shake();
    EXPECT_FALSE(manager->shakeController()) << "switched off: shakes are ignored";
}

// Runs one manager through cancel, interruption and send feedback in a row, because each way out
// has to clear shakeController() or the next shake would be refused.
TEST_F(ShakeTest, PromptSequences)
{
    shake();
    auto prompt = manager->shakeController();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->view()->window(), window.get());
    EXPECT_TRUE(prompt->hasModalActivity());

    shake(); // while the prompt is up: nothing new
    EXPECT_EQ(manager->shakeController(), prompt);

    tap(prompt->cancelButton);
    // The tap's tick has finished the hiding, so both the manager's pointer and the view's place
    // in the window are gone.
    EXPECT_FALSE(manager->shakeController());
    EXPECT_EQ(prompt->view()->superview(), nullptr);
    EXPECT_EQ(controller->presentedViewController(), nullptr);

    shake(); // after cancel: the prompt again
    prompt = manager->shakeController();
    ASSERT_TRUE(prompt);

    // An incoming request interrupts it; the next shake is answered again.
    auto activities = MPModalActivityTaskManaging::defaultManager();
    ASSERT_TRUE(activities);
    EXPECT_TRUE(activities->activeTasksCanBeInterrupted());
    // No tick is needed before the checks, as an interruption hides the prompt with a duration of
    // 0.
    activities->interruptActiveTasks();
    EXPECT_FALSE(manager->shakeController());
    EXPECT_EQ(controller->presentedViewController(), nullptr);
    shake();
    ASSERT_TRUE(manager->shakeController());

    tap(manager->shakeController()->sendFeedbackButton); // hidden first, then the form
    EXPECT_FALSE(manager->shakeController());
    ASSERT_NE(presentedForm(), nullptr);
    // The prompt has been released by now, so it is the manager's isDialogPresented() check that
    // refuses this shake.
    shake(); // while the form is up: nothing
    EXPECT_FALSE(manager->shakeController());
}

TEST_F(ShakeTest, TypingSwitchesSendAndThePlaceholderAndSendingSendsOneFeedbackEvent)
{
    // The test only means something with tracking off: the feedback event at the end has to arrive
    // all the same.
    ASSERT_FALSE(MPGANEnvironment::environment().isTrackingEnabled());
    shake();
    ASSERT_TRUE(manager->shakeController());
    tap(manager->shakeController()->sendFeedbackButton);
    auto* form = presentedForm();
    ASSERT_NE(form, nullptr);
    // Lays out the form just presented, since the taps below aim at the centres of its views.
    window->layoutIfNeeded();
    EXPECT_FALSE(form->sendButton->isEnabled());
    EXPECT_NE(form->placeholder()->superview(), nullptr);

    tap(form->textView);
    window->typeText("ab");
    EXPECT_TRUE(form->sendButton->isEnabled());
    EXPECT_EQ(form->placeholder()->superview(), nullptr);
    EXPECT_TRUE(form->hasModalActivity());
    EXPECT_FALSE(MPModalActivityTaskManaging::defaultManager()->activeTasksCanBeInterrupted()) << "the form holds text";
    // Two characters were typed, so two presses empty the text and both switches have to go back.
    window->pressBackspace();
    window->pressBackspace();
    EXPECT_FALSE(form->sendButton->isEnabled());
    EXPECT_NE(form->placeholder()->superview(), nullptr);
    window->typeText("   ");
    EXPECT_TRUE(form->sendButton->isEnabled()) << "blanks only are text too";
    // Removes the three blanks one by one, so that the label checked below is exactly the sentence
    // typed next.
    window->pressBackspace();
    window->pressBackspace();
    window->pressBackspace();
    window->typeText("Printing photos is easy");

    tap(form->sendButton);
    auto sent = feedbackHits();
    // Exactly one hit: none would mean the opt-in held it back, two that the form sent it twice.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("&el"), "Printing photos is easy");
    EXPECT_EQ(controller->presentedViewController(), nullptr);
    // The form closes at once, but the confirmation stays for kSentConfirmationSeconds, which is
    // 2. The limit of 10 leaves room for that and for the panel to leave its superview.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !MPSendFeedbackManager::defaultManager()->isDialogPresented()
        && !form->sentController()->viewIfLoaded()->superview(); }, 10));
}

TEST_F(ShakeTest, AnEmptyFormClosesOnAnInterruptionAsOnCancel)
{
    shake();
    tap(manager->shakeController()->sendFeedbackButton);
    auto* form = presentedForm();
    ASSERT_NE(form, nullptr);
    // With no text the form reports no modal activity, which is what lets it be interrupted; the
    // test above checks the opposite case with "ab" typed.
    EXPECT_TRUE(MPModalActivityTaskManaging::defaultManager()->activeTasksCanBeInterrupted());
    form->interruptModalActivity(); // what closing the modal screens asks of it
    EXPECT_EQ(controller->presentedViewController(), nullptr);
}

} // namespace shake_to_send_feedback_test
