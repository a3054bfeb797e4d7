/*
 * Drives a GBCloudPrintServiceManager against a local service simulator and checks both ends: what
 * the delegate hears and which requests arrive. The fixture starts the service, gives it and the
 * account centre the same token, and builds the manager on the service's root. Tests hand the
 * manager an object or action with a Recorder, then spin until the Recorder has counted enough
 * callbacks. Scripted answers replace the simulator's own where a test needs a failure or an odd
 * reply. Callbacks are expected on the thread that made the request, so a waiting thread must keep
 * spinning.
 */
#include "cloudprint/service/GBCloudPrintServiceManager.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/resources/GBCloudPrintJobResources.h"
#include "cloudprint/resources/GBCloudPrintPrinter.h"
#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/cloud-print-simulator/BearerTokenCenter.h"
#include "tests/support/cloud-print-simulator/CloudPrintSimulator.h"

namespace cloud_print_service_manager_test {

const char* const kToken = "bearer-token-0001";

// Turns each delegate callback into a short word in events, so that a test can check number and
// order at once. Payloads such as retrieved, filePath and errors are stored before note() adds the
// word; whoever waits on the count therefore finds them filled in. There is no lock: the fields
// are meant to be written and read on one thread.
struct Recorder : GBCloudPrintServiceManagerDelegate {
    std::vector<std::string> events;
    std::vector<platform::Error> errors;
    std::shared_ptr<GBCloudPrintObject> retrieved;
    std::string filePath;
    std::thread::id thread;

    // Keeps the thread of the latest callback only, so a check on it speaks for the last event and
    // not for the earlier ones.
    void note(const std::string& event)
    {
        events.push_back(event);
        thread = std::this_thread::get_id();
    }
    void serviceManagerDidRetriveObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>& object) override
    {
        retrieved = object;
        note("retrieve");
    }
    void serviceManagerDidResolveObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>&) override { note("resolve"); }
    void serviceManagerDidCreateObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>&) override { note("create"); }
    void serviceManagerDidUpdateObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>&) override { note("update"); }
    void serviceManagerDidPerformAction(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintAction>&) override { note("action"); }
    void serviceManagerDidUploadDataForAction(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintAction>&) override { note("upload"); }
    void serviceManagerDidDownloadDataForAction(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintAction>&,
        const std::string& path) override
    {
        filePath = path;
        note("download");
    }
    void serviceManagerDidFailWithError(GBCloudPrintServiceManager&, const platform::Error& error,
        const std::shared_ptr<GBCloudPrintObject>&) override
    {
        errors.push_back(error);
        note("fail");
    }
};

// Sets status, body and type and leaves the rest of the answer at its defaults; a caller that
// needs a header such as Location appends it to the result.
testsupport::PrinterSimulator::ScriptedAnswer answerWith(int status, std::string body, std::string type)
{
    testsupport::PrinterSimulator::ScriptedAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.contentType = std::move(type);
    return answer;
}

// The count covers the recorder's whole life, not the events since the last wait: a test that
// reuses one recorder asks for 1, then 3, then 4. It returns as soon as the count is reached, so
// it can't show that no further callback follows. False means the time ran out.
bool waitFor(const std::shared_ptr<Recorder>& recorder, std::size_t count = 1)
{
    return platform::testing::spinUntil([&] { return recorder->events.size() >= count; }, 30);
}

// Every test gets a service, an account centre and a manager of its own, so job numbers start
// again at 1. Members are destroyed in reverse order: the fixture lets go of the manager first,
// then of the certificate exemption, and the service goes last.
class GBCloudPrintServiceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
            { "CloudPrintSchemaNamespace", platform::Value("http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20") },
        }));
        // The address and root URL used below are those of the running service. A fatal failure in
        // SetUp makes googletest skip the test body, so nothing runs against a service that did
        // not start.
        ASSERT_TRUE(m_service.start());
        // The service accepts the very token that the account centre is given below; requests are
        // refused only once a test expires it.
        m_service.acceptBearer(kToken);
        // The exemption is held through an opaque handle, kept in a member so that it outlasts
        // SetUp and covers the requests of the test body.
        m_exemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation({ m_service.address() });
        MPOAuthCenter::setDefaultCenter(std::make_shared<testsupport::BearerTokenCenter>(kToken));
        m_manager = GBCloudPrintServiceManager::managerWithServerURL(platform::URL::parse(m_service.rootURL()));
    }
    // The default centre is shared by the whole process; without this the token would stay in
    // place for whatever test runs next.
    void TearDown() override { MPOAuthCenter::setDefaultCenter(nullptr); }

    // Builds a job named "Report" with the given number of blank documents. With 0 the job still
    // has a document list, only an empty one.
    std::shared_ptr<GBCloudPrintPrintJob> newJob(int documents)
    {
        auto job = std::make_shared<GBCloudPrintPrintJob>();
        auto description = std::make_shared<GBCloudPrintPrintJobDescription>();
        description->jobName = "Report";
        job->setJobDescription(description);
        auto list = std::make_shared<GBCloudPrintPrintJobDocuments>();
        // setObjects takes the general object type, so the documents are gathered under it and not
        // under their own class.
        std::vector<std::shared_ptr<GBCloudPrintObject>> entries;
        for (int i = 0; i < documents; ++i)
            entries.push_back(std::make_shared<GBCloudPrintPrintJobDocument>());
        list->setObjects(entries);
        job->setDocuments(list);
        return job;
    }

    testsupport::CloudPrintSimulator m_service;
    std::shared_ptr<const void> m_exemption;
    std::shared_ptr<GBCloudPrintServiceManager> m_manager;
};

// Each stage needs the one before: the create brings the addresses that the uploads, the print
// action, the status and the download then use. One recorder serves all of them, so the index into
// events is also the position in the whole sequence.
TEST_F(GBCloudPrintServiceManagerTest, APrintJobFromCreateToDownload)
{
    auto recorder = std::make_shared<Recorder>();
    auto job = newJob(2);
    // Taken before the create. Comparing shared pointers compares identity, so the check after the
    // answer fails if the documents were replaced by equal copies.
    auto documents = job->documents()->documents();
    m_manager->createObject(job, recorder);
    ASSERT_TRUE(waitFor(recorder));
    ASSERT_EQ(recorder->events.back(), "create") << (recorder->errors.empty() ? "" : recorder->errors[0].localizedDescription());
    // Updated in place: the same documents, now with their addresses.
    EXPECT_EQ(job->documents()->documents(), documents);
    ASSERT_TRUE(job->link());
    // Links are kept relative to the service root: the service's path is
    // /onramp/jobs/printjobs/1/, and the root's own "/onramp" is left out.
    EXPECT_EQ(job->link()->href, "/jobs/printjobs/1/");
    ASSERT_TRUE(documents[0]->documentDescription()->upload());

    // Both uploads are queued without waiting between them, so the wait below is for 3 events: one
    // create and two uploads.
    for (std::size_t i = 0; i < documents.size(); ++i)
        m_manager->performUploadAction(documents[i]->documentDescription()->upload(),
            platform::dataFromString("%PDF-1.4 document " + std::to_string(i + 1)), recorder);
    ASSERT_TRUE(waitFor(recorder, 3));
    EXPECT_EQ(recorder->events[1], "upload");
    EXPECT_EQ(recorder->events[2], "upload");
    // The simulator counts jobs and documents from 1, the vector from 0: documents[1] was sent
    // with i = 1, hence the text "document 2" under (1, 2).
    EXPECT_EQ(m_service.uploadedData(1, 2), "%PDF-1.4 document 2");

    m_manager->performAction(job->print(), recorder);
    ASSERT_TRUE(waitFor(recorder, 4));
    EXPECT_EQ(recorder->events[3], "action");
    // Scripted after the print action and before the status is asked for. The single resolve below
    // sees the first state, "Processing".
    m_service.scriptJobStates(1, { "Processing", "Completed" });
    auto status = job->status();
    m_manager->resolveObject(status, recorder);
    ASSERT_TRUE(waitFor(recorder, 5));
    EXPECT_EQ(recorder->events[4], "resolve");
    // A resolve fills in the object it was given, so the job still holds the same status object
    // and the new state can be read through either.
    EXPECT_EQ(job->status(), status);
    EXPECT_EQ(status->state, "Processing");

    m_manager->performDownloadAction(documents[0]->documentDescription()->download(), recorder);
    ASSERT_TRUE(waitFor(recorder, 6));
    ASSERT_EQ(recorder->events[5], "download");
    std::ifstream file(recorder->filePath, std::ios::binary);
    // The buffer starts as five zero bytes, so a file shorter than that leaves zeros behind and
    // fails the comparison. The receiver of the path disposes of the file, which is why the test
    // removes it.
    std::string head(5, '\0');
    file.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    std::filesystem::remove(recorder->filePath);

    // Every request carried the fixed headers and the account.
    const auto requests = m_service.requests();
    // One create, two uploads, one print, one status and one download make 6, in that order. The
    // indices below rest on it: 0 is the create, 1 and 2 the uploads, 3 the print, 4 the status.
    ASSERT_EQ(requests.size(), 6u);
    for (const auto& request : requests) {
        // Header names are looked up in lower case, and at() throws when a header is absent, so a
        // missing one fails the test as a wrong one does.
        EXPECT_EQ(request.headers.at("user-agent"), "Torvane");
        EXPECT_EQ(request.headers.at("x-wendra-client-api-version"), "1.04");
        EXPECT_EQ(request.headers.at("authorization"), std::string("Bearer ") + kToken);
    }
    // A resource request names the general XML type followed by the type of its own class,
    // PrintJob here and PrintJobStatus for request 4. Actions name the general type alone.
    EXPECT_EQ(requests[0].headers.at("accept"), "application/xml,application/com.vq.wendra.common.PrintJob+xml");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/xml,application/com.vq.wendra.common.PrintJob+xml");
    // An upload is an action: its body is no resource.
    EXPECT_EQ(requests[1].headers.at("accept"), "application/xml");
    EXPECT_EQ(requests[1].headers.at("content-length"), std::to_string(requests[1].body.size()));
    EXPECT_EQ(requests[3].headers.at("accept"), "application/xml");
    EXPECT_EQ(requests[4].headers.at("accept"), "application/xml,application/com.vq.wendra.common.PrintJobStatus+xml");
    // The body of a create carries no link and is a root resource.
    EXPECT_EQ(requests[0].body.find("Link"), std::string::npos);
    EXPECT_NE(requests[0].body.find("<ns1:PrintJob xmlns:ns1="), std::string::npos);
}

// Covers two ways of reading. A retrieval names only a class and the object comes through the
// callback; a resolve starts from an object whose fields, such as page number or e-mail, narrow
// the question, and puts the answer in that same object.
TEST_F(GBCloudPrintServiceManagerTest, RetrievesAPageOfJobsAndPrintersByEmail)
{
    m_service.addJob("First", "Completed", "2026-12-10T10:00:00Z");
    m_service.addJob("Second", "Processing", "2026-12-11T10:00:00Z");
    m_service.addPrinter({ "Office", "office+1@mail.example.com", "SN0001" });
    m_service.addPrinter({ "Lab", "lab@mail.example.com", "SN0002" });

    auto recorder = std::make_shared<Recorder>();
    m_manager->retriveObjectOfClass(GBCloudPrintPrintJobs::staticClass(), recorder);
    ASSERT_TRUE(waitFor(recorder));
    // The callback delivers the general object type. The cast gives null if another class came
    // back, so the check after it also covers the type of the answer.
    auto list = std::dynamic_pointer_cast<GBCloudPrintPrintJobs>(recorder->retrieved);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->jobReferences().size(), 2u);
    // The newest job comes first: "Second" is dated a day after "First".
    EXPECT_EQ(list->jobReferences()[0]->jobName, "Second");

    auto page = std::make_shared<GBCloudPrintPrintJobs>();
    // Two jobs at one per page make two pages. With the newest first, page 1 would hold "Second",
    // so page 2 must hold "First".
    page->pageNumber = 2;
    page->resultsPerPage = 1;
    m_manager->resolveObject(page, recorder);
    ASSERT_TRUE(waitFor(recorder, 2));
    ASSERT_EQ(page->jobReferences().size(), 1u);
    EXPECT_EQ(page->jobReferences()[0]->jobName, "First");
    EXPECT_EQ(page->numberOfPages, 2);

    // The address with a "+" reaches the service whole.
    auto printers = std::make_shared<GBCloudPrintPrinterReferences>();
    // The e-mail works as a filter: of the two printers added above, only "Office" has this
    // address, so a single reference is expected.
    printers->printerEmail = "office+1@mail.example.com";
    m_manager->resolveObject(printers, recorder);
    ASSERT_TRUE(waitFor(recorder, 3));
    ASSERT_EQ(printers->references().size(), 1u);
    EXPECT_EQ(printers->references()[0]->printerName, "Office");

    // A reference from the list is enough to build a printer that can be resolved; the resolve
    // then supplies the details, among them the e-mail checked below.
    auto printer = GBCloudPrintPrinter::printerWithReference(printers->references()[0]);
    m_manager->resolveObject(printer, recorder);
    ASSERT_TRUE(waitFor(recorder, 4));
    EXPECT_EQ(recorder->events[3], "resolve");
    ASSERT_TRUE(printer->printerEmail);
    EXPECT_EQ(printer->printerEmail->email, "office+1@mail.example.com");
}

// Checks which code an unusable answer or a transport error is turned into, and that each bad
// answer gives exactly one failure.
TEST_F(GBCloudPrintServiceManagerTest, FailuresAndTheirCodes)
{
    struct Case {
        const char* name;
        testsupport::PrinterSimulator::ScriptedAnswer answer;
        std::vector<std::string> events;
        // When empty, only the events are compared and the error is not looked at.
        std::optional<std::int64_t> code;
    };
    const std::string path = "/onramp/jobs/printjobs/";
    // Status counts before content: the 500 has a well-formed body and still fails. A 200 is not
    // enough either, since text, an empty body and a document declaring an external entity fail
    // too. All of these give code 0, and only the 304 gives 2.
    const std::vector<Case> cases {
        { "404", answerWith(404, "", "text/plain"), { "fail" }, 0 },
        { "500", answerWith(500, "<Errors/>", "application/xml"), { "fail" }, 0 },
        { "304", answerWith(304, "", "text/plain"), { "fail" }, 2 },
        { "no XML", answerWith(200, "this is no document", "text/plain"), { "fail" }, 0 },
        { "empty", answerWith(200, "", "application/xml"), { "fail" }, 0 },
        { "hostile", answerWith(200, "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><PrintJobs><PageNumber>&e;</PageNumber></PrintJobs>",
                         "application/xml"),
            { "fail" }, 0 },
    };
    for (const Case& c : cases) {
        m_service.server().queueAnswers(path, { c.answer });
        // A fresh recorder for each case keeps the counts apart, so one error means one error from
        // this answer.
        auto recorder = std::make_shared<Recorder>();
        m_manager->retriveObjectOfClass(GBCloudPrintPrintJobs::staticClass(), recorder);
        ASSERT_TRUE(waitFor(recorder)) << c.name;
        // The condition is never true, so this just lets time pass. waitFor stops at the first
        // event; a second, unwanted callback needs this extra moment to show up in the comparison
        // below.
        platform::testing::spinUntil([] { return false; }, 0.05);
        EXPECT_EQ(recorder->events, c.events) << c.name;
        if (c.code) {
            ASSERT_EQ(recorder->errors.size(), 1u) << c.name;
            EXPECT_EQ(recorder->errors[0].domain(), kCloudPrintDomain);
            EXPECT_EQ(recorder->errors[0].code(), *c.code) << c.name;
        }
    }

    // Transport failures: unreachable network or host, else "failed".
    struct Transport {
        platform::Error error;
        std::int64_t code;
    };
    // Neither domain nor number decides alone. In NSURLErrorDomain -1003 gives 1 but -1004 gives
    // 0, and in NSPOSIXErrorDomain 65 gives 1 but 61 gives 0. The mapping is a static function, so
    // no request is sent here.
    for (const Transport& t : std::initializer_list<Transport> {
             { platform::Error("NSPOSIXErrorDomain", 65), 1 }, { platform::Error("kCFErrorDomainCFNetwork", 2), 1 },
             { platform::Error("NSUnknownErrorDomain", 8), 1 }, { platform::Error("NSURLErrorDomain", -1003), 1 },
             { platform::Error("NSURLErrorDomain", -1004), 0 }, { platform::Error("NSURLErrorDomain", 404), 0 },
             { platform::Error("NSPOSIXErrorDomain", 61), 0 } })
        EXPECT_EQ(GBCloudPrintServiceManager::codeForTransportError(t.error), t.code) << t.error;
}

// The answer breaks off inside JobState, after "Compl". If fields were filled while reading, the
// state would be left half written; it has to stay "Pending".
TEST_F(GBCloudPrintServiceManagerTest, ANonXMLAnswerToAResolveChangesNothing)
{
    auto status = std::make_shared<GBCloudPrintPrintJobStatus>();
    auto link = std::make_shared<GBCloudPrintLink>();
    link->href = "/jobs/printjobs/1/status/";
    status->setLink(link);
    status->state = "Pending";
    int id = m_service.addJob("Held", "Completed", "2026-12-01T00:00:00Z");
    // The link above names job 1 outright, so the test stops here if the simulator numbered the
    // job differently.
    ASSERT_EQ(id, 1);
    // The script is keyed by the full path on the service, while the link's href lacks "/onramp";
    // the manager joins the two.
    m_service.server().queueAnswers("/onramp/jobs/printjobs/1/status/", { answerWith(200, "<PrintJobStatus><JobState>Compl", "application/xml") });
    auto recorder = std::make_shared<Recorder>();
    m_manager->resolveObject(status, recorder);
    ASSERT_TRUE(waitFor(recorder));
    platform::testing::spinUntil([] { return false; }, 0.05);
    EXPECT_EQ(recorder->events, std::vector<std::string> { "fail" });
    EXPECT_EQ(status->state, "Pending");
}

TEST_F(GBCloudPrintServiceManagerTest, ANonXMLAnswerToASendChangesNothing)
{
    // A job with two documents sent to the service, answered with a body
    // that is no document (cut, or another kind): one failure, and the
    // job keeps its list, its name and its address.
    const std::vector<std::pair<const char*, std::string>> bodies {
        { "cut", "<PrintJob><PrintJobDocuments><PrintJobDocument>" },
        { "text", "Service temporarily unavailable" },
        { "JSON", "{\"PrintJob\": {}}" },
    };
    // Two ways of sending times three bodies gives six rounds, each with a new job and recorder.
    // Only the update gives its job a link beforehand, since that is the address it is sent to.
    for (const bool update : { false, true }) {
        for (const auto& [name, body] : bodies) {
            const std::string what = std::string(update ? "update, " : "create, ") + name;
            auto job = newJob(2);
            if (update) {
                auto link = std::make_shared<GBCloudPrintLink>();
                link->href = "/jobs/printjobs/7/";
                job->setLink(link);
            }
            const auto documents = job->documents()->documents();
            for (const char* path : { "/onramp/jobs/printjobs/", "/onramp/jobs/printjobs/7/" })
                m_service.server().queueAnswers(path, { answerWith(update ? 200 : 201, body, "application/xml") });
            auto recorder = std::make_shared<Recorder>();
            if (update)
                m_manager->updateObject(job, recorder);
            else
                m_manager->createObject(job, recorder);
            ASSERT_TRUE(waitFor(recorder)) << what;
            platform::testing::spinUntil([] { return false; }, 0.05);
            EXPECT_EQ(recorder->events, std::vector<std::string> { "fail" }) << what;
            ASSERT_TRUE(job->documents()) << what;
            EXPECT_EQ(job->documents()->documents(), documents) << what;
            EXPECT_EQ(job->jobDescription()->jobName, "Report") << what;
            // A job without a link counts as an empty string here: after a failed create there
            // must still be none, after a failed update the old one.
            EXPECT_EQ(job->link() ? job->link()->href : std::string(), update ? "/jobs/printjobs/7/" : "") << what;
            // Both paths were given an answer but a round uses only one, so the scripts are
            // emptied to keep a leftover from reaching the next round.
            for (const char* path : { "/onramp/jobs/printjobs/", "/onramp/jobs/printjobs/7/" })
                m_service.server().queueAnswers(path, {});
        }
    }
}

// A created job may get its address from the Location header alone. The header is taken as a full
// URL or as a path, and cut down to the part below the root.
TEST_F(GBCloudPrintServiceManagerTest, LocationBecomesTheLinkOnlyInsideTheRoot)
{
    using Answer = testsupport::PrinterSimulator::ScriptedAnswer;
    const std::string root = m_service.rootURL();
    struct Case {
        std::string location;
        std::string body;
        std::optional<std::string> link;
    };
    // Unlike the empty 200 to a list request, an empty 201 is a success when Location is usable.
    // In the last case /onramp/jobs/../../admin/ comes down to /admin/, which is outside /onramp/
    // although the text begins with the root.
    const std::vector<Case> cases {
        { root + "jobs/printjobs/9/", "", "/jobs/printjobs/9/" },
        { "/onramp/jobs/printjobs/10/", "", "/jobs/printjobs/10/" },
        // A link in the answer wins over the header.
        { root + "jobs/printjobs/11/", "<PrintJob><Link><href>/jobs/printjobs/12/</href></Link></PrintJob>", "/jobs/printjobs/12/" },
        // Off the root, or climbing out of it: no link, a failure.
        { "https://other.example.com/onramp/jobs/printjobs/13/", "", std::nullopt },
        { root + "jobs/../../admin/", "", std::nullopt },
    };
    for (const Case& c : cases) {
        Answer answer = answerWith(201, c.body, "application/xml");
        answer.headers.emplace_back("Location", c.location);
        m_service.server().queueAnswers("/onramp/jobs/printjobs/", { answer });
        auto job = newJob(0);
        auto recorder = std::make_shared<Recorder>();
        m_manager->createObject(job, recorder);
        ASSERT_TRUE(waitFor(recorder)) << c.location;
        // No expected link means the create must fail and leave the job without one, so a refused
        // address is not kept.
        if (c.link) {
            EXPECT_EQ(recorder->events.back(), "create") << c.location;
            ASSERT_TRUE(job->link()) << c.location;
            EXPECT_EQ(job->link()->href, c.link) << c.location;
        } else {
            EXPECT_EQ(recorder->events.back(), "fail") << c.location;
            EXPECT_FALSE(job->link()) << c.location;
        }
    }
}

// A download without content must still end in a callback with the path of a real file, not in a
// failure.
TEST_F(GBCloudPrintServiceManagerTest, AnEmptyDownloadIsAnEmptyFile)
{
    m_service.addJob("Empty", "Completed", "2026-12-01T00:00:00Z");
    m_service.server().queueAnswers("/onramp/jobs/printjobs/1/documents/1/output", { answerWith(200, "", "application/pdf") });
    auto action = std::make_shared<GBCloudPrintGETAction>();
    action->URI = "/jobs/printjobs/1/documents/1/output";
    auto recorder = std::make_shared<Recorder>();
    m_manager->performDownloadAction(action, recorder);
    ASSERT_TRUE(waitFor(recorder));
    ASSERT_EQ(recorder->events.back(), "download");
    // Checked first because file_size throws for a missing file, which would hide the plain
    // message of this assertion.
    ASSERT_TRUE(std::filesystem::exists(recorder->filePath));
    EXPECT_EQ(std::filesystem::file_size(recorder->filePath), 0u);
    std::filesystem::remove(recorder->filePath);
}

TEST_F(GBCloudPrintServiceManagerTest, TheAccountGoesOnlyToTheServiceRoot)
{
    // An action naming another host gets no Authorization header.
    testsupport::PrinterSimulator elsewhere({ "", "127.0.0.42", 0, true });
    ASSERT_TRUE(elsewhere.start());
    // The fixture's exemption names only the service's own address, so the second host needs one
    // as well. It has to stay in scope until the upload has been answered.
    auto exemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation({ "127.0.0.42" });
    elsewhere.queueAnswers("/sink", { answerWith(200, "", "text/plain") });
    auto action = std::make_shared<GBCloudPrintPUTAction>();
    action->URI = "https://127.0.0.42:" + std::to_string(elsewhere.port()) + "/sink";
    auto recorder = std::make_shared<Recorder>();
    m_manager->performUploadAction(action, platform::dataFromString("bytes"), recorder);
    ASSERT_TRUE(waitFor(recorder));
    // The upload itself succeeds: an action may lead to another host, and only the account is held
    // back.
    EXPECT_EQ(recorder->events.back(), "upload");
    ASSERT_EQ(elsewhere.requests().size(), 1u);
    EXPECT_EQ(elsewhere.requests()[0].headers.count("authorization"), 0u);

    // A root over plain HTTP is never given the account either.
    auto plain = GBCloudPrintServiceManager::managerWithServerURL(platform::URL::parse("http://127.0.0.41:1/onramp/"));
    // The address lies under this manager's own root and is still refused, so the scheme counts as
    // well as the place. Nothing is sent; only the question is asked.
    EXPECT_FALSE(plain->isServiceAddress(*platform::URL::parse("http://127.0.0.41:1/onramp/jobs/printjobs/")));
    EXPECT_TRUE(m_manager->isServiceAddress(*platform::URL::parse(m_service.rootURL() + "jobs/")));
    // Same path as the service root but without a port, which is enough to make it a different
    // place.
    EXPECT_FALSE(m_manager->isServiceAddress(*platform::URL::parse("https://127.0.0.41/onramp/")));
}

// A refused token is reported twice: the delegate gets the service's general code 0, while the
// notification carries the underlying domain and number. Listeners that need to tell a refused
// account from other failures have to use the notification.
TEST_F(GBCloudPrintServiceManagerTest, RefusedTokensAreReportedAsAuthenticationRequired)
{
    m_service.expireTokens();
    std::vector<std::pair<std::string, std::int64_t>> posted;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(kGBGBCloudPrintServiceManagerDidGetErrorNotification,
        nullptr, [&](const platform::Notification& notification) {
            // The error travels as a dictionary with "domain" and "code", not as an Error object.
            const auto& error = notification.userInfo[kGBCloudPrintRequestErrorKey];
            posted.emplace_back(error["domain"].stringValue(), error["code"].integerValue());
        });
    auto recorder = std::make_shared<Recorder>();
    m_manager->retriveObjectOfClass(GBCloudPrintPrintJobs::staticClass(), recorder);
    ASSERT_TRUE(waitFor(recorder));
    ASSERT_EQ(recorder->errors.size(), 1u);
    EXPECT_EQ(recorder->errors[0].code(), 0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], (std::pair<std::string, std::int64_t>("NSURLErrorDomain", -1013)));

    // A dismissed sender hears nothing, but the failure is still posted.
    m_manager->retriveObjectOfClass(GBCloudPrintPrintJobs::staticClass(), recorder);
    // Dismissed before this thread spins again, so the callback can't have been delivered yet. The
    // sender is known by its plain pointer.
    m_manager->dismissSender(recorder.get());
    EXPECT_TRUE(platform::testing::spinUntil([&] { return posted.size() == 2; }, 30));
    // Still the one event of the first request, while posted has grown to 2. The holder checked
    // next must be empty, so a dismissed request leaves no entry behind.
    EXPECT_EQ(recorder->events.size(), 1u);
    EXPECT_TRUE(m_manager->requestInfoHolder().allInfo().empty());
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(GBCloudPrintServiceManagerTest, RequestsFromTwoThreadsAnswerOnTheirOwnThreads)
{
    // These become jobs 1 to 4, the numbers the worker puts in its links.
    for (int i = 0; i < 4; ++i)
        m_service.addJob("Job " + std::to_string(i), "Processing", "2026-12-01T00:00:00Z");
    auto mainRecorder = std::make_shared<Recorder>();
    std::atomic<bool> otherDone { false };
    std::atomic<bool> otherOnItsThread { false };
    std::thread::id otherThread;
    // A capture list can't name a member directly, so the pointer is copied to a local first. The
    // worker then owns its own reference to the manager, while the rest is captured by reference.
    auto manager = m_manager;
    auto worker = platform::Thread::detachNewThread([&, manager] {
        otherThread = std::this_thread::get_id();
        auto recorder = std::make_shared<Recorder>();
        for (int i = 1; i <= 4; ++i) {
            auto job = std::make_shared<GBCloudPrintPrintJob>();
            auto link = std::make_shared<GBCloudPrintLink>();
            link->href = "/jobs/printjobs/" + std::to_string(i) + "/";
            job->setLink(link);
            manager->resolveObject(job, recorder);
        }
        // The worker has to spin for itself: its answers come on this thread, and the main
        // thread's spinning would not deliver them.
        platform::testing::spinUntil([&] { return recorder->events.size() >= 4; }, 30);
        // Stored before otherDone, so once the main thread sees otherDone as true it reads the
        // final verdict and not the initial false.
        otherOnItsThread = recorder->events.size() == 4 && recorder->thread == std::this_thread::get_id()
            && std::count(recorder->events.begin(), recorder->events.end(), "resolve") == 4;
        otherDone = true;
    });
    for (int i = 0; i < 4; ++i)
        m_manager->retriveObjectOfClass(GBCloudPrintPrintJobs::staticClass(), mainRecorder);
    ASSERT_TRUE(waitFor(mainRecorder, 4));
    EXPECT_EQ(mainRecorder->thread, std::this_thread::get_id());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return otherDone.load(); }, 30));
    EXPECT_TRUE(otherOnItsThread);
    // One request at a time, whichever thread queued it.
    EXPECT_EQ(m_service.server().maximumConcurrentRequests(), 1);
}

} // namespace cloud_print_service_manager_test
