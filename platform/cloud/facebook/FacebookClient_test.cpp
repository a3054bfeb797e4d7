// The Facebook client without a network: Graph answers read into errors,
// the requests it writes, the permissions of a token answer, and the device
// account store stand-in's answers per setting.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/cloud/facebook/FacebookAccessToken.h"
#include "platform/cloud/facebook/FacebookDeviceAccountStore.h"
#include "platform/cloud/facebook/FacebookErrors.h"
#include "platform/cloud/facebook/FacebookGraphRequest.h"
#include "platform/cloud/facebook/FacebookLoginManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Condition.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"

namespace facebook_client_test {

using platform::Value;
namespace facebook = platform::facebook;

// Each row goes through decodeGraphAnswer first and, only if that gives a value, through
// graphErrorFromAnswer, so a row's error may come from either step. Unreadable bodies stop at the
// first; {} with 503 and {"error":"down"} with 500 pass it and get their bad-response error from
// the second.
TEST(FacebookGraphErrors, ReadsTheServicesErrorAnswers)
{
    struct Case {
        const char* name;
        int status;
        const char* body;
        bool isError;
        std::int64_t errorCode; // of the core domain
        std::int64_t graphCode;
        std::int64_t graphSubcode;
        const char* type;
    };
    // A number the reader drops is expected as 0: "190" is a string, 190.5 is no integer, and
    // 99999999999999999999 and -3000000000 lie outside int32. The error itself is still reported.
    const Case cases[] = {
        { "success", 200, R"({"id":"10","post_id":"1_10"})", false, 0, 0, 0, "" },
        { "expired sign-in", 400, R"({"error":{"message":"Session expired","type":"OAuthException","code":190,"error_subcode":463}})",
            true, facebook::kGraphRequestGraphAPIErrorCode, 190, 463, "OAuthException" },
        { "photo too large", 400, R"({"error":{"message":"too large","type":"GraphMethodException","code":100,"error_subcode":1366046}})",
            true, facebook::kGraphRequestGraphAPIErrorCode, 100, 1366046, "GraphMethodException" },
        { "error without subcode", 400, R"({"error":{"code":100}})", true, facebook::kGraphRequestGraphAPIErrorCode, 100, 0, "" },
        { "error object on a 200", 200, R"({"error":{"code":2}})", true, facebook::kGraphRequestGraphAPIErrorCode, 2, 0, "" },
        { "code of the wrong type", 400, R"({"error":{"code":"190","error_subcode":[1]}})", true, facebook::kGraphRequestGraphAPIErrorCode, 0, 0, "" },
        { "huge code", 400, R"({"error":{"code":99999999999999999999,"error_subcode":-3000000000}})", true, facebook::kGraphRequestGraphAPIErrorCode, 0, 0, "" },
        { "real code", 400, R"({"error":{"code":190.5}})", true, facebook::kGraphRequestGraphAPIErrorCode, 0, 0, "" },
        { "error that is no object", 500, R"({"error":"down"})", true, facebook::kGraphRequestBadResponseErrorCode, 0, 0, "" },
        { "error status without error", 503, R"({})", true, facebook::kGraphRequestBadResponseErrorCode, 0, 0, "" },
        { "not JSON", 502, "<html>Bad gateway</html>", true, facebook::kGraphRequestBadResponseErrorCode, 0, 0, "" },
        { "top-level fragment", 200, "12", true, facebook::kGraphRequestBadResponseErrorCode, 0, 0, "" },
        { "array", 200, "[1]", true, facebook::kGraphRequestBadResponseErrorCode, 0, 0, "" },
        { "deep nesting", 200, nullptr, true, facebook::kGraphRequestBadResponseErrorCode, 0, 0, "" },
        { "past the bound", 200, nullptr, true, facebook::kGraphRequestBadResponseErrorCode, 0, 0, "" },
    };
    for (const Case& c : cases) {
        std::string body = c.body ? c.body : "";
        // The two null bodies are built here by row name, so renaming a row means changing the
        // comparison too. The 100000 nested arrays try the parser's depth; a bad response is due
        // whether the parse fails or yields an array, since neither gives an object.
        if (std::string(c.name) == "deep nesting")
            body = std::string(100000, '[') + std::string(100000, ']');
        // The wrapper adds 6 characters before and 2 after, so the body is kMaximumAnswerBytes + 8
        // long. It is well-formed JSON, which leaves its size as the ground for refusal.
        if (std::string(c.name) == "past the bound")
            body = "{\"a\":\"" + std::string(facebook::kMaximumAnswerBytes, 'x') + "\"}";
        std::optional<platform::Error> error;
        auto answer = facebook::decodeGraphAnswer(c.status, body);
        if (!answer)
            error = answer.error();
        else
            error = facebook::graphErrorFromAnswer(c.status, *answer);
        ASSERT_EQ(error.has_value(), c.isError) << c.name;
        if (!error)
            continue;
        EXPECT_EQ(error->domain(), facebook::kCoreErrorDomain) << c.name;
        EXPECT_EQ(error->code(), c.errorCode) << c.name;
        EXPECT_EQ(facebook::graphErrorCode(*error), c.graphCode) << c.name;
        EXPECT_EQ(facebook::graphErrorSubcode(*error), c.graphSubcode) << c.name;
        EXPECT_EQ(error->userInfo()[facebook::kGraphErrorTypeKey].stringValue(), c.type) << c.name;
        EXPECT_EQ(error->userInfo()[facebook::kHTTPStatusCodeKey].integerValue(), c.status) << c.name;
    }
    // Errors of other domains carry no Graph code.
    EXPECT_EQ(facebook::graphErrorCode(platform::Error(platform::kURLErrorDomain, 190)), 0);
}

// Passes a fixed boundary so that the multipart body can be compared byte for byte.
TEST(FacebookGraphRequest, WritesThePhotoPostAsMultipartWithTheTokenInAHeader)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    (void)defaults->setObject(Value("https://graph.example.com/v1/"), "MPFacebookAPIBaseURL");
    // The bytes hold a zero, a CR LF pair and 0xFF, so a body put together as a C string or as
    // text would be cut short or altered and fail the comparison.
    const platform::Data picture { 0x89, 'P', 'N', 'G', 0x00, '\r', '\n', 0xFF };
    facebook::GraphRequest post("me/photos", Value::dictionary({ { "picture", Value(picture) } }), "POST");
    auto request = post.urlRequest("secret-token", "B0undary");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->urlString(), "https://graph.example.com/v1/me/photos");
    EXPECT_EQ(request->httpMethod(), "POST");
    EXPECT_EQ(request->valueForHTTPHeaderField("Authorization").value_or(""), "Bearer secret-token");
    EXPECT_EQ(request->valueForHTTPHeaderField("Content-Type").value_or(""), "multipart/form-data; boundary=B0undary");
    std::string expected = "--B0undary\r\nContent-Disposition: form-data; name=\"picture\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    expected.append(reinterpret_cast<const char*>(picture.data()), picture.size());
    expected += "\r\n--B0undary--\r\n";
    ASSERT_TRUE(request->httpBody());
    EXPECT_EQ(std::string(request->httpBody()->begin(), request->httpBody()->end()), expected);

    // A GET carries its parameters in the query, escaped; never the token.
    facebook::GraphRequest me("me", Value::dictionary({ { "fields", Value("id,name") }, { "x", Value("a b&c") } }));
    auto read = me.urlRequest("secret-token", "unused");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->httpMethod(), "GET");
    EXPECT_EQ(read->urlString().find("secret-token"), std::string::npos);
    // The space becomes %20 and the & inside the value %26; left as it is, that & would start a
    // new parameter. The comma stays unescaped.
    EXPECT_EQ(read->urlString(), "https://graph.example.com/v1/me?fields=id,name&x=a%20b%26c");
    EXPECT_FALSE(read->httpBody());

    // A parameter name that would break a part's header is refused.
    EXPECT_FALSE(facebook::GraphRequest("me/photos", Value::dictionary({ { "a\"\r\nX: y", Value("1") } }), "POST").urlRequest("t", "b"));
    // So is a Graph address that is none.
    (void)defaults->setObject(Value("not an address"), "MPFacebookAPIBaseURL");
    // The same post object gave a request above, so the address setting is read at each urlRequest
    // call and not kept from construction.
    EXPECT_FALSE(post.urlRequest("t", "b"));
}

TEST(FacebookAccessToken, ReadsThePermissionsOfAScope)
{
    using Names = std::set<std::string>;
    EXPECT_EQ(facebook::AccessToken::permissionsFromScope("public_profile,publish_actions"), (Names { "public_profile", "publish_actions" }));
    EXPECT_EQ(facebook::AccessToken::permissionsFromScope("email public_profile"), (Names { "email", "public_profile" }));
    EXPECT_EQ(facebook::AccessToken::permissionsFromScope(" ,, "), Names {});
    EXPECT_EQ(facebook::AccessToken::permissionsFromScope(""), Names {});

    // One second in the past gives an interval of about -1, which isExpired counts as expired; the
    // token below has no date and so does not expire.
    facebook::AccessToken expired("t", "1", { "public_profile" }, platform::Date::now().addingTimeInterval(-1));
    EXPECT_TRUE(expired.isExpired());
    facebook::AccessToken lasting("t", "1", { "public_profile" });
    EXPECT_FALSE(lasting.isExpired());
    EXPECT_TRUE(lasting.hasGranted("public_profile"));
    EXPECT_FALSE(lasting.hasGranted("publish_actions"));
}

// Sets the state, asks a fresh store and waits for the completion, which comes on another thread.
// The last row shows that an unknown state acts like "none".
TEST(FacebookDeviceAccountStore, AnswersFromTheSetting)
{
    struct Case {
        const char* state;
        std::size_t accounts;
        bool granted;
        const char* errorDomain; // empty: none
        std::int64_t errorCode;
    };
    const Case cases[] = {
        { "none", 0, false, "", 0 },
        { "granted", 1, true, "", 0 },
        { "refused", 0, false, facebook::kDeviceAccountStoreErrorDomain, facebook::kAccessDeniedCode },
        { "network-error", 0, false, platform::kURLErrorDomain, platform::kURLErrorNetworkConnectionLost },
        { "something else", 0, false, "", 0 },
    };
    auto defaults = platform::UserDefaults::standardUserDefaults();
    for (const Case& c : cases) {
        (void)defaults->setObject(Value(c.state), "MPFacebookDeviceAccountState");
        facebook::DeviceAccountStore store;
        EXPECT_EQ(store.accountCount(facebook::kFacebookAccountType), c.accounts) << c.state;
        EXPECT_EQ(store.accountCount("OtherAccountType"), 0u) << c.state;
        // The request list is shared by the whole process; without clearing it, the comparison at
        // the end of each pass would also find earlier rows' requests.
        facebook::DeviceAccountStore::clearReceivedRequests();
        platform::Condition condition;
        bool answered = false;
        bool granted = false;
        std::optional<platform::Error> error;
        facebook::DeviceAccountAccessOptions options { "123456789012345", { "email" }, std::nullopt };
        // The lambda holds the locals by reference, so the pass has to wait for the answer before
        // they go out of scope. It writes them under the same lock the waiting loop holds when it
        // reads the flag.
        store.requestAccess(facebook::kFacebookAccountType, options, [&](bool g, const std::optional<platform::Error>& e) {
            condition.lock();
            granted = g;
            error = e;
            answered = true;
            condition.broadcast();
            condition.unlock();
        });
        condition.lock();
        // The flag and not the wake-up decides: the answer may have come before the lock was
        // taken, with no further broadcast to follow, and a wait can also end without one. Each
        // wait gives up after 30 seconds.
        while (!answered)
            ASSERT_TRUE(condition.waitUntilDate(platform::Date::now().addingTimeInterval(30))) << c.state;
        condition.unlock();
        EXPECT_EQ(granted, c.granted) << c.state;
        EXPECT_EQ(error.has_value(), *c.errorDomain != 0) << c.state;
        if (error) {
            EXPECT_EQ(error->domain(), c.errorDomain) << c.state;
            EXPECT_EQ(error->code(), c.errorCode) << c.state;
        }
        // Equality with a list of one shows that the request was recorded once and unchanged, also
        // when it was refused or failed.
        EXPECT_EQ(facebook::DeviceAccountStore::receivedRequests(), std::vector<facebook::DeviceAccountAccessOptions> { options }) << c.state;
    }
}

// A query may follow the redirect address and it still matches; an added path segment or another
// scheme does not.
TEST(FacebookLoginManager, TakesOnlyItsRedirectAddressFromOutside)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    (void)defaults->setObject(Value("fb123456789012345://authorize"), "MPFacebookRedirectURL");
    struct Case {
        const char* url;
        bool taken;
    };
    // Without a running sign-in the redirect address is taken and refused;
    // anything else goes on to the request manager.
    const Case cases[] = {
        { "fb123456789012345://authorize?code=K&state=S", true },
        { "fb123456789012345://authorize", true },
        { "fb123456789012345://authorize/other", false },
        { "fb999999999999999://authorize?code=K", false },
        { "wexmoor://print?file=a.pdf", false },
        { "https://www.example.com/authorize?code=K", false },
    };
    for (const Case& c : cases) {
        auto url = platform::URL::parse(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(facebook::LoginManager::handleOpenURL(*url), c.taken) << c.url;
    }
    // A taken address with a code still leaves nobody signed in, as no sign-in was waiting for it.
    EXPECT_FALSE(facebook::AccessToken::current());
}

// Follows the number of posted changes to tell an expired token that current() merely hides from
// one that activation has removed.
TEST(FacebookLoginManager, ActivationDropsAnExpiredSignIn)
{
    int changes = 0;
    auto observation = platform::NotificationCenter::defaultCenter().addObserver(facebook::kAccessTokenDidChangeNotification, nullptr,
        [&](const platform::Notification&) { ++changes; });
    // A new object differs from the held pointer, so this posts change 1; the activation after it
    // leaves the token in place and posts nothing.
    facebook::AccessToken::setCurrent(std::make_shared<facebook::AccessToken>("t", "1", std::set<std::string> { "public_profile" }));
    facebook::LoginManager::applicationDidBecomeActive();
    EXPECT_TRUE(facebook::AccessToken::current());
    EXPECT_EQ(changes, 1);
    // setCurrent does not look at the date: the expired token is stored and posts change 2, while
    // current() answers null.
    facebook::AccessToken::setCurrent(std::make_shared<facebook::AccessToken>("t", "1", std::set<std::string> { "public_profile" },
        platform::Date::now().addingTimeInterval(-1)));
    EXPECT_FALSE(facebook::AccessToken::current());
    EXPECT_EQ(changes, 2);
    // Removing the held token posts change 3. The next activation has nothing left to drop, so the
    // count stays at 3.
    facebook::LoginManager::applicationDidBecomeActive();
    EXPECT_EQ(changes, 3);
    facebook::LoginManager::applicationDidBecomeActive();
    EXPECT_EQ(changes, 3);
    // The observer writes to a local variable, so it must be removed before the test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(observation);
}

} // namespace facebook_client_test
