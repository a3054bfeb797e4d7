// The printer simulator's web firmware update check, as the data-model
// client sees it: the state read, the "check" action written as the
// client encodes it, then "checking" for as many reads as the test
// scripted and the outcome after them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/resources/MPTOVAFirmwareUpdate.h"
#include "tova/testing/TOVASimulatorSession.h"

using testsupport::PrinterSimulator;
using tovatest::TOVASimulatorSession;

namespace firmware_update_check_test {

// Drives the simulator through the data-model client and then compares what the client saw with
// the simulator's own counters and log, so both ends of each exchange are checked.
class FirmwareUpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override { m_session.setUp(); }
    void TearDown() override { m_session.tearDown(); }

    static PrinterSimulator& printer() { return TOVASimulatorSession::printer(); }

    // The two fields compared together; the -1 defaults stand for a read that brought no object.
    struct State {
        int status { -1 };
        int type { -1 };
        bool operator==(const State&) const = default;
    };

    // One read of the state past the answer cache, as the set-up's check does.
    static State readState()
    {
        auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAFirmwareUpdateState::staticClass(),
            std::string(MPTOVAFirmwareUpdateState::kStatePath));
        // Each expected "checking" has to be a GET that reaches the simulator, because its
        // scripted count only falls when it answers one. A cached state would leave the count
        // where it was.
        request->setShouldBypassObjectCache(true);
        auto outcome = TOVASimulatorSession::run(request);
        EXPECT_FALSE(outcome.error) << outcome.error->localizedDescription();
        auto state = outcome.object<MPTOVAFirmwareUpdateState>();
        return state ? State { state->status(), state->type() } : State {};
    }

    static void sendAction(int action)
    {
        // A fresh object is sent with only its action set here, and it goes to the action path,
        // not to the path the state is read from.
        auto state = std::make_shared<MPTOVAFirmwareUpdateState>();
        state->setUpdateAction(action);
        auto outcome = TOVASimulatorSession::run(
            MPTOVARequest::requestToUpdateObject(state, MPTOVAFirmwareUpdateState::kStateActionPath, nullptr));
        EXPECT_FALSE(outcome.error) << outcome.error->localizedDescription();
    }

    // Nothing but the state and its action was touched: no update started,
    // no configuration written.
    static void expectOnlyTheStateTouched()
    {
        // The log reaches back to the last reset, so in the table test each case judges only its
        // own requests. GETs are let through at any path; another method has to name the action
        // path.
        for (const auto& request : printer().requests())
            if (request.method != "GET")
                EXPECT_EQ(request.path, MPTOVAFirmwareUpdateState::kStateActionPath) << request.method;
    }

private:
    TOVASimulatorSession m_session;
};

} // namespace firmware_update_check_test

using firmware_update_check_test::FirmwareUpdateCheckTest;

TEST_F(FirmwareUpdateCheckTest, ACheckReadsCheckingAsScriptedThenItsOutcome)
{
    using State = FirmwareUpdateCheckTest::State;
    const State idle { MPTOVAFirmwareUpdateStatusIdle, MPTOVAFirmwareUpdateTypeRecommended };
    const State checking { MPTOVAFirmwareUpdateStatusChecking, MPTOVAFirmwareUpdateTypeUnknown };
    // One row of the table: the script is the number of "checking" reads, the final status and the
    // final type, and the outcome is that end state as the client decodes it.
    struct Case {
        const char* label;
        PrinterSimulator::FirmwareCheckScript script;
        State outcome;
    } cases[] = {
        { "nothing to install after two reads", { 2, "notAvailable", "" },
            { MPTOVAFirmwareUpdateStatusNotAvailable, MPTOVAFirmwareUpdateTypeUnknown } },
        { "an optional update at the first read", { 0, "available", "optional" },
            { MPTOVAFirmwareUpdateStatusAvailable, MPTOVAFirmwareUpdateTypeOptional } },
        { "a mandatory update after five reads", { 5, "available", "mandatory" },
            { MPTOVAFirmwareUpdateStatusAvailable, MPTOVAFirmwareUpdateTypeMandatory } },
        { "the check failed", { 1, "checkFailed", "" }, { MPTOVAFirmwareUpdateStatusCheckFailed, MPTOVAFirmwareUpdateTypeUnknown } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Brings back the stored idle state and clears the check count and the log, without which
        // the second case would start from the first one's outcome.
        printer().reset();
        printer().scriptFirmwareCheck(c.script);
        EXPECT_EQ(readState(), idle) << "no check asked yet: the printer's own state";
        sendAction(MPTOVAFirmwareUpdateActionCheck);
        EXPECT_EQ(printer().firmwareChecks(), 1u);
        // With a script of 2, reads one and two give "checking" and the read after the loop gives
        // the outcome; with 0 the loop is skipped and the first read already has it.
        for (unsigned read = 0; read < c.script.checkingReads; ++read)
            EXPECT_EQ(readState(), checking) << "read " << read + 1;
        EXPECT_EQ(readState(), c.outcome);
        // The first outcome read ended the check, so this one is served from the stored document.
        EXPECT_EQ(readState(), c.outcome) << "the outcome stays";
        expectOnlyTheStateTouched();
    }

    // A second check runs again from "checking".
    sendAction(MPTOVAFirmwareUpdateActionCheck);
    // The last case's script is still in place, and its one check plus this one makes 2.
    EXPECT_EQ(printer().firmwareChecks(), 2u);
    EXPECT_EQ(readState(), checking);
}

TEST_F(FirmwareUpdateCheckTest, OnlyAScriptedCheckMovesTheState)
{
    using State = FirmwareUpdateCheckTest::State;
    const State idle { MPTOVAFirmwareUpdateStatusIdle, MPTOVAFirmwareUpdateTypeRecommended };
    // Without a script the PUT is handled as an ordinary document write at the action path, which
    // leaves the document at the state path alone.
    sendAction(MPTOVAFirmwareUpdateActionCheck);
    EXPECT_EQ(readState(), idle) << "no script: the check is stored, the state stays";
    EXPECT_EQ(printer().firmwareChecks(), 0u);

    printer().scriptFirmwareCheck({ 1, "notAvailable", "" });
    // The script is armed here, yet the simulator starts a check only when the written action is
    // "check".
    for (int action : { MPTOVAFirmwareUpdateActionNone, MPTOVAFirmwareUpdateActionCancel, MPTOVAFirmwareUpdateActionReset })
        sendAction(action);
    EXPECT_EQ(readState(), idle) << "other actions start no check";
    EXPECT_EQ(printer().firmwareChecks(), 0u);
    expectOnlyTheStateTouched();
}
