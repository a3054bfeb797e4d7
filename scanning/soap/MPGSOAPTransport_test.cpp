// The SOAP transport against the WS-Scan simulator: the request bytes on
// the wire, the error codes of bad replies, addresses and time-outs, DIME.

#include <gtest/gtest.h>

#include "scanning/soap/MPSOAPScanRequests.h"
#include "scanning/soap/MPSOAPScanResponses.h"
#include "scanning/soap/SOAPTestKit.h"
#include "tests/support/wsscan-simulator/WSScanSimulator.h"

namespace gsoap_transport_test {

using testsupport::WSScanSimulator;
using Answer = WSScanSimulator::Answer;

// The whole envelope as the runtime writes it. It is compared as text, so the order of the
// namespace attributes counts, and a reordered namespace table breaks the match even where the XML
// would mean the same.
std::string expectedEnvelope(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<SOAP-ENV:Envelope"
           " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
           " xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\""
           " xmlns:SOAP-ENC=\"http://www.w3.org/2003/05/soap-encoding\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
           " xmlns:wscn=\"http://wsscan.example.com/wscn.xsd\""
           " xmlns:wsdl=\"http://wsscan.example.com/wsdl.xsd\">"
           "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
        + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// No answer is queued here, so the response comes from the simulator's own reply to a Ping.
TEST(GSOAPTransport, APingGoesOutAsOneHTTP11PostFramedAsSOAP11)
{
    WSScanSimulator scanner;
    soap_testing::Exchange exchange({ soap_testing::address(scanner.address()) });
    auto outcome = exchange.run(std::make_shared<MPSOAPScanPing>(), MPSOAPScanPingResponse::staticClass());
    ASSERT_TRUE(outcome.response) << (outcome.error ? std::to_string(outcome.error->code()) : "no outcome");
    // Must hold before the first request is read by index below.
    ASSERT_EQ(scanner.requests().size(), 1u);
    const auto request = scanner.requests()[0];
    std::string envelope = expectedEnvelope("<wscn:Ping></wscn:Ping>");
    // Matching the complete head fixes the order of the header lines and rules out additional
    // ones. Content-Length is compared with the bytes that really arrived, which include the
    // closing line break: the envelope's size plus 2. The Host line carries the address without
    // the port.
    EXPECT_EQ(request.head,
        "POST / HTTP/1.1\r\n"
        "Host: " + scanner.address() + "\r\n"
        "User-Agent: gSOAP/2.7\r\n"
        "Content-Type: text/xml; charset=utf-8\r\n"
        "Content-Length: " + std::to_string(request.body.size()) + "\r\n"
        "Connection: close\r\n"
        "SOAPAction: \"\"\r\n"
        "\r\n");
    // The runtime ends the message with a line break after the envelope.
    EXPECT_EQ(request.body, envelope + "\r\n");
}

// `reply` is the complete HTTP answer, status line included; `code` is the error code the request
// must end with.
struct CodeCase {
    const char* name;
    std::string reply;
    int code;
};

// Checks how each kind of bad reply is translated. Input that ends or breaks before the expected
// tags gives -1, and a body without the expected element gives 3. Fault codes give the same number
// in both SOAP versions: Client and Sender 1, Server and Receiver 2.
TEST(GSOAPTransport, BadRepliesGiveTheRuntimeCodes)
{
    using S = WSScanSimulator;
    // Leaves three elements open. The case below also announces 400 bytes more than it sends, so
    // the reader is still waiting for input when the connection ends.
    std::string cutEnvelope = S::envelope("<wscn:ScanElements><ScannerInfo><ModelNumber>X");
    // An HTTP error status counts only when the body brings no fault: the 404 page gives 404, but
    // the Receiver fault sent with status 500 gives 2. Code 32 stands both for a document that is
    // no envelope and for a VersionMismatch fault, and fault codes outside the known set end as
    // 12.
    const std::vector<CodeCase> cases {
        { "no envelope", S::soapReply("<?xml version=\"1.0\"?><html><body>hello</body></html>"), 32 },
        { "cut XML", S::httpResponse(200, "text/xml", cutEnvelope, cutEnvelope.size() + 400), -1 },
        // The runtime reads on for the end tag it expects and meets the end
        // of the input.
        { "end tag of another element", S::soapReply(S::envelope("<wscn:ScanElements><ScannerInfo><ModelNumber>X</ScannerInfo></wscn:ScanElements>")), -1 },
        { "a stray <", S::soapReply(S::envelope("<wscn:ScanElements><<ScannerInfo></wscn:ScanElements>")), -1 },
        { "text before the envelope", S::soapReply(S::envelope("<wscn:ScanElements><ScannerInfo><ModelNumber>X</ModelNumber></ScannerInfo></wscn:ScanElements>").replace(0, 5, "<?xml version=\"1.0\"?>junk<")), -1 },
        { "empty body", S::soapReply(S::envelope("")), 3 },
        { "Client fault", S::soapReply(S::envelope(S::fault("Client"))), 1 },
        { "Sender fault (1.2)", S::soapReply(S::envelope(S::fault("Sender", 12), 12), 12), 1 },
        { "Server fault", S::soapReply(S::envelope(S::fault("Server"))), 2 },
        { "Receiver fault (1.2)", S::soapReply(S::envelope(S::fault("Receiver", 12), 12), 12), 2 },
        { "MustUnderstand fault", S::soapReply(S::envelope(S::fault("MustUnderstand"))), 8 },
        { "VersionMismatch fault", S::soapReply(S::envelope(S::fault("VersionMismatch"))), 32 },
        { "other fault code", S::soapReply(S::envelope(S::fault("DeviceBusy"))), 12 },
        { "unknown must-understand header", S::soapReply(S::envelope("<wscn:ScanElements/>", 11,
            "<wscn:Session SOAP-ENV:mustUnderstand=\"1\">7</wscn:Session>")), 8 },
        { "another body element", S::soapReply(S::envelope("<wscn:Other/>")), 3 },
        { "HTTP 404", S::httpResponse(404, "text/html", "<html>gone</html>"), 404 },
        { "HTTP 500 with a Receiver fault", S::soapReply(S::envelope(S::fault("Receiver", 12), 12), 12, 500), 2 },
        { "empty reply", S::httpResponse(200, "text/xml", ""), -1 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A new scanner and exchange for each case, so no queued answer or connection state
        // carries over to the next.
        WSScanSimulator scanner;
        scanner.enqueue(Answer::reply(entry.reply));
        soap_testing::Exchange exchange({ soap_testing::address(scanner.address()) });
        auto outcome = exchange.run(std::make_shared<MPSOAPScanGetScannerElementsRequest>(),
            MPSOAPScanScanElementsResponse::staticClass());
        // Records the failure and moves on, because an assertion would end the test and hide the
        // results of the later cases. The checks below need the error to exist.
        if (!outcome.error) {
            ADD_FAILURE() << "answered with a response";
            continue;
        }
        EXPECT_EQ(outcome.error->domain(), "SOAPErrorDomain");
        EXPECT_EQ(outcome.error->code(), entry.code);
        // An error and a response exclude each other, so a partly decoded object must not come
        // along with the error.
        EXPECT_FALSE(outcome.response);
    }
}

// The counterpart of the must-understand case above: the attribute is the same, but `wscn:jobId`
// is a header the transport knows, while `wscn:Session` ends the request with code 8.
TEST(GSOAPTransport, AMustUnderstandJobIdHeaderIsAccepted)
{
    WSScanSimulator scanner;
    scanner.enqueue(Answer::reply(WSScanSimulator::soapReply(WSScanSimulator::envelope(
        "<wscn:ScanElements><ScannerInfo><ModelNumber>Model 1</ModelNumber></ScannerInfo></wscn:ScanElements>", 11,
        "<wscn:jobId SOAP-ENV:mustUnderstand=\"1\">4</wscn:jobId>"))));
    soap_testing::Exchange exchange({ soap_testing::address(scanner.address()) });
    auto outcome = exchange.run(std::make_shared<MPSOAPScanGetScannerElementsRequest>(), MPSOAPScanScanElementsResponse::staticClass());
    auto elements = std::dynamic_pointer_cast<MPSOAPScanScanElementsResponse>(outcome.response);
    ASSERT_TRUE(elements) << (outcome.error ? std::to_string(outcome.error->code()) : "");
    ASSERT_TRUE(elements->scannerInfo);
    // The body must still be decoded after the header has been accepted.
    EXPECT_EQ(elements->scannerInfo->modelNumber, "Model 1");
}

// Separates two failures to connect: code 0 when there is no address to try, -1 when the addresses
// were tried and none accepted.
TEST(GSOAPTransport, NoAddressFailsWithCodeZeroAndARefusingScannerWithMinusOne)
{
    soap_testing::Exchange none({});
    auto outcome = none.run(std::make_shared<MPSOAPScanPing>(), MPSOAPScanPingResponse::staticClass());
    ASSERT_TRUE(outcome.error);
    // Code 0 still comes with an error object, so callers must test for the error itself and not
    // for a nonzero code.
    EXPECT_EQ(outcome.error->code(), 0);

    soap_testing::Exchange refused({ soap_testing::address(WSScanSimulator::refusingAddress()) });
    outcome = refused.run(std::make_shared<MPSOAPScanPing>(), MPSOAPScanPingResponse::staticClass());
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), -1);
}

// The order of the two addresses matters: the refusing one comes first, so the first request can
// only succeed by moving on to the second.
TEST(GSOAPTransport, ARefusedFirstAddressFallsBackAndTheNextRequestReopensTheAddressThatWorked)
{
    WSScanSimulator scanner;
    soap_testing::Exchange exchange(
        { soap_testing::address(WSScanSimulator::refusingAddress()), soap_testing::address(scanner.address()) });
    auto first = exchange.run(std::make_shared<MPSOAPScanPing>(), MPSOAPScanPingResponse::staticClass());
    EXPECT_TRUE(first.response);
    // The refused attempt never reaches this scanner, so exactly one request is expected.
    ASSERT_EQ(scanner.requests().size(), 1u);
    // The retry sends the whole request: the declaration is there and the
    // length still counts every byte.
    EXPECT_EQ(scanner.requests()[0].body.rfind("<?xml", 0), 0u);
    // Runs on the same exchange, because the choice of address has to survive from one request to
    // the next.
    auto second = exchange.run(std::make_shared<MPSOAPScanPing>(), MPSOAPScanPingResponse::staticClass());
    EXPECT_TRUE(second.response);
    // One fresh connection per request, both to the second address.
    EXPECT_EQ(scanner.connectionCount(), 2u);
    EXPECT_EQ(scanner.requests().size(), 2u);
}

// The scanner gives no reply, so only the receive time-out can end the request. One second keeps
// the test short; with the transport's default it would wait 120 seconds.
TEST(GSOAPTransport, ASilentScannerFailsWithMinusOneAfterTheTimeout)
{
    WSScanSimulator scanner;
    scanner.enqueue(Answer::silence());
    soap_testing::Exchange exchange({ soap_testing::address(scanner.address()) }, /*timeout=*/1);
    auto outcome = exchange.run(std::make_shared<MPSOAPScanPing>(), MPSOAPScanPingResponse::staticClass());
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), -1);
}

// The dangerous case is a reply cut after some fields were already decoded: here the state "Idle"
// is complete, and it must not be delivered as if the scanner had sent everything.
TEST(GSOAPTransport, ACutReplyIsAFailureNotAnEmptyResponse)
{
    // The connection closes in the middle of the response element, before
    // the length the reply announced.
    std::string envelope = WSScanSimulator::envelope(
        "<wscn:ScanElements><ScannerStatus><ScannerState>Idle</ScannerState><ScannerStateReason>None</ScannerStateReason>"
        "</ScannerStatus></wscn:ScanElements>");
    // Keeps 8 characters of the tag, "<Scanner", so the input ends in the middle of an element
    // name.
    std::string cut = envelope.substr(0, envelope.find("<ScannerStateReason>") + 8);
    WSScanSimulator scanner;
    // Announces the size of the full envelope but sends only the cut part.
    scanner.enqueue(Answer::reply(WSScanSimulator::httpResponse(200, "text/xml; charset=utf-8", cut, envelope.size())));
    soap_testing::Exchange exchange({ soap_testing::address(scanner.address()) });
    auto outcome = exchange.run(std::make_shared<MPSOAPScanGetScannerElementsRequest>(), MPSOAPScanScanElementsResponse::staticClass());
    ASSERT_TRUE(outcome.error) << "a cut reply was delivered as a response";
    EXPECT_EQ(outcome.error->code(), -1);
    EXPECT_FALSE(outcome.response);
}

} // namespace gsoap_transport_test
