// The class-level registry of challenge handlers: order, no duplicates, a
// class that refuses, a method nobody handles, the protection space a
// handler makes from a failure answer, and the forwarding of a forgotten
// certificate to the last server-trust class.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVChallengeHandler.h"
#include "platform/net/URLResponse.h"

namespace {

using namespace platform;
using Disposition = URLSessionAuthChallengeDisposition;

// What the recording classes and handlers did, in order. All tests in this file share it, so each
// clears it before the calls it checks.
std::vector<std::string> g_calls;

class RecordingHandler : public MPWebDAVChallengeHandler {
public:
    RecordingHandler(const URLAuthenticationChallenge& challenge, const URL& repository, std::shared_ptr<MPWebDAVCredentialProvider> provider,
        std::string name)
        : MPWebDAVChallengeHandler(challenge, repository, std::move(provider))
        , m_name(std::move(name))
    {
    }
    // Logs the path of the protection space, which makes the scoping done in the base constructor
    // visible to the tests, and answers before returning, as dispatch() needs.
    void handleWithCompletion(Completion completion) override
    {
        g_calls.push_back(m_name + " answers, path \"" + protectionSpace()->path() + "\"");
        completion(Disposition::UseCredential, URLCredential::withUser("u", "p"));
    }

private:
    std::string m_name;
};

// Makes a class whose three functions log their calls under the given name. As the registry
// compares names only, two results with the same name count as one class.
MPWebDAVChallengeHandler::HandlerClass recordingClass(const std::string& name, bool refuses)
{
    return { name,
        [name, refuses](const URLAuthenticationChallenge& challenge, const URL& repository,
            std::shared_ptr<MPWebDAVCredentialProvider> provider) -> std::shared_ptr<MPWebDAVChallengeHandler> {
            // Logged before the refusal, so the record also shows classes that were asked and
            // declined.
            g_calls.push_back(name + " asked");
            if (refuses)
                return nullptr;
            return std::make_shared<RecordingHandler>(challenge, repository, std::move(provider), name);
        },
        [name](const std::string& host) { g_calls.push_back(name + " forgets " + host); } };
}

// An empty failedURL leaves failureResponse null, as for a challenge with no failed answer before
// it.
URLAuthenticationChallenge challengeFor(const std::string& method, const std::string& failedURL = {})
{
    URLAuthenticationChallenge challenge;
    challenge.protectionSpace = { "dav.example.com", 443, "https", "Realm", method, nullptr };
    if (!failedURL.empty())
        challenge.failureResponse = std::make_shared<HTTPURLResponse>(URL::parse(failedURL), 401, "HTTP/1.1", Value());
    return challenge;
}

// Returns nullopt if nobody answered. The lambda writes to a local variable by reference, so the
// answer must come before handleAuthenticationChallenge returns. The null provider will do because
// the recording handlers never ask it for a credential.
std::optional<Disposition> dispatch(const URLAuthenticationChallenge& challenge, const std::string& repository = "https://dav.example.com/files/")
{
    std::optional<Disposition> answer;
    MPWebDAVChallengeHandler::handleAuthenticationChallenge(challenge, *URL::parse(repository), nullptr,
        [&](Disposition d, std::shared_ptr<URLCredential>) { answer = d; });
    return answer;
}

TEST(MPWebDAVChallengeHandlerRegistry, ClassesAnswerInRegistrationOrderOnceEach)
{
    // A method name of the test's own: registrations last for the whole process, so a shared name
    // would mix the classes of different tests.
    const std::string method = "TestMethodOrder";
    g_calls.clear();
    EXPECT_EQ(dispatch(challengeFor(method)), Disposition::PerformDefaultHandling) << "no class for the method";
    EXPECT_TRUE(g_calls.empty());

    MPWebDAVChallengeHandler::registerAuthenticationHandlerClass(recordingClass("refusing", true), method);
    EXPECT_EQ(dispatch(challengeFor(method)), Disposition::PerformDefaultHandling) << "every class refuses";
    MPWebDAVChallengeHandler::registerAuthenticationHandlerClass(recordingClass("first", false), method);
    MPWebDAVChallengeHandler::registerAuthenticationHandlerClass(recordingClass("second", false), method);
    // Had this been appended, the list would hold four classes; it keeps its three, with this one
    // still in first place.
    MPWebDAVChallengeHandler::registerAuthenticationHandlerClass(recordingClass("refusing", true), method); // already in
    g_calls.clear();
    EXPECT_EQ(dispatch(challengeFor(method)), Disposition::UseCredential);
    // "refusing" declines, "first" makes a handler and answers, and "second" is never asked
    // because the search stops there.
    EXPECT_EQ(g_calls, (std::vector<std::string> { "refusing asked", "first asked", "first answers, path \"\"" }));
}

// The space's path is the repository's when the failure answer came from
// the repository itself (host, port and path), none otherwise.
TEST(MPWebDAVChallengeHandlerRegistry, TheFailureAnswerScopesTheSpaceToTheRepository)
{
    const std::string method = "TestMethodPath";
    MPWebDAVChallengeHandler::registerAuthenticationHandlerClass(recordingClass("scoped", false), method);
    struct Case {
        const char* failed;
        const char* path;
    };
    const Case cases[] = {
        { "https://dav.example.com/files/", "/files" },
        { "https://dav.example.com/files", "/files" },
        { "https://dav.example.com/files/sub/", "" },
        { "https://dav.example.com:8443/files/", "" },
        { "https://other.example.com/files/", "" },
        { "", "" }, // no failure answer
    };
    for (const Case& c : cases) {
        g_calls.clear();
        ASSERT_EQ(dispatch(challengeFor(method, c.failed)), Disposition::UseCredential) << c.failed;
        // The last entry is the handler's answer; the one before it records that the class was
        // asked.
        EXPECT_EQ(g_calls.back(), "scoped answers, path \"" + std::string(c.path) + "\"") << c.failed;
    }
}

TEST(MPWebDAVChallengeHandlerRegistry, ForgettingACertificateGoesToTheLastServerTrustClass)
{
    g_calls.clear();
    // Goes behind the built-in server-trust class and stays there for later tests in the process.
    // As it refuses, it never answers a challenge itself; forgetting does not depend on that.
    MPWebDAVChallengeHandler::registerAuthenticationHandlerClass(recordingClass("later trust", true), kURLAuthenticationMethodServerTrust);
    MPWebDAVChallengeHandler::forgetTrustedCertificateForHost("dav.example.com");
    // One entry only: forgetting calls the class's function directly, without asking it to make a
    // handler.
    EXPECT_EQ(g_calls, std::vector<std::string> { "later trust forgets dav.example.com" });
}

} // namespace
