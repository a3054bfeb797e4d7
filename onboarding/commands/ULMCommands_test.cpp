// Printer facts and printer commands through a scripted device interface,
// the dispatcher's bookkeeping, and running lists of actions and exit
// actions (without the service: nothing is published here).

#include <gtest/gtest.h>

#include "onboarding/commands/ULMActions.h"
#include "onboarding/commands/ULMPrinterCommandTasks.h"
#include "onboarding/framework/ULMError.h"
#include "onboarding/testing/OnboardingTestDoubles.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace ulm_commands_test {

using onboarding_testing::ScriptedDeviceInterface;
using onboarding_testing::TableTaskHost;
using platform::Value;
using platform::testing::spinUntil;

// Starts the task and spins the run loop until it completes. On a timeout the expectation fails
// without ending the test and null comes back, so callers assert the result before reading it.
ULMResultPtr run(const ULMTaskPtr& task)
{
    ULMResultPtr result;
    // A flag of its own, because a task may complete with a null result.
    bool done = false;
    task->startWithCompletionBlock([&](const ULMResultPtr& r) {
        result = r;
        done = true;
    });
    EXPECT_TRUE(spinUntil([&] { return done; }, 10));
    return result;
}

// An action needs a result address, but no action here is run with publishing on, so nothing is
// sent to it. The text has to parse, as the outcome is dereferenced unchecked.
platform::URL resultURL() { return *platform::URL::parse("https://svc.example.com/results/1"); }

TEST(ULMDeviceInfoFetching, FactsAndFailures)
{
    // errorCode is in the device interface's numbering and expectedError in ULMError's. underlying
    // tells whether the device's error must be kept inside the new one.
    struct Case {
        bool productNumber;
        std::optional<int> errorCode;
        bool provided;
        std::optional<int> expectedError; // none: the facts
        bool underlying;
    };
    // The product number decides: with it, even a device error 4 gives the facts. Without it, 3
    // becomes 8 and 4 becomes 9, both keeping the device's error. Error 1, no error at all and a
    // command that is not provided all become 6 with nothing underneath.
    const Case cases[] = {
        { true, std::nullopt, true, std::nullopt, false },
        { true, 4, true, std::nullopt, false }, // the facts win over the error
        { false, 3, true, 8, true },
        { false, 4, true, 9, true },
        { false, 1, true, 6, false },
        { false, std::nullopt, true, 6, false },
        { true, std::nullopt, false, 6, false },
    };
    for (const Case& c : cases) {
        auto device = std::make_shared<ScriptedDeviceInterface>();
        device->providesFacts = c.provided;
        // Takes away just this one fact; the others stay, which shows that they do not make the
        // fetch succeed by themselves.
        if (!c.productNumber)
            device->facts.remove("productNumber");
        if (c.errorCode)
            device->factsError = ScriptedDeviceInterface::error(*c.errorCode);
        auto result = run(std::make_shared<ULMDeviceInfoFetchingTask>(device));
        ASSERT_TRUE(result);
        if (!c.expectedError) {
            EXPECT_FALSE(result->error());
            auto facts = result->value().as<ULMDeviceInfo>();
            ASSERT_TRUE(facts);
            EXPECT_EQ(facts->modelName(), "Example Printer 1000");
            // The checks below read the error, which is null for a successful row.
            continue;
        }
        ASSERT_TRUE(result->error());
        EXPECT_TRUE(result->error()->is(ULMError::kDomain, *c.expectedError));
        EXPECT_EQ(result->error()->underlyingError() != nullptr, c.underlying);
    }
}

TEST(ULMDeviceInfo, RepresentationHoldsThePresentFactsWithTheirTypes)
{
    ULMDeviceInfo facts;
    facts.setFact("productNumber", "PN-1");
    facts.setFact("serialNumber", "SN-1");
    // An unknown name is dropped without failing: the representation compared next does not
    // contain it.
    facts.setFact("notAFact", "x");
    EXPECT_EQ(facts.representation(), Value::dictionary({ { "productNumber", "PN-1" }, { "serialNumber", "SN-1" } }));
    facts.setFact("supplyLevels", Value::array({ 40, 75 }));
    facts.setFact("hddClaimStatus", true);
    EXPECT_EQ(facts.representation()["supplyLevels"], Value::array({ 40, 75 }));
    // The flag has to stay a boolean and not turn into a number or text.
    EXPECT_TRUE(facts.representation()["hddClaimStatus"].isBoolean());
    // Pins the number of known facts; adding or removing a key means changing this figure too.
    EXPECT_EQ(ULMDeviceInfo::keys().size(), 26u);
    ULMDeviceInfo empty;
    EXPECT_FALSE(empty.hasAllRequiredAttributes());
    // Setting the product number alone is enough, so no other fact is required. Its text may even
    // be empty: presence counts, not content.
    empty.setFact("productNumber", "");
    EXPECT_TRUE(empty.hasAllRequiredAttributes());
}

// Each printer command through the dispatcher, as the service would send it.
TEST(ULMPrinterCommands, CompletionCodesAndInputs)
{
    // One command sent with params to a scripted device. deviceError is what the device answers
    // and code is the completion code expected from it. executed is the device's own record of the
    // command with the settings it received, so it checks the translation of the parameters as
    // well.
    struct Case {
        const char* command;
        Value params;
        std::optional<int> deviceError;
        bool provided;
        int code;
        Value value;
        const char* executed; // nullptr: the command never ran
    };
    const Value none;
    // Option words match in any case: "yes" gives state 0, "No" 1 and "NOTIFY" 2; other words or a
    // number give -4 before the device is reached. Device error 4 gives -2, 3 gives -3 and 1 gives
    // -6. Error 5 is -8 for EnableWebServices but -6 for ConfigDeviceAnalytics. A command that is
    // not provided gives -1, as an unknown one does. Analytics needs at least one usable
    // parameter, and the text "25" arrives as the number 25. EnableWebServices accepts an array as
    // parameters, and without a printer identifier its value is empty text, not null.
    const Case cases[] = {
        { "ConfigAutoFWUpdate", Value::dictionary({ { "option", "yes" } }), std::nullopt, true, 0, none, "ConfigAutoFWUpdate state=0" },
        { "ConfigAutoFWUpdate", Value::dictionary({ { "option", "No" } }), std::nullopt, true, 0, none, "ConfigAutoFWUpdate state=1" },
        { "ConfigAutoFWUpdate", Value::dictionary({ { "option", "NOTIFY" } }), std::nullopt, true, 0, none, "ConfigAutoFWUpdate state=2" },
        { "ConfigAutoFWUpdate", Value::dictionary({ { "option", "Sometimes" } }), std::nullopt, true, -4, none, nullptr },
        { "ConfigAutoFWUpdate", Value::dictionary({ { "option", 1 } }), std::nullopt, true, -4, none, nullptr },
        { "ConfigAutoFWUpdate", Value::dictionary({ { "option", "Yes" } }), 4, true, -2, none, "ConfigAutoFWUpdate state=0" },
        { "ConfigAutoFWUpdate", Value::dictionary({ { "option", "Yes" } }), 3, true, -3, none, "ConfigAutoFWUpdate state=0" },
        { "ConfigAutoFWUpdate", Value::dictionary({ { "option", "Yes" } }), 1, true, -6, none, "ConfigAutoFWUpdate state=0" },
        { "ConfigAutoFWUpdate", Value::dictionary({ { "option", "Yes" } }), std::nullopt, false, -1, none, nullptr },
        { "EnableWebServices", Value::dictionary(), std::nullopt, true, 0, Value(""), "EnableWebServices" },
        { "EnableWebServices", Value::array(), 5, true, -8, none, "EnableWebServices" },
        { "EnableWebServices", Value::dictionary(), 4, true, -2, none, "EnableWebServices" },
        { "EnableWebServices", Value::dictionary(), std::nullopt, false, -1, none, nullptr },
        { "ConfigDeviceAnalytics", Value::dictionary({ { "numberOfEmployeesMax", "25" } }), std::nullopt, true, 0, none,
            "ConfigDeviceAnalytics consent=null purpose=null min=null max=25" },
        { "ConfigDeviceAnalytics", Value::dictionary({ { "userConsent", "optedIn" }, { "devicePurpose", "business" }, { "numberOfEmployeesMin", 1 } }), std::nullopt, true, 0, none,
            "ConfigDeviceAnalytics consent=\"optedIn\" purpose=\"business\" min=1 max=null" },
        { "ConfigDeviceAnalytics", Value::dictionary({ { "other", 1 } }), std::nullopt, true, -4, none, nullptr },
        { "ConfigDeviceAnalytics", Value::dictionary({ { "numberOfEmployeesMin", Value::array() } }), std::nullopt, true, -4, none, nullptr },
        { "ConfigDeviceAnalytics", Value::dictionary({ { "userConsent", "optedOut" } }), 5, true, -6, none, "ConfigDeviceAnalytics consent=\"optedOut\" purpose=null min=null max=null" },
        { "SetInkSubscriptionDeclare", Value::dictionary({ { "declare", "declined" } }), std::nullopt, true, 0, none, "SetInkSubscriptionDeclare declare=declined" },
        { "SetInkSubscriptionDeclare", Value::dictionary({ { "declare", 3 } }), std::nullopt, true, -4, none, nullptr },
        { "SetInkSubscriptionDeclare", Value::dictionary({ { "declare", "declined" } }), std::nullopt, false, -1, none, nullptr },
        { "NoSuchCommand", Value::dictionary(), std::nullopt, true, -1, none, nullptr },
    };
    // Device and dispatcher are new for each row, so scripted errors and the executed record do
    // not carry over.
    for (const Case& c : cases) {
        auto device = std::make_shared<ScriptedDeviceInterface>();
        device->provides[c.command] = c.provided;
        if (c.deviceError)
            device->scripts[c.command].error = ScriptedDeviceInterface::error(*c.deviceError);
        auto dispatcher = std::make_shared<ULMActionDispatcher>();
        ULMActionsRegistration::registerAllPrinterCommands(*dispatcher, device);
        // Publishing is off, so the performing task ends with the action's own result and its code
        // can be read directly.
        auto task = std::make_shared<ULMActionPerformingTask>(dispatcher, ULMAction(c.command, c.params, resultURL()), false);
        auto result = ULMActionResultOf(run(task));
        ASSERT_TRUE(result) << c.command;
        EXPECT_EQ(result->completionCode(), c.code) << c.command << " " << c.params;
        EXPECT_EQ(result->value(), c.value) << c.command;
        // Code and error must agree: an error is present exactly when the code is not 0.
        EXPECT_EQ(bool(result->error()), c.code != 0) << c.command;
        // A command the device answered with an error still counts as executed. Refused
        // parameters, unknown names and commands not provided must leave the record empty.
        if (c.executed)
            EXPECT_EQ(device->executed, std::vector<std::string> { c.executed }) << c.command;
        else
            EXPECT_TRUE(device->executed.empty()) << c.command;
    }
}

TEST(ULMPrinterCommands, PrinterIdentifierIsTheValueAndCancelReachesTheCommand)
{
    auto device = std::make_shared<ScriptedDeviceInterface>();
    device->scripts["EnableWebServices"].printerID = "cloud-0001";
    auto result = ULMActionResultOf(run(std::make_shared<ULMEnableWebServicesActionTask>(device)));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value(), Value("cloud-0001"));

    // The second task is cancelled straight after its start, before the run loop is spun again, so
    // its answer is still outstanding.
    auto task = std::make_shared<ULMEnableWebServicesActionTask>(device);
    bool called = false;
    task->startWithCompletionBlock([&](const ULMResultPtr&) { called = true; });
    task->cancel();
    // The cancel must be passed on to the device's command, not just silence the task.
    EXPECT_EQ(device->cancelled, 1);
    // Answers come in order: once a later command has answered, the
    // cancelled one's answer would have come too.
    ASSERT_TRUE(run(std::make_shared<ULMEnableWebServicesActionTask>(device)));
    EXPECT_FALSE(called);
}

TEST(ULMActionDispatcher, RecordsEveryRequestedCommandPerPrinter)
{
    auto host = std::make_shared<TableTaskHost>();
    // Two printers, to show that each request is written to every one of them.
    std::vector<platform::URL> printers { *platform::URL::parse("http://192.0.2.10/"), *platform::URL::parse("http://192.0.2.11/") };
    ULMActionDispatcher dispatcher(printers, host);
    // The task made here is not started; the test looks at the recording alone.
    dispatcher.registerActionHandlerForCommand("StopWebFrame", [](const Value&) -> ULMTaskPtr { return std::make_shared<ULMEmptyTask>(nullptr); });
    EXPECT_TRUE(dispatcher.makeActionTaskWithCommand("StopWebFrame", Value::dictionary()));
    // No task comes back for an unknown name, yet the name must appear in the record below.
    EXPECT_FALSE(dispatcher.makeActionTaskWithCommand("Unknown", Value::dictionary()));
    EXPECT_TRUE(dispatcher.makeActionTaskWithCommand("StopWebFrame", Value::dictionary()));
    EXPECT_FALSE(dispatcher.makeActionTaskWithCommand("", Value::dictionary()));
    // Four requests leave three entries: the unknown name is kept, the repeated one is listed
    // twice in request order, and the empty one is missing.
    for (const auto& uri : printers)
        EXPECT_EQ(host->deviceAttributeForName("ULMRequestedSetupCommands", uri), Value::array({ "StopWebFrame", "Unknown", "StopWebFrame" }));

    ULMActionDispatcher withoutHost(printers, nullptr);
    ULMActionDispatcher withoutPrinters({}, host);
    // Counted after the recording above, so a write by either of the next two dispatchers would
    // show as a difference. "X" is not empty, so it is the missing host or the missing printers
    // that prevents the write.
    auto before = host->writes.size();
    (void)withoutHost.makeActionTaskWithCommand("X", Value::dictionary());
    (void)withoutPrinters.makeActionTaskWithCommand("X", Value::dictionary());
    EXPECT_EQ(host->writes.size(), before);
}

TEST(ULMActionsExecution, RunsEveryActionWhateverEachGives)
{
    auto device = std::make_shared<ScriptedDeviceInterface>();
    // Error 1 makes this action fail with a general error that is not a server communication
    // error.
    device->scripts["EnableWebServices"].error = ScriptedDeviceInterface::error(1);
    auto dispatcher = std::make_shared<ULMActionDispatcher>();
    ULMActionsRegistration::registerAllPrinterCommands(*dispatcher, device);
    std::vector<ULMAction> actions {
        { "ConfigAutoFWUpdate", Value::dictionary({ { "option", "Yes" } }), resultURL() },
        { "EnableWebServices", Value::dictionary(), resultURL() },
        { "SetInkSubscriptionDeclare", Value::dictionary({ { "declare", "accepted" } }), resultURL() },
    };
    // Stopping on server errors is on, and the failing middle action must still not stop the list.
    auto result = run(std::make_shared<ULMActionsExecution>(actions, dispatcher, false, true));
    ASSERT_TRUE(result);
    // The list reports an empty success although its second action failed; each action's failure
    // stays with that action.
    EXPECT_FALSE(result->error());
    EXPECT_TRUE(result->value().isNull());
    // The third entry proves that the list went on after the failure.
    EXPECT_EQ(device->executed, (std::vector<std::string> { "ConfigAutoFWUpdate state=0", "EnableWebServices", "SetInkSubscriptionDeclare declare=accepted" }));

    // Publishing is on here, but with no actions there is nothing to publish and the list still
    // completes.
    auto empty = run(std::make_shared<ULMActionsExecution>(std::vector<ULMAction> {}, dispatcher, true, true));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->error());
}

TEST(ULMExitActions, OnlyPrinterCommandsAndNothingPublished)
{
    auto device = std::make_shared<ScriptedDeviceInterface>();
    // StartWebFrame is not one of the printer commands, so it ends as unknown. It comes first to
    // show that the action after it still runs.
    std::vector<ULMAction> exits {
        { "StartWebFrame", Value::dictionary({ { "url", "https://svc.example.com/page" } }), resultURL() },
        { "ConfigDeviceAnalytics", Value::dictionary({ { "userConsent", "optedOut" } }), resultURL() },
    };
    auto result = run(std::make_shared<ULMExitActionsPerformingTask>(exits, device));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->error());
    // The device saw the analytics command alone, with the parameters that were not given passed
    // as null.
    EXPECT_EQ(device->executed, (std::vector<std::string> { "ConfigDeviceAnalytics consent=\"optedOut\" purpose=null min=null max=null" }));
}

} // namespace ulm_commands_test
