// The WS-Scan connection's address and time-out rules, and the time-out
// the transport gives it.

#include <gtest/gtest.h>

#include "scanning/soap/MPGSOAPTransport.h"
#include "scanning/soap/MPSOAPConnection.h"
#include "scanning/soap/MPSOAPScanRequests.h"
#include "scanning/soap/MPSOAPScanResponses.h"
#include "tests/support/wsscan-simulator/WSScanSimulator.h"

namespace soap_connection_test {

// Only parses and never opens, so the addresses need not exist.
TEST(SOAPConnection, TheEndpointsLastPathComponentIsTheAddressOnPort8289)
{
    struct Case {
        const char* endpoint;
        const char* address; // none: no connection
    };
    // The port is never read from the text, which is why an IPv6 address works without brackets.
    // Host names are not looked up, so they give no connection.
    const Case cases[] = {
        { "http://192.0.2.7", "192.0.2.7" },
        { "http://192.0.2.7/", "192.0.2.7" },
        { "192.0.2.8", "192.0.2.8" },
        { "http://2001:db8::5", "2001:db8::5" },
        { "http://[2001:db8::6]", "2001:db8::6" },
        { "http://printer.example.com", nullptr },
        { "", nullptr },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.endpoint);
        auto connection = MPSOAPConnection::initWithEndPoint(entry.endpoint, 0);
        if (!entry.address) {
            EXPECT_FALSE(connection);
            continue;
        }
        ASSERT_TRUE(connection);
        EXPECT_EQ(connection->IPAddress()->addressString(), entry.address);
        EXPECT_EQ(connection->IPAddress()->port(), 8289u);
        EXPECT_EQ(connection->SOAPPort(), 8289u);
        // The time-out of 0 passed above has become the connection's own default.
        EXPECT_EQ(connection->timeout(), 60u);
        EXPECT_FALSE(connection->isOpened());
        EXPECT_EQ(connection->endpoint(), -1);
    }
    EXPECT_EQ(MPSOAPConnection::initWithEndPoint("http://192.0.2.7", 9)->timeout(), 9u);
}

// None of these calls reaches a socket: the reads stop at the closed state, and writeData stops at
// the empty data.
TEST(SOAPConnection, AClosedConnectionReadsNothing)
{
    auto connection = MPSOAPConnection::initWithEndPoint("http://192.0.2.7", 1);
    ASSERT_TRUE(connection);
    char buffer[8];
    EXPECT_EQ(connection->readBytes(buffer, sizeof buffer), -1);
    platform::Data data;
    EXPECT_FALSE(connection->readData(data, 8));
    EXPECT_FALSE(connection->writeData({}));
}

// The transport replaces a missing or zero parameter with its own 120 seconds before making the
// channel. If it passed the 0 on, the connection would turn it into 60, and the third case would
// fail.
TEST(SOAPConnection, TheTransportGivesItsChannelTheTimeoutParameterOr120)
{
    testsupport::WSScanSimulator scanner;
    for (auto [parameters, expected] : { std::pair { platform::Value(), 120u },
             std::pair { platform::Value::dictionary({ { kMPSOAPTimeoutKey, 5 } }), 5u },
             std::pair { platform::Value::dictionary({ { kMPSOAPTimeoutKey, 0 } }), 120u } }) {
        // A new transport each round, so no channel with an earlier time-out is reused.
        auto transport = MPGSOAPTransport::initWithIPAddresses({ MPIPAddress::addressWithString(scanner.address(), 8289) }, parameters);
        ASSERT_TRUE(transport);
        MPSOAPRequestInfo request;
        request.messageData = std::make_shared<MPSOAPScanPing>();
        request.responseClass = &MPSOAPScanPingResponse::staticClass();
        auto result = transport->performRequest(request);
        // The channel is inspected only after a request has succeeded, so it has really been used
        // with this time-out.
        ASSERT_TRUE(result && result->data);
        // The channel outlives the request, closed.
        ASSERT_TRUE(transport->channel());
        // The socket is closed after each request, but the object stays and can still report its
        // time-out.
        EXPECT_FALSE(transport->channel()->isOpened());
        EXPECT_EQ(transport->channel()->timeout(), expected);
    }
}

} // namespace soap_connection_test
