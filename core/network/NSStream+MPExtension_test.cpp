/*
 * Checks which streams are handed out with and without an address, and for each choice of places
 * to put them.
 */
#include "core/network/NSStream+MPExtension.h"

#include <gtest/gtest.h>

namespace {

TEST(SocketStreams, PairsAreMadeOnlyForAnAddress)
{
    std::shared_ptr<platform::InputStream> input;
    std::shared_ptr<platform::OutputStream> output;
    EXPECT_FALSE(NSStream_MPExtension::getInOutStreamsToHost(nullptr, 9100, &input, &output));
    EXPECT_FALSE(input);
    EXPECT_FALSE(output);

    auto address = MPIPAddress::addressWithString(std::string_view("127.0.0.1"), 9100);
    ASSERT_TRUE(address);
    // The streams are not opened, so nothing needs to listen on port 9100.
    EXPECT_TRUE(NSStream_MPExtension::getInOutStreamsToHost(address, 9100, &input, &output));
    EXPECT_TRUE(input);
    EXPECT_TRUE(output);
    std::shared_ptr<platform::OutputStream> onlyOutput;
    EXPECT_TRUE(NSStream_MPExtension::getInOutStreamsToHost(address, 9100, nullptr, &onlyOutput));
    EXPECT_TRUE(onlyOutput);
    // A good address still gives false when no stream is asked for.
    EXPECT_FALSE(NSStream_MPExtension::getInOutStreamsToHost(address, 9100, nullptr, nullptr));
}

} // namespace
