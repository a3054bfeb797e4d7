// The provider's queue and deliveries, and the transport's direct uses
// (a header object, an ignored response).

#include <gtest/gtest.h>

#include "scanning/soap/MPGSOAPCoder.h"
#include "scanning/soap/MPGSOAPTransport.h"
#include "scanning/soap/MPSOAPScanRequests.h"
#include "scanning/soap/MPSOAPScanResponses.h"
#include "scanning/soap/MPSimpleDataElement.h"
#include "scanning/soap/SOAPTestKit.h"
#include "tests/support/wsscan-simulator/WSScanSimulator.h"

namespace soap_provider_test {

using testsupport::WSScanSimulator;
using Answer = WSScanSimulator::Answer;

// A reply that sets just the job id, so a test can tell which answer reached which request.
std::string summaryReply(int jobId)
{
    return WSScanSimulator::soapReply(WSScanSimulator::envelope(
        "<wscn:JobSummaryType><JobId>" + std::to_string(jobId) + "</JobId></wscn:JobSummaryType>"));
}

// The id identifies the request both in the bytes sent and in the outcome reported.
std::shared_ptr<MPSOAPScanGetJobInfoRequest> jobInfo(int jobId)
{
    auto request = std::make_shared<MPSOAPScanGetJobInfoRequest>();
    request->jobId = jobId;
    return request;
}

// Both answers are queued before anything is sent, so answer 1 has to meet request 1 and answer 2
// request 2 for the ids below to match.
TEST(SOAPProvider, RequestsRunAndAreReportedInOrderWithTheirRequestObjects)
{
    WSScanSimulator scanner;
    scanner.enqueue(Answer::reply(summaryReply(1)));
    scanner.enqueue(Answer::reply(summaryReply(2)));
    soap_testing::Exchange exchange({ soap_testing::address(scanner.address()) });
    auto first = jobInfo(1);
    auto second = jobInfo(2);
    exchange.provider->scheduleRequest(first, &MPSOAPScanJobSummaryResponse::staticClass());
    exchange.provider->scheduleRequest(second, &MPSOAPScanJobSummaryResponse::staticClass());
    // Deliveries come through this thread's run loop, so the test has to wait for them and cannot
    // read the outcomes straight after scheduling.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return exchange.delegate->outcomes.size() == 2; }));
    const auto& outcomes = exchange.delegate->outcomes;
    // Compares pointers: the delegate gets back the very object that was scheduled, not a copy.
    EXPECT_EQ(outcomes[0].request, first);
    EXPECT_EQ(outcomes[1].request, second);
    auto one = std::dynamic_pointer_cast<MPSOAPScanJobSummaryResponse>(outcomes[0].response);
    auto two = std::dynamic_pointer_cast<MPSOAPScanJobSummaryResponse>(outcomes[1].response);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->jobId, 1);
    EXPECT_EQ(two->jobId, 2);
    auto requests = scanner.requests();
    ASSERT_EQ(requests.size(), 2u);
    // This request spells its element "jobId", while the reply above uses "JobId".
    EXPECT_NE(requests[0].body.find("<jobId>1</jobId>"), std::string::npos);
    EXPECT_NE(requests[1].body.find("<jobId>2</jobId>"), std::string::npos);
}

// The silent answer holds the first request in flight until its one-second time-out, while the
// second waits behind it in the serial queue. The cancel therefore meets one running and one
// queued operation.
TEST(SOAPProvider, CancelWhileInFlightReportsNothingForAnyRequest)
{
    WSScanSimulator scanner;
    scanner.enqueue(Answer::silence());
    soap_testing::Exchange exchange({ soap_testing::address(scanner.address()) }, /*timeout=*/1);
    exchange.provider->scheduleRequest(jobInfo(1), &MPSOAPScanJobSummaryResponse::staticClass());
    exchange.provider->scheduleRequest(jobInfo(2), &MPSOAPScanJobSummaryResponse::staticClass());
    // Without this wait the cancel could come before the first request was sent, and no exchange
    // would be in flight.
    ASSERT_TRUE(scanner.waitForRequests(1, 30));
    exchange.provider->cancel();
    // A third request after the cancel runs once the first exchange ends
    // (the time-out) and is the only one reported.
    exchange.provider->scheduleRequest(jobInfo(3), &MPSOAPScanJobSummaryResponse::staticClass());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !exchange.delegate->outcomes.empty(); }));
    ASSERT_EQ(exchange.delegate->outcomes.size(), 1u);
    auto request = std::dynamic_pointer_cast<const MPSOAPScanGetJobInfoRequest>(exchange.delegate->outcomes[0].request);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->jobId, 3);
    // Requests 1 and 3 reached the scanner; request 2 was cancelled while queued and was not sent.
    EXPECT_EQ(scanner.requests().size(), 2u);
}

TEST(SOAPProvider, RemovingFromTheRunLoopWithdrawsPendingDeliveriesOnlyForTheSameMode)
{
    WSScanSimulator scanner;
    soap_testing::Exchange exchange({ soap_testing::address(scanner.address()) });
    auto loop = platform::RunLoop::current();
    // The loop matches but the mode does not, so nothing is cleared and the next delivery still
    // arrives.
    exchange.provider->removeFromRunLoop(loop, "another mode");
    exchange.provider->scheduleRequest(std::make_shared<MPSOAPScanPing>(), &MPSOAPScanPingResponse::staticClass());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return exchange.delegate->outcomes.size() == 1; }));

    // The reply is read on the worker thread while this thread does not run
    // its loop; then the delivery already posted is withdrawn.
    exchange.provider->scheduleRequest(std::make_shared<MPSOAPScanPing>(), &MPSOAPScanPingResponse::staticClass());
    ASSERT_TRUE(scanner.waitForRequests(2, 30));
    // An operation posts its delivery inside main, so once the queue has drained the block is
    // waiting on this thread's loop.
    exchange.provider->operationQueue()->waitUntilAllOperationsAreFinished();
    exchange.provider->removeFromRunLoop(loop, std::string(platform::kDefaultRunLoopMode));
    // Gives the loop time to run the posted block; had it not been withdrawn, a second outcome
    // would appear.
    loop->runUntilDate(platform::Date::now().addingTimeInterval(0.2));
    EXPECT_EQ(exchange.delegate->outcomes.size(), 1u);
}

// The reply text could not be decoded, so a result without an error shows that no decoding was
// tried, even though a response class is set.
TEST(SOAPTransport, AnIgnoredResponseIsReturnedWithoutDecodingTheReply)
{
    WSScanSimulator scanner;
    scanner.enqueue(Answer::reply(WSScanSimulator::soapReply("not even XML")));
    auto transport = MPGSOAPTransport::initWithIPAddresses({ soap_testing::address(scanner.address()) }, platform::Value());
    ASSERT_TRUE(transport);
    MPSOAPRequestInfo request;
    request.messageData = std::make_shared<MPSOAPScanPing>();
    request.responseClass = &MPSOAPScanPingResponse::staticClass();
    auto marker = std::make_shared<MPSOAPObject>();
    request.ignoredResponse = marker;
    auto result = transport->performRequest(request);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->error);
    // The same object that was passed in comes back, compared by pointer.
    EXPECT_EQ(result->data, marker);
}

// Calls the transport directly because scheduleRequest leaves the header field unset.
TEST(SOAPTransport, AHeaderObjectIsWrittenInTheEnvelopeHeader)
{
    WSScanSimulator scanner;
    auto transport = MPGSOAPTransport::initWithIPAddresses({ soap_testing::address(scanner.address()) }, platform::Value());
    ASSERT_TRUE(transport);
    MPSOAPRequestInfo request;
    request.messageData = std::make_shared<MPSOAPScanPing>();
    request.responseClass = &MPSOAPScanPingResponse::staticClass();
    request.header = MPSimpleDataElement::elementWithName(std::string("Session"), platform::Value(7));
    auto result = transport->performRequest(request);
    ASSERT_TRUE(result && result->data);
    ASSERT_EQ(scanner.requests().size(), 1u);
    const std::string body = scanner.requests()[0].body;
    // The leading ">" ends the envelope's start tag and the trailing space precedes the body's
    // attributes, so the header must stand directly between the two.
    EXPECT_NE(body.find("><SOAP-ENV:Header><Session>7</Session></SOAP-ENV:Header><SOAP-ENV:Body "), std::string::npos) << body;
    // The counting pass saw the header too.
    EXPECT_NE(scanner.requests()[0].head.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
}

// Whole numbers are written without a decimal part, so 120.0 gives "120", and a true boolean gives
// "1". Message fields that need the word "true" must pass it as text.
TEST(SOAPCoder, NumbersAndBooleansAsTheCoderWritesAndReadsThem)
{
    EXPECT_EQ(MPGSOAPCoder::stringValue(platform::Value(120)), "120");
    EXPECT_EQ(MPGSOAPCoder::stringValue(platform::Value(120.0)), "120");
    EXPECT_EQ(MPGSOAPCoder::stringValue(platform::Value(0.5)), "0.5");
    EXPECT_EQ(MPGSOAPCoder::stringValue(platform::Value(true)), "1");
    // Leading blanks are skipped and reading stops at the first character that is no part of the
    // number, so this gives 42.
    EXPECT_EQ(MPGSOAPCoder::numberFromText("  42abc"), 42);
    EXPECT_EQ(MPGSOAPCoder::numberFromText("-3.5"), -3.5);
    // Text without a number gives no value, which callers can tell apart from 0.
    EXPECT_EQ(MPGSOAPCoder::numberFromText("abc"), std::nullopt);
    EXPECT_EQ(MPGSOAPCoder::numberFromText(""), std::nullopt);
}

} // namespace soap_provider_test
