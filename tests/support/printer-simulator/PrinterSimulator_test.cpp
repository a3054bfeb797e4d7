/*
 * Drives a PrinterSimulator over HTTP with libcurl and checks what a client sees: stored
 * documents, created resources, scripted answers and jobs, faults, several addresses and TLS.
 * Requests go through send(), which puts the simulator's base URL before the path, or sendTo(),
 * which takes a whole URL; both give back curl's result beside the HTTP fields. Most tests share a
 * fixture that starts a simulator for them. The order of requests inside a test matters, because
 * PUTs change documents, and scripts and counted faults are used up.
 */
#include "tests/support/printer-simulator/PrinterSimulator.h"

#include <chrono>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>

using testsupport::PrinterSimulator;

namespace {

// One exchange as the client saw it. Transport outcome and HTTP status are separate: a dropped
// connection shows in `result`, while an answer such as 404 still leaves `result` at CURLE_OK.
struct Reply {
    CURLcode result { CURLE_OK };
    long status { 0 };
    std::string body;
    std::string location;
    // Stays -1 for an answer that names no length, such as a chunked one.
    curl_off_t announcedLength { -1 };
};

// curl may call this several times for one body, so it appends; returning a smaller count than was
// offered would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

size_t header(char* data, size_t size, size_t count, void* target)
{
    std::string line(data, size * count);
    // The match is case-sensitive and the value starts at index 10, after the colon and one blank.
    // For "Location: /Other/1" the carriage return is at 18, so 8 characters are taken:
    // "/Other/1".
    if (line.rfind("Location:", 0) == 0)
        *static_cast<std::string*>(target) = line.substr(10, line.find('\r') - 10);
    return size * count;
}

Reply sendTo(const std::string& url, const std::string& method, const std::string& body = {}, bool insecure = false,
    long timeoutMilliseconds = 60000)
{
    Reply reply;
    // A new handle for each call means that no connection is reused from one request to the next.
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Names the verb outright, since setting POSTFIELDS below would otherwise turn a PUT into a
    // POST.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.location);
    // Only a hung exchange reaches the default limit; a busy machine can be slow.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMilliseconds);
    // PUT and POST take this branch even with an empty body, so that they announce a length of
    // zero. curl does not copy POSTFIELDS, so `body` has to live until curl_easy_perform()
    // returns.
    if (!body.empty() || method == "PUT" || method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    }
    if (insecure) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    reply.result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &reply.announcedLength);
    curl_easy_cleanup(curl);
    return reply;
}

Reply send(const PrinterSimulator& simulator, const std::string& method, const std::string& path,
    const std::string& body = {}, bool insecure = false, long timeoutMilliseconds = 60000)
{
    return sendTo(simulator.baseURL() + path, method, body, insecure, timeoutMilliseconds);
}

// GoogleTest makes a new fixture object for each test, so request counts, job numbers and faults
// start afresh. A failed ASSERT in SetUp() keeps the test body from running against a simulator
// that did not start.
class PrinterSimulatorTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(simulator.start()); }
    PrinterSimulator simulator;
};

} // namespace

TEST_F(PrinterSimulatorTest, ServesTheDocumentsFolderByPath)
{
    Reply tree = send(simulator, "GET", "/DevMgmt/DiscoveryTree.xml");
    EXPECT_EQ(tree.status, 200);
    EXPECT_NE(tree.body.find("tova:vqTovaProductConfigDyn"), std::string::npos);
    EXPECT_EQ(send(simulator, "GET", "/Nothing/Here.xml").status, 404);
    EXPECT_EQ(simulator.requestCount("/DevMgmt/DiscoveryTree.xml"), 1u);
}

TEST_F(PrinterSimulatorTest, PutMergesLeavesSoALaterGetReadsThem)
{
    // Sends a single leaf, which tells a merge from a replacement: the language must change from
    // en to de, while the value checked last is not in the update and so must come from the stored
    // document.
    const std::string update = "<?xml version=\"1.0\"?><p2:ProductConfigDyn xmlns:p2=\"x\" xmlns:p=\"y\" xmlns:dd=\"z\">"
                               "<p2:ProductSettings><p:ProductLanguage><dd:DeviceLanguage>de</dd:DeviceLanguage>"
                               "</p:ProductLanguage></p2:ProductSettings></p2:ProductConfigDyn>";
    EXPECT_EQ(send(simulator, "PUT", "/DevMgmt/ProductConfigDyn.xml", update).status, 200);
    std::string after = send(simulator, "GET", "/DevMgmt/ProductConfigDyn.xml").body;
    EXPECT_NE(after.find(">de</dd:DeviceLanguage>"), std::string::npos);
    EXPECT_EQ(after.find(">en</dd:DeviceLanguage>"), std::string::npos);
    EXPECT_NE(after.find("Virtual_EXAMPLE0000001"), std::string::npos) << "untouched elements stay";
}

TEST_F(PrinterSimulatorTest, PostCreatesAndDeleteRemoves)
{
    Reply created = send(simulator, "POST", "/Jobs/JobList", "<j:Job xmlns:j=\"j\"/>");
    EXPECT_EQ(created.status, 201);
    // Fatal, because an empty location would send the requests below to the bare base URL.
    ASSERT_FALSE(created.location.empty());
    EXPECT_EQ(send(simulator, "GET", created.location).body, "<j:Job xmlns:j=\"j\"/>");
    EXPECT_EQ(send(simulator, "DELETE", created.location).status, 204);
    EXPECT_EQ(send(simulator, "GET", created.location).status, 404);
    EXPECT_EQ(send(simulator, "DELETE", created.location).status, 404);
}

TEST_F(PrinterSimulatorTest, ScriptedAnswersComeInOrderAndMoveThePrinterOn)
{
    PrinterSimulator::ScriptedAnswer page;
    page.body = "PAGE";
    page.contentType = "image/jpeg";
    // The first answer puts these documents in place, so the state read right after it already
    // shows the new text.
    page.thenDocuments = { { "/Scan/State.xml", "<done/>" } };
    PrinterSimulator::ScriptedAnswer gone;
    gone.status = 404;
    gone.body = "<gone/>";
    PrinterSimulator::ScriptedAnswer created;
    created.status = 201;
    created.headers = { { "Location", "/Scan/Jobs/7" } };
    simulator.queueAnswers("/Scan/Next", { page, gone });
    simulator.queueAnswers("/Scan/Jobs", { created });
    EXPECT_EQ(simulator.pendingScriptedAnswers("/Scan/Next"), 2u);
    Reply first = send(simulator, "GET", "/Scan/Next");
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, "PAGE");
    EXPECT_EQ(send(simulator, "GET", "/Scan/State.xml").body, "<done/>");
    Reply second = send(simulator, "GET", "/Scan/Next");
    EXPECT_EQ(second.status, 404);
    EXPECT_EQ(second.body, "<gone/>");
    EXPECT_EQ(send(simulator, "POST", "/Scan/Jobs", "<x/>").location, "/Scan/Jobs/7");
    // The script spent, the path answers as before.
    EXPECT_EQ(send(simulator, "GET", "/Scan/Next").status, 404);
    EXPECT_EQ(simulator.pendingScriptedAnswers("/Scan/Next"), 0u);
}

TEST_F(PrinterSimulatorTest, ScriptedJobsAreNumberedPerCollectionAndEndWhenCancelled)
{
    PrinterSimulator::JobScript script;
    // A step gives the job state, the calibration state, the category and the documents that
    // change when the step is read.
    script.steps = { { "Processing", "Printing", "Print", { { "/Calibration/State.xml", "<CalibrationState>ScanRequested</CalibrationState>" } } },
        { "Completed", "", "Print", {} } };
    simulator.scriptJobs("/InternalPrint/Jobs", script);
    EXPECT_EQ(send(simulator, "POST", "/Other", "<x/>").location, "/Other/1");
    EXPECT_EQ(send(simulator, "POST", "/InternalPrint/Jobs", "<x/>").location, "/InternalPrint/Jobs/1") << "each collection counts from 1";
    EXPECT_EQ(send(simulator, "POST", "/InternalPrint/Jobs", "<x/>").location, "/InternalPrint/Jobs/2");
    Reply first = send(simulator, "GET", "/InternalPrint/Jobs/1");
    EXPECT_NE(first.body.find("<j:JobCategory>Print</j:JobCategory><j:JobState>Processing</j:JobState>"), std::string::npos) << first.body;
    EXPECT_NE(first.body.find("<cal:CalibrationState>Printing</cal:CalibrationState>"), std::string::npos) << first.body;
    EXPECT_EQ(send(simulator, "GET", "/Calibration/State.xml").body, "<CalibrationState>ScanRequested</CalibrationState>");
    // Three reads of a two-step job: the first gave Processing, the second and third both give
    // Completed.
    for (int read = 0; read < 2; ++read)
        EXPECT_NE(send(simulator, "GET", "/InternalPrint/Jobs/1").body.find("<j:JobState>Completed</j:JobState>"), std::string::npos)
            << "the last step repeats";
    EXPECT_EQ(simulator.jobReads("/InternalPrint/Jobs/1"), 3u);
    EXPECT_EQ(send(simulator, "PUT", "/InternalPrint/Jobs/2", "<j:Job><j:JobState>Canceled</j:JobState></j:Job>").location,
        "/InternalPrint/Jobs/2");
    // Job 2 had not been read before, so without the cancellation this read would show the first
    // step, Processing.
    EXPECT_NE(send(simulator, "GET", "/InternalPrint/Jobs/2").body.find("<j:JobState>Canceled</j:JobState>"), std::string::npos);

    script.withoutLocation = true;
    simulator.scriptJobs("/InternalPrint/Jobs", script);
    Reply bare = send(simulator, "POST", "/InternalPrint/Jobs", "<x/>");
    EXPECT_EQ(bare.status, 201);
    EXPECT_EQ(bare.location, "");
}

TEST_F(PrinterSimulatorTest, MisbehavesOnRequest)
{
    const std::string path = "/DevMgmt/ProductStatusDyn.xml";
    // The fields set here are the delay in seconds, the status to answer with, the body fault and
    // the number of requests affected. With a count of 1, one request spends the fault and the
    // next case starts without it.
    simulator.setFault(path, { 0, 500, PrinterSimulator::BodyFault::None, 1, {} });
    EXPECT_EQ(send(simulator, "GET", path).status, 500);
    EXPECT_EQ(send(simulator, "GET", path).status, 200) << "a counted fault ends";

    simulator.setFault(path, { 0, 0, PrinterSimulator::BodyFault::DropConnection, 1, {} });
    EXPECT_EQ(send(simulator, "GET", path).result, CURLE_GOT_NOTHING);

    simulator.setFault(path, { 0, 0, PrinterSimulator::BodyFault::Truncated, 1, {} });
    EXPECT_EQ(send(simulator, "GET", path).result, CURLE_PARTIAL_FILE);

    simulator.setFault(path, { 0, 0, PrinterSimulator::BodyFault::Malformed, 1, {} });
    Reply malformed = send(simulator, "GET", path);
    EXPECT_EQ(malformed.status, 200);
    // Unlike the truncated case, the transfer itself succeeds; only the comparison with the stored
    // document shows that the body is shorter.
    EXPECT_LT(malformed.body.size(), simulator.document(path)->size());

    simulator.setFault(path, { 0.3, 0, PrinterSimulator::BodyFault::None, 1, {} });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(send(simulator, "GET", path).status, 200);
    // Only a lower bound is checked, so a slow machine cannot fail this.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST(PrinterSimulatorAddresses, OnePrinterAtTwoAddressesOneOfThemTakenDown)
{
    PrinterSimulator simulator({ {}, "127.0.0.1", 0, false, { "127.0.0.2" } });
    ASSERT_TRUE(simulator.start());
    const std::string path = "/DevMgmt/ProductConfigDyn.xml";
    const std::string first = "http://127.0.0.1:" + std::to_string(simulator.port()) + path;
    const std::string second = "http://127.0.0.2:" + std::to_string(simulator.port()) + path;
    const std::string update = "<?xml version=\"1.0\"?><p2:ProductConfigDyn xmlns:p2=\"x\" xmlns:p=\"y\" xmlns:dd=\"z\">"
                               "<p2:ProductSettings><p:ProductLanguage><dd:DeviceLanguage>de</dd:DeviceLanguage>"
                               "</p:ProductLanguage></p2:ProductSettings></p2:ProductConfigDyn>";
    EXPECT_EQ(sendTo(first, "PUT", update).status, 200);
    EXPECT_NE(sendTo(second, "GET").body.find(">de</dd:DeviceLanguage>"), std::string::npos) << "one state";

    simulator.setAddressDown("127.0.0.1", true);
    EXPECT_EQ(sendTo(first, "GET").result, CURLE_GOT_NOTHING);
    EXPECT_EQ(sendTo(second, "GET").status, 200);
    simulator.setAddressDown("127.0.0.1", false);
    EXPECT_EQ(sendTo(first, "GET").status, 200);

    std::vector<std::string> arrivedAt;
    for (const auto& request : simulator.requests())
        arrivedAt.push_back(request.localAddress);
    // The third entry is the GET whose connection was dropped: it is logged although it got no
    // answer.
    EXPECT_EQ(arrivedAt, (std::vector<std::string> { "127.0.0.1", "127.0.0.2", "127.0.0.1", "127.0.0.2", "127.0.0.1" }));
}

TEST_F(PrinterSimulatorTest, PaddedChunkedAndAbandonedAnswers)
{
    const std::string path = "/DevMgmt/ProductStatusDyn.xml";
    const std::string document = *simulator.document(path);
    for (bool chunked : { false, true }) {
        PrinterSimulator::Fault padded { 0, 0, PrinterSimulator::BodyFault::None, 1, {} };
        padded.padding = 1000;
        padded.chunked = chunked;
        simulator.setFault(path, padded);
        Reply reply = send(simulator, "GET", path);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.announcedLength, chunked ? -1 : curl_off_t(document.size() + 1000));
        ASSERT_EQ(reply.body.size(), document.size() + 1000);
        // Blanks of the document that touch the padding do no harm: with 4 of them the run is 1004
        // long, find() gives its start, and cutting out 1000 leaves the 4.
        std::size_t blanks = reply.body.find(std::string(1000, ' '));
        ASSERT_NE(blanks, std::string::npos);
        EXPECT_EQ(reply.body.substr(0, blanks) + reply.body.substr(blanks + 1000), document);
        // The client can hold the whole reply before the server's thread has logged the bytes
        // sent, so the test waits for the log instead of reading it at once.
        ASSERT_TRUE(simulator.waitForLog([](const auto& log) { return log.back().bodyBytesSent > 0; }, 10));
        EXPECT_EQ(simulator.requests().back().bodyBytesSent, document.size() + 1000);
        EXPECT_FALSE(simulator.requests().back().abandoned);
    }

    // A client that gives up while the answer is delayed abandons it.
    simulator.setFault(path, { 30, 0, PrinterSimulator::BodyFault::None, 1, {} });
    EXPECT_EQ(send(simulator, "GET", path, {}, false, 300).result, CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(simulator.waitForLog([](const auto& log) { return log.back().abandoned; }, 10));
    EXPECT_TRUE(simulator.waitUntilIdle(10));
}

TEST(PrinterSimulatorHTTPS, AnswersWithASelfSignedCertificate)
{
    PrinterSimulator simulator({ {}, "127.0.0.1", 0, true });
    ASSERT_TRUE(simulator.start());
    // No authority known to curl signed the certificate, so the default checks end the handshake;
    // the second request turns them off and gets its answer.
    EXPECT_EQ(send(simulator, "GET", "/DevMgmt/DiscoveryTree.xml").result, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(send(simulator, "GET", "/DevMgmt/DiscoveryTree.xml", {}, true).status, 200);
}
