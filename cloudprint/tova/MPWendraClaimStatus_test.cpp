// The claim status check against the printer simulator: the sequences of
// claim states a printer goes through, each with the writes it leads to
// and how the run ends, and the bound on a printer that never finishes.

#include <gtest/gtest.h>

#include "cloudprint/tova/MPWendraClaimStatus.h"
#include "platform/net/URLError.h"
#include "tova/MPTOVAErrors.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace wendra_claim_status_test {

using platform::testing::spinUntil;
using tovatest::TOVASimulatorSession;

testsupport::PrinterSimulator::Fault fault(double delay, int status = 0, int count = -1)
{
    testsupport::PrinterSimulator::Fault made;
    made.delaySeconds = delay;
    made.status = status;
    made.count = count;
    return made;
}

// An empty body serves as the reply to a write; the reads pass a whole claim document.
testsupport::PrinterSimulator::ScriptedAnswer answer(std::string body)
{
    testsupport::PrinterSimulator::ScriptedAnswer made;
    made.body = std::move(body);
    made.contentType = "text/xml";
    return made;
}

constexpr const char* kClaimPath = "/Wendra/ClaimStatus.xml";

// One read's answer: the Status text (none: no Status element) and the Error text.
struct Read {
    // Absent and empty are different cases: without a value the element is left out of the
    // document altogether.
    std::optional<std::string> status;
    std::string error;
};

std::string claimDocument(const Read& read)
{
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ep:ClaimStatus "
                       "xmlns:ep=\"http://schemas.steward.example/schemas/imaging/con/wendra/2010/04/30\">";
    if (read.status)
        body += "<ep:Status>" + *read.status + "</ep:Status>";
    body += "<ep:Error>" + read.error + "</ep:Error></ep:ClaimStatus>";
    return body;
}

// The printer answers its reads in turn (the last one repeats) and takes
// every write.
class ScriptedClaim {
public:
    // The handler keeps a pointer to this object, which is why the class must stay in place until
    // its destructor has removed the handler. The list must hold at least one read, because the
    // index is limited to its size minus one.
    explicit ScriptedClaim(std::vector<Read> reads) : m_reads(std::move(reads))
    {
        TOVASimulatorSession::printer().setRequestHandler(
            [this](const testsupport::PrinterSimulator::Request& request, const auto&) -> std::optional<testsupport::PrinterSimulator::ScriptedAnswer> {
                // No scripted answer means the simulator replies as usual, so the claim resource
                // can still be located through its own documents.
                if (request.path != kClaimPath)
                    return std::nullopt;
                std::lock_guard lock(m_mutex);
                if (request.method == "PUT") {
                    m_writes.push_back(request.body);
                    return answer("");
                }
                // The index stops at the last entry while `m_next` goes on counting. With one
                // scripted read, four requests all get entry 0 and `reads()` returns 4.
                const Read& read = m_reads[std::min(m_next++, m_reads.size() - 1)];
                return answer(claimDocument(read));
            });
    }
    ~ScriptedClaim()
    {
        // Requests still being served may be inside the handler and using this object, so they are
        // allowed to finish before it is removed.
        TOVASimulatorSession::printer().waitUntilIdle(10);
        TOVASimulatorSession::printer().setRequestHandler(nullptr);
    }
    std::size_t reads() const
    {
        std::lock_guard lock(m_mutex);
        return m_next;
    }
    std::vector<std::string> writes() const
    {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }

private:
    // Guards the counter and the writes, which the handler changes while the test reads them;
    // mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    std::vector<Read> m_reads;
    std::size_t m_next { 0 };
    std::vector<std::string> m_writes;
};

struct Outcome {
    // `done` is set by either block, so a wait ends on both outcomes, and the two optionals then
    // tell which block was called.
    bool done { false };
    std::optional<std::pair<unsigned, unsigned>> success;
    std::optional<platform::Error> failure;
};

std::shared_ptr<MPDevice> simulatedDevice()
{
    auto device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Demo"),
        std::string("Virtual_EXAMPLE0000001"));
    device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
    return device;
}

class WendraClaimStatus : public testing::Test {
protected:
    void SetUp() override { session.setUp(); }
    void TearDown() override { session.tearDown(); }

    // The blocks hold `outcome` by reference, so it must outlive the run or the run must be
    // cancelled first.
    static void start(MPWendraClaimStatus& check, Outcome& outcome)
    {
        check.obtainClaimStatus(
            [&outcome](unsigned status, unsigned code) {
                outcome.done = true;
                outcome.success = { status, code };
            },
            [&outcome](const platform::Error& error) {
                outcome.done = true;
                outcome.failure = error;
            });
    }

    TOVASimulatorSession session;
};

TEST_F(WendraClaimStatus, ClaimSequences)
{
    struct Case {
        const char* name;
        std::vector<Read> reads;
        // Success (status, error code), or none for the time-out failure.
        std::optional<std::pair<unsigned, unsigned>> ends;
        // Counts only requests for the claim document that are not writes; locating the resource
        // is not included.
        std::size_t readCount;
        std::size_t writes;
    };
    // In "idle starts a check" the idle answer leads to one write, then checking and unclaimed are
    // read: three reads, one write, status 5. The last two cases both stop at four reads, but an
    // unknown status counts as idle and so causes a write after each read, while checking causes
    // none.
    const Case cases[] = {
        { "claimed at once, no write", { { "claimed", "" } }, std::pair(4u, 0u), 1, 0 },
        { "unclaimed at once with its error", { { "unclaimed", "NetworkError" } }, std::pair(5u, 1u), 1, 0 },
        { "a check already asked for is reported", { { "check", "" } }, std::pair(2u, 0u), 1, 0 },
        { "checking is read again", { { "checking", "" }, { "checking", "" }, { "claimed", "" } }, std::pair(4u, 0u), 3, 0 },
        { "idle starts a check", { { "idle", "" }, { "checking", "" }, { "unclaimed", "" } }, std::pair(5u, 0u), 3, 1 },
        { "a failed check is restarted once", { { "checkFailed", "" }, { "checking", "" }, { "checkFailed", "ProtocolError" } },
            std::pair(3u, 2u), 3, 1 },
        { "a missing status reads as idle", { { std::nullopt, "" }, { "claimed", "" } }, std::pair(4u, 0u), 2, 1 },
        { "a status beyond the table reads as idle", { { "6", "" }, { "unclaimed", "" } }, std::pair(5u, 0u), 2, 1 },
        { "never leaving checking ends at the bound", { { "checking", "" } }, std::nullopt, 4, 0 },
        { "an unknown status for ever ends at the bound", { { "superclaimed", "" } }, std::nullopt, 4, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedClaim printer(c.reads);
        auto check = MPWendraClaimStatus::initWithDevice(simulatedDevice());
        // Short waits and a bound of four keep the cases that never finish brief; the longest of
        // the others needs three reads.
        check->statusInterval = 0.01;
        check->maximumStatusReads = 4;
        Outcome outcome;
        start(*check, outcome);
        // A bound for busy machines, not a wait.
        ASSERT_TRUE(spinUntil([&] { return outcome.done; }, 60));
        if (c.ends) {
            EXPECT_EQ(outcome.success, c.ends);
            EXPECT_FALSE(outcome.failure);
        } else {
            ASSERT_TRUE(outcome.failure);
            // The domain and code tell the read bound apart from a data-model failure, which would
            // also arrive through the fail block.
            EXPECT_EQ(outcome.failure->domain(), platform::kURLErrorDomain);
            EXPECT_EQ(outcome.failure->code(), platform::kURLErrorTimedOut);
        }
        EXPECT_EQ(printer.reads(), c.readCount);
        const auto writes = printer.writes();
        EXPECT_EQ(writes.size(), c.writes);
        for (const auto& body : writes)
            EXPECT_NE(body.find("<ep:Status>check</ep:Status>"), std::string::npos) << body;
        EXPECT_EQ(check->claimStatusPath(), kClaimPath);
        // `outcome` is declared after `check` and would be destroyed before it, so the check is
        // released here while the blocks' reference is still valid.
        check.reset();
    }
}

TEST_F(WendraClaimStatus, ADataModelFailureGoesToTheFailBlockWithoutRetrying)
{
    TOVASimulatorSession::printer().setFault(kClaimPath, fault(0, 500));
    auto check = MPWendraClaimStatus::initWithDevice(simulatedDevice());
    // The bound stays at its default of 120, so a retry would have had room to happen and would
    // show in the request count.
    check->statusInterval = 0.01;
    Outcome outcome;
    start(*check, outcome);
    ASSERT_TRUE(spinUntil([&] { return outcome.done; }, 60));
    ASSERT_TRUE(outcome.failure);
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(TOVASimulatorSession::printer().requestCount(kClaimPath), 1u);
}

TEST_F(WendraClaimStatus, CancelEndsTheRunWithoutEitherBlockAndARunMayStartAgain)
{
    // The single entry repeats, so this run cannot reach a final status by itself.
    ScriptedClaim printer({ { "checking", "" } });
    auto check = MPWendraClaimStatus::initWithDevice(simulatedDevice());
    check->statusInterval = 0.05;
    Outcome outcome;
    start(*check, outcome);
    // Two reads prove that the polling is under way, so the cancel falls between reads or during
    // one and not while the resource is being located.
    ASSERT_TRUE(spinUntil([&] { return printer.reads() >= 2; }, 60));
    check->cancel();
    const std::size_t readsAtCancel = printer.reads();
    // Several intervals go by with nothing more sent and nothing reported.
    bool later = false;
    // Half a second is ten intervals of 0.05. The perform is not registered under the check, so
    // cancelling the check does not remove it.
    platform::RunLoop::current()->performAfterDelay(0.5, nullptr, [&] { later = true; });
    ASSERT_TRUE(spinUntil([&] { return later; }, 60));
    EXPECT_FALSE(outcome.done);
    // A request sent just before the cancel may reach the printer afterwards; more than one would
    // mean the polling went on.
    EXPECT_LE(printer.reads(), readsAtCancel + 1) << "at most the read already on its way";

    // The printer still says checking, so the new run ends at its bound after two reads, through
    // the fail block given to this second start.
    check->maximumStatusReads = 2;
    start(*check, outcome);
    ASSERT_TRUE(spinUntil([&] { return outcome.done; }, 60));
    EXPECT_TRUE(outcome.failure) << "the new run counts its own reads";
}

TEST_F(WendraClaimStatus, ADeviceWithoutAddressFailsWithNoHost)
{
    auto device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Demo"), std::string("Virtual_EXAMPLE0000001"));
    auto check = MPWendraClaimStatus::initWithDevice(device);
    // The operation itself is still made; only its provider is missing.
    EXPECT_FALSE(check->TOVAProvider());
    Outcome outcome;
    start(*check, outcome);
    // Nothing has turned the run loop since the start, so the failure cannot have been delivered
    // yet; the wait below lets it through.
    EXPECT_FALSE(outcome.done) << "reported later, not inside the call";
    ASSERT_TRUE(spinUntil([&] { return outcome.done; }, 60));
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->domain(), kMPTOVAProviderDomain);
    EXPECT_EQ(outcome.failure->code(), kMPTOVAErrorNoHost);
}

} // namespace wendra_claim_status_test
