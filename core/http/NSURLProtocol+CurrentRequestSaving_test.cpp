/*
 * Checks the list of requests in flight through its three functions. The list lives as long as the
 * process and is shared by all the tests, so each test uses URLs of its own and removes what it
 * added. Lookups are compared by pointer, which shows which of several equal or similar requests
 * is the listed one.
 */
#include "core/http/NSURLProtocol+CurrentRequestSaving.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Data.h"

namespace current_request_saving_test {

namespace saving = NSURLProtocol_CurrentRequestSaving;

// Makes a new object on every call, so two calls with the same arguments give equal but distinct
// requests. An empty `body` leaves the request's body unset.
std::shared_ptr<platform::URLRequest> request(const std::string& url, const std::string& method = "GET",
    const std::string& body = {})
{
    auto made = platform::URLRequest::requestWithURL(platform::URL::parse(url));
    made->setHTTPMethod(method);
    if (!body.empty())
        made->setHTTPBody(platform::dataFromString(body));
    return made;
}

TEST(CurrentRequestSaving, AnEqualRequestIsListedOnceAndRemovedByAnEqualOne)
{
    auto first = request("http://printer.example.com/a", "POST", "one");
    auto equal = request("http://printer.example.com/a", "POST", "one");
    saving::addOriginalRequest(first);
    saving::addOriginalRequest(equal);
    // Getting `first` back shows that the equal request did not take its place.
    EXPECT_EQ(saving::originalRequest("http://printer.example.com/a", "POST"), first);
    saving::removeOriginalRequest(equal);
    // Had both been listed, one removal would have left the other to be found here.
    EXPECT_EQ(saving::originalRequest("http://printer.example.com/a", "POST"), nullptr);
    // Null must be ignored by both calls; there is no result to compare, only the absence of a
    // crash.
    saving::addOriginalRequest(nullptr);
    saving::removeOriginalRequest(nullptr);
}

TEST(CurrentRequestSaving, TheFirstListedOfTheSameURLAndMethodIsFound)
{
    // The first two differ only in their body, so they are not equal and both are listed under the
    // same method and URL; the order of adding decides which one is found.
    auto first = request("http://printer.example.com/b", "POST", "one");
    auto second = request("http://printer.example.com/b", "POST", "two");
    auto get = request("http://printer.example.com/b");
    saving::addOriginalRequest(first);
    saving::addOriginalRequest(second);
    saving::addOriginalRequest(get);
    EXPECT_EQ(saving::originalRequest("http://printer.example.com/b", "POST"), first);
    EXPECT_EQ(saving::originalRequest("http://printer.example.com/b", "GET"), get);
    EXPECT_EQ(saving::originalRequest("http://printer.example.com/b", "PUT"), nullptr);
    EXPECT_EQ(saving::originalRequest("http://printer.example.com/c", "POST"), nullptr);
    // Removal compares whole requests, body included, so `second` stays listed and now comes
    // first.
    saving::removeOriginalRequest(first);
    EXPECT_EQ(saving::originalRequest("http://printer.example.com/b", "POST"), second);
    saving::removeOriginalRequest(second);
    saving::removeOriginalRequest(get);
    EXPECT_EQ(saving::originalRequest("http://printer.example.com/b", "GET"), nullptr);
}

TEST(CurrentRequestSaving, ARequestChangedAfterListingIsFoundAsItIsNowAndRemoved)
{
    auto changed = request("http://printer.example.com/d", "GET");
    saving::addOriginalRequest(changed);
    changed->setURL(platform::URL::parse("http://printer.example.com/e"));
    changed->setHTTPMethod("POST");
    EXPECT_EQ(saving::originalRequest("http://printer.example.com/e", "POST"), changed);
    // The old key still leads to the request, but a match is judged by its present URL and method,
    // so it is not returned.
    EXPECT_EQ(saving::originalRequest("http://printer.example.com/d", "GET"), nullptr);
    // Removal takes the same detour: no list exists under the new key, so the other keys are
    // searched.
    saving::removeOriginalRequest(changed);
    EXPECT_EQ(saving::originalRequest("http://printer.example.com/e", "POST"), nullptr);
}

TEST(CurrentRequestSaving, ThousandsOfListedRequestsAreEachFoundAndRemoved)
{
    std::vector<std::shared_ptr<platform::URLRequest>> listed;
    for (int i = 0; i < 5000; ++i) {
        // The number makes each URL different, so every request gets a key of its own.
        listed.push_back(request("http://printer.example.com/p.png?n=" + std::to_string(i)));
        saving::addOriginalRequest(listed.back());
    }
    // Steps of 997 sample six requests spread over the list: 0, 997, 1994, 2991, 3988 and 4985.
    for (int i = 0; i < 5000; i += 997)
        EXPECT_EQ(saving::originalRequest("http://printer.example.com/p.png?n=" + std::to_string(i), "GET"), listed[i]);
    for (const auto& each : listed)
        saving::removeOriginalRequest(each);
    EXPECT_EQ(saving::originalRequest("http://printer.example.com/p.png?n=0", "GET"), nullptr);
}

} // namespace current_request_saving_test
