/*
 * Checks the request, response, URI, connection handler and stream code with messages built in
 * memory, so nothing goes over a network. Requests and responses are made through their factories
 * and read back through accessors, and one request also goes through encoding and decoding.
 * Handler exchanges are driven by calling its finish callback directly with an HTTP status and
 * body bytes, and a recording delegate collects what comes out.
 */
#include <gtest/gtest.h>

#include "discovery/ipp/IPPConnectionHandler.h"
#include "discovery/ipp/IPPMessageStream.h"
#include "discovery/ipp/IPPRequest.h"
#include "discovery/ipp/IPPTestBytes.h"
#include "discovery/ipp/NSURL+IPPURI_Support.h"

using discovery_testing::IPPBytes;
namespace URI = NSURL_IPPURI_Support;

TEST(IPPRequest, OperationNames)
{
    // An id with no entry gets a fallback name instead of an empty one.
    EXPECT_EQ(IPPRequest::operationName(0x000F), "Unknown-Operation");
    EXPECT_EQ(IPPRequest::operationName(0x0013), "Set-Printer-Attributes");
    EXPECT_EQ(IPPRequest::operationName(0x0014), "Set-Job-Attributes");
    EXPECT_EQ(IPPRequest::operationName(0x400F), "CUPS-Get-PPD");
    // Pins the table size, so adding or dropping an operation has to be matched here.
    EXPECT_EQ(IPPRequest::operationIdToNameSpec().size(), 69u);
}

TEST(IPPRequest, DefaultAttributes)
{
    // Built from an operation id alone, with no target URI; turning on the user name setup must
    // still leave exactly two operation attributes.
    auto noURI = IPPRequest::requestWithId(0x4002);
    noURI->setShouldSetupUserName(true);
    EXPECT_EQ(noURI->operationAttributes().size(), 2u);

    auto events = IPPRequest::printerCreateSubscriptionRequest("ipp://h/p", {});
    EXPECT_TRUE(events->notifyEvents().empty());
    // Passes both when there is no subscription group and when the group exists but holds nothing.
    EXPECT_FALSE(events->subscriptionGroup() && !events->subscriptionGroup()->attributes().empty());

    auto request = IPPRequest::jobMoveRequest("ipp://h/jobs/3", "ipp://h/printers/b");
    // This request has no printer group to receive the value, so "x" must not turn up anywhere in
    // it. The job group does exist, which is why "y" below is stored.
    request->addNamedValues({ { "x", IPPValue::integer(1) } }, "printer-attributes-tag");
    EXPECT_FALSE(request->attributeForKey("x"));
    request->addNamedValues({ { "y", IPPValue::integer(1) } }, "job-attributes-tag");
    EXPECT_TRUE(request->jobGroups().front()->attributeForName("y"));
    // Written groups are sorted by tag: operation first, then job.
    auto sorted = request->sortedGroupsForIPPCoding();
    EXPECT_EQ(sorted.front()->tag(), 0x01);
    EXPECT_EQ(request->jobURI(), "ipp://h/jobs/3");

    auto subscription = IPPRequest::jobCreateSubscriptionRequest("ipp://h/jobs/42", "ipp://h/printers/p", { "job-completed" });
    // The id is taken from the job URI: ".../jobs/42" gives the integer 42.
    EXPECT_EQ(subscription->attributeValueForKey("notify-job-id"), platform::Value(42));

    // Encodes a request to bytes and decodes it again; its four operation attributes must survive
    // the trip.
    auto decoded = IPPMessage::messageWithDataRepresentation<IPPRequest>(IPPRequest::printerAttributesRequest("ipp://h/p")->dataRepresentation());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->operationAttributes().size(), 4u);
    // Compares addresses, because the cached group must be the very object the message holds and
    // not an equal copy.
    EXPECT_EQ(&decoded->cachedOperationGroup(), decoded->operationGroup().get());
}

TEST(IPPResponse, StatusAndErrors)
{
    EXPECT_EQ(IPPResponse::statusDescriptionForStatusCode(0x0408), "client-error-request-entity-too-large");
    // The table's client errors end at 0x0417, so this code has no description.
    EXPECT_FALSE(IPPResponse::statusDescriptionForStatusCode(0x0418));
    IPPResponse unknown(0x0418);
    // 0x0418 lies among the client error numbers, yet without a known name it belongs to none of
    // the three classes.
    EXPECT_FALSE(unknown.successfulOk() || unknown.clientError() || unknown.serverError());
    EXPECT_TRUE(IPPResponse(0x0001).successfulOk());
    EXPECT_TRUE(IPPResponse(0x0505).allowsRequestResubmission());

    IPPResponse refused(0x040B);
    auto unsupported = IPPAttributeGroup::classForIPPTag(0x05).make();
    // status() sorts refused attributes by the syntax of their value. "sides" carries the
    // unsupported marker and is listed; "media" carries an ordinary keyword and is left out.
    unsupported->addAttribute(IPPAttribute::attributeWithValue(IPPValue::unsupportedValue(), "sides"));
    unsupported->addAttribute(IPPAttribute::attributeWithValue(IPPValue::keyword("a4"), "media"));
    refused.addGroup(unsupported);
    auto status = refused.status();
    EXPECT_EQ(status.domain(), "IPPErrorDomain");
    EXPECT_EQ(status.code(), 0x040B);
    EXPECT_EQ(status.userInfo()["NSLocalizedDescription"], platform::Value("client-error-attributes-or-values-not-supported"));
    EXPECT_EQ(status.userInfo()["IPPErrorUnsupportedAttributeNames"], platform::Value::array({ "sides" }));
    // A category without names gets no key at all, not an empty list.
    EXPECT_FALSE(status.userInfo().contains("IPPErrorNoValueAttributes"));

    // This request has id 9 but neither charset nor language, so the answer is a bad request that
    // keeps the constructor's id of 1.
    IPPMessage bare(0x000B, 9, {});
    auto bad = IPPResponse::responseForRequest(bare);
    EXPECT_EQ(bad->statusCode(), 0x0400);
    EXPECT_EQ(bad->requestId(), 1);
    EXPECT_EQ(bad->statusMessage(), "");
}

TEST(IPPResponse, PrinterAttributesAndQueues)
{
    IPPResponse response(0);
    auto addPrinter = [&](const char* name, std::int32_t type) {
        auto group = IPPAttributeGroup::printerGroup();
        group->addAttribute(IPPAttribute::attributeWithValue(IPPValue::nameWithoutLanguage(name), "printer-name"));
        group->addAttribute(IPPAttribute::attributeWithValue(IPPValue::enumeration(type), "printer-type"));
        // A no-value marker must not be read as a time, which the jobTimeProcessing() check below
        // relies on.
        group->addAttribute(IPPAttribute::attributeWithValue(IPPValue::noValue(), "time-at-processing"));
        response.addGroup(group);
    };
    addPrinter("local", 0x8);
    addPrinter("remote", 0x2);
    // The 0x20000 bit is the one defaultPrintQueue() looks for, so this queue is the default
    // although it was added last.
    addPrinter("shared-remote", 0x10000 | 0x20000);
    // With several printer groups, only the first one is read here.
    EXPECT_EQ((*response.printerAttributes())["printer-name"], platform::Value("local"));
    EXPECT_EQ(response.localPrintQueues(), (std::vector<platform::Value> { "local" }));
    EXPECT_EQ(response.remotePrintQueues(), (std::vector<platform::Value> { "remote", "shared-remote" }));
    EXPECT_EQ(response.colorPrintQueues(), (std::vector<platform::Value> { "local" }));
    EXPECT_EQ(response.defaultPrintQueue(), platform::Value("shared-remote"));
    EXPECT_FALSE(response.jobTimeProcessing());
    EXPECT_TRUE(response.printQueueAttributes("remote"));
    EXPECT_FALSE(response.printQueueAttributes("none"));
}

TEST(IPPURI, BuildersAndReaders)
{
    EXPECT_EQ(URI::localServerPrintersURI(), "ipp://localhost:631/printers");
    EXPECT_EQ(URI::localServerURI(), "ipp://localhost:631/");
    EXPECT_FALSE(URI::namedServerResourceURI("h", std::nullopt));
    EXPECT_FALSE(URI::namedIPPServerNamedPrinterURI("h", std::nullopt));
    // Unlike the two server URIs above, the PPD address carries no port.
    EXPECT_EQ(URI::localServerNamedPrinterPPDURI("p"), "ipp://localhost/printers/p.ppd");
    // These paths would be readable under the ipp scheme; the secure schemes alone make all three
    // readers refuse them.
    for (const char* secure : { "ipps://h/jobs/42", "https://h/printers/p" }) {
        EXPECT_FALSE(URI::isIPPURL(secure));
        EXPECT_FALSE(URI::jobId(secure));
        EXPECT_FALSE(URI::printQueueName(secure));
    }
    EXPECT_EQ(URI::jobId("ipp://h/jobs/42"), 42);
    // Any trailing number counts as a job id, whatever the path segment before it; the queue name
    // reader below does insist on "printers".
    EXPECT_EQ(URI::jobId("ipp://h/printers/7"), 7);
    EXPECT_FALSE(URI::jobId("ipp://h/printers/office"));
    EXPECT_EQ(URI::printQueueName("ipp://h/printers/office"), "office");
    EXPECT_FALSE(URI::printQueueName("ipp://h/classes/office"));
    // Scheme, host and explicit port stay, and the path shrinks to a slash.
    EXPECT_EQ(URI::hostURL("https://h.example:8443/a/b"), "https://h.example:8443/");
    // A local host name is not enough, the port has to fit as well.
    EXPECT_FALSE(URI::isLocalCUPSServerURL("ipp://localhost:80/"));
    EXPECT_TRUE(URI::isLocalCUPSServerURL("ipp://127.0.0.1:631/printers"));
}

TEST(IPPConnectionHandler, TargetsMapToHTTPURLs)
{
    using H = IPPConnectionHandler;
    // A target without a port gets 631, the IPP default, instead of the HTTP one.
    EXPECT_EQ(H::HTTPURLForIPPTargetURL("ipp://10.0.0.5/ipp/printer", false), "http://10.0.0.5:631/ipp/printer");
    EXPECT_EQ(H::HTTPURLForIPPTargetURL("ipp://10.0.0.5/ipp/printer", true), "https://10.0.0.5:631/ipp/printer");
    // The ipps scheme leads to https even when the secure flag is false.
    EXPECT_EQ(H::HTTPURLForIPPTargetURL("ipps://10.0.0.5/ipp/print", false), "https://10.0.0.5:631/ipp/print");
    // An explicit port is kept and an empty path becomes "/".
    EXPECT_EQ(H::HTTPURLForIPPTargetURL("ipp://h:8631", false), "http://h:8631/");
    EXPECT_EQ(H::HTTPURLForIPPTargetURL("ipp://h/a/", false), "http://h:631/a/");
    // The brackets of an IPv6 literal must survive, or its colons would run into the port
    // separator.
    EXPECT_EQ(H::HTTPURLForIPPTargetURL("ipp://[fe80::1]:631/ipp", false), "http://[fe80::1]:631/ipp");

    auto unauthorized = H::IPPErrorForHTTPErrorCode(401);
    EXPECT_EQ(unauthorized.code(), 0x0403);
    // The HTTP error stays attached, so a caller can still tell which status led to the IPP code.
    ASSERT_TRUE(unauthorized.underlyingError());
    EXPECT_TRUE(unauthorized.underlyingError()->is("IPPHTTPErrorDomain", 401));
    EXPECT_EQ(H::IPPErrorForHTTPErrorCode(500).code(), 0x0502);
    // Statuses without a closer match, even a redirect, end up as service unavailable.
    EXPECT_EQ(H::IPPErrorForHTTPErrorCode(302).code(), 0x0502);
    // Transport errors map to the matching IPP codes: a timeout to 0x0405, missing authentication
    // to 0x0402.
    EXPECT_EQ(H::IPPErrorForNSURLError(platform::Error("NSURLErrorDomain", -1001)).code(), 0x0405);
    EXPECT_EQ(H::IPPErrorForNSURLError(platform::Error("NSURLErrorDomain", -1013)).code(), 0x0402);
}

namespace {

// Keeps the answers in arrival order. Response and error are stored as a pair because an exchange
// can deliver either one or both.
struct Recorder : IIPPConnectionHandlerDelegate {
    std::vector<std::pair<std::shared_ptr<IPPResponse>, std::optional<platform::Error>>> answers;
    void connectionHandlerDidReceiveResponse(IIPPConnectionHandler&, const std::shared_ptr<IPPResponse>& response,
        const std::optional<platform::Error>& error) override
    {
        answers.emplace_back(response, error);
    }
};

} // namespace

TEST(IPPConnectionHandler, FinishedExchanges)
{
    auto request = IPPRequest::printerAttributesRequest("ipp://h/p");
    auto handler = IPPConnectionHandler::connectionForRequest(request, "ipp://h/p");
    auto recorder = std::make_shared<Recorder>();

    // The handler lets go of its delegate when an exchange ends, so it is set again before each of
    // the three finishes.
    handler->setDelegate(recorder);
    // HTTP success with an empty body holds no IPP message, so only an internal error is
    // delivered.
    handler->onFinishLoadingWithHTTPStatusCode(200, {});
    ASSERT_EQ(recorder->answers.size(), 1u);
    EXPECT_FALSE(recorder->answers[0].first);
    EXPECT_TRUE(recorder->answers[0].second->is("IPPErrorDomain", 0x0500));
    EXPECT_FALSE(handler->delegate()); // the handler stopped

    handler->setDelegate(recorder);
    // A minimal reply: status 0x0406, the operation group tag 0x01, one charset attribute, and the
    // end tag 0x03.
    auto body = IPPBytes().header(0x0406).byte(0x01).attribute(0x47, "attributes-charset", "utf-8").byte(0x03).data();
    handler->onFinishLoadingWithHTTPStatusCode(200, body);
    ASSERT_EQ(recorder->answers.size(), 2u);
    ASSERT_TRUE(recorder->answers[1].first);
    // HTTP succeeded but the IPP status did not, so the delegate gets the decoded response
    // together with an error.
    EXPECT_EQ(recorder->answers[1].second->code(), 0x0406);

    handler->setDelegate(recorder);
    handler->onFinishLoadingWithHTTPStatusCode(401, {});
    EXPECT_EQ(recorder->answers[2].second->code(), 0x0403);
}

TEST(IPPMessageStream, HeaderThenData)
{
    platform::Data header(100, 0xAB);
    auto stream = IPPMessageStream::create(header, platform::InputStream::withData(platform::Data(5000, 0xCD)));
    ASSERT_TRUE(stream);
    stream->open();
    std::uint8_t buffer[4096];
    // A read stops at the end of the header although the buffer has room for more. The next read
    // starts on the data and fills all 4096 bytes, leaving 904 of the 5000.
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 100);
    EXPECT_EQ(buffer[99], 0xAB);
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 4096);
    EXPECT_EQ(buffer[0], 0xCD);
    // With neither header nor data there is nothing to stream.
    EXPECT_FALSE(IPPMessageStream::create({}, nullptr));
    auto alone = IPPMessageStream::create(header, nullptr);
    // Before open() the count is 0, although the 100 header bytes can still be read afterwards.
    EXPECT_EQ(alone->bytesLeftInMessage(), 0u);
    alone->open();
    EXPECT_EQ(alone->read(buffer, sizeof buffer), 100);
}
