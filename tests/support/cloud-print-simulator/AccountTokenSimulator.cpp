/*
 * Plays the server side of a sign-in by mailed code: a client gets a request token, reads the code
 * from a mail file and trades both for an access token. The HTTPS server passes requests to
 * handle(), which checks the headers and OAuth parameters common to both steps before it looks at
 * the path. The first step leaves its code and request token in members that the second step
 * compares with, so the order of the two matters. One mutex covers that state, which lets a test
 * read the code while the server runs.
 */
#include "tests/support/cloud-print-simulator/AccountTokenSimulator.h"

#include <fstream>
#include <random>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "tests/support/cloud-print-simulator/OAuthWire.h"
#include "tests/support/cloud-print-simulator/SimulatorReply.h"

namespace testsupport {

namespace account_token_simulator {

const char* const kSchema = "http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20";

PrinterSimulator::ScriptedAnswer tokenReply(int status, const std::string& body, const char* type = "text/plain")
{
    return simulatorReply(status, { { "Content-Type", type } }, body);
}

// The alphabet leaves out I, O, 0 and 1, so a code has no look-alike characters. It holds 32
// characters; sizeof also counts the terminating zero, hence the minus one.
std::string randomText(std::size_t length)
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device device;
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += alphabet[device() % (sizeof alphabet - 1)];
    return text;
}

std::string name(const xmlNode* node)
{
    return reinterpret_cast<const char*>(node->name);
}

// Stricter than XML itself: the namespace address must match and the prefix must be exactly "ns1",
// so an equivalent document with another prefix is turned down.
bool inSchema(const xmlNode* node)
{
    return node->ns && node->ns->href && std::string(reinterpret_cast<const char*>(node->ns->href)) == kSchema
        && node->ns->prefix && std::string(reinterpret_cast<const char*>(node->ns->prefix)) == "ns1";
}

// Skips text and comment nodes, so that indentation in the body does not change the counts
// readTokens() checks. The pointers belong to the document and end with xmlFreeDoc.
std::vector<const xmlNode*> elementChildren(const xmlNode* node)
{
    std::vector<const xmlNode*> children;
    for (const xmlNode* child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            children.push_back(child);
    return children;
}

std::string content(const xmlNode* node)
{
    // libxml2 returns an allocated copy here, which has to be released with xmlFree after it is
    // copied into the string.
    xmlChar* text = xmlNodeGetContent(node);
    std::string value = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return value;
}

// The e-mail request's body, element by element: the address and the
// link template when it is right, else the rule it breaks.
struct TokensBody {
    std::string email;
    std::string linkTemplate;
    std::string language;
    std::string problem;
};

TokensBody readTokens(const std::string& body)
{
    TokensBody result;
    // XML_PARSE_NONET keeps the parser from loading anything over the network for a posted body.
    xmlDoc* doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    if (!doc) {
        result.problem = "no XML";
        return result;
    }
    const xmlNode* root = xmlDocGetRootElement(doc);
    // Keeps the first broken rule and ignores later ones. It returns the condition, so that the
    // nested checks stop descending while control still reaches the one xmlFreeDoc at the end.
    auto expect = [&](bool holds, const char* rule) {
        if (!holds && result.problem.empty())
            result.problem = rule;
        return holds;
    };
    if (expect(root && name(root) == "Tokens" && inSchema(root), "root ns1:Tokens")) {
        auto temp = elementChildren(root);
        if (expect(temp.size() == 1 && name(temp[0]) == "Temp" && inSchema(temp[0]), "one ns1:Temp")) {
            auto config = elementChildren(temp[0]);
            if (expect(config.size() == 1 && name(config[0]) == "EmailVerificationConfig" && inSchema(config[0]),
                    "one ns1:EmailVerificationConfig")) {
                auto fields = elementChildren(config[0]);
                const std::vector<std::string> order { "EmailAddress", "LinkTemplate", "VerificationCodeLocation", "Language" };
                // The count has to hold before fields[0] to fields[3] are read below.
                if (expect(fields.size() == order.size(), "four fields")) {
                    for (std::size_t i = 0; i < order.size(); ++i)
                        expect(name(fields[i]) == order[i] && inSchema(fields[i]), "fields in order");
                    result.email = content(fields[0]);
                    result.linkTemplate = content(fields[1]);
                    expect(content(fields[2]) == "InLink", "code in the link");
                    result.language = content(fields[3]);
                    expect(result.email.find('@') != std::string::npos, "an e-mail address");
                    // handle() replaces this placeholder at the position find() gives, so a
                    // template without it must be refused here.
                    expect(result.linkTemplate.find("%@") != std::string::npos, "a link template");
                }
            }
        }
    }
    xmlFreeDoc(doc);
    return result;
}

} // namespace account_token_simulator

using namespace account_token_simulator;
using namespace oauth_wire;

AccountTokenSimulator::AccountTokenSimulator(std::string consumerKey, std::string consumerSecret,
    std::string mailFolder, std::string address)
    : m_consumerKey(std::move(consumerKey))
    , m_consumerSecret(std::move(consumerSecret))
    , m_mailFolder(std::move(mailFolder))
    , m_address(std::move(address))
{
    PrinterSimulator::Options options;
    options.address = m_address;
    m_server = makeHTTPSSimulator(options, [this](const PrinterSimulator::Request& request) { return handle(request); });
}

AccountTokenSimulator::~AccountTokenSimulator()
{
    // Stops the server while the mutex and tokens that handle() uses still exist. As a member
    // declared ahead of them, m_server would be destroyed after them.
    m_server->stop();
}

bool AccountTokenSimulator::start()
{
    return m_server->start();
}

std::string AccountTokenSimulator::baseURL() const
{
    return "https://" + m_address + ":" + std::to_string(m_server->port()) + "/";
}

std::optional<std::string> AccountTokenSimulator::lastCode() const
{
    std::lock_guard lock(m_mutex);
    return m_code;
}

std::optional<AccountTokenSimulator::Issued> AccountTokenSimulator::lastRequestToken() const
{
    std::lock_guard lock(m_mutex);
    return m_requestToken;
}

std::optional<AccountTokenSimulator::Issued> AccountTokenSimulator::lastAccessToken() const
{
    std::lock_guard lock(m_mutex);
    return m_accessToken;
}

std::vector<std::string> AccountTokenSimulator::rejections() const
{
    std::lock_guard lock(m_mutex);
    return m_rejections;
}

void AccountTokenSimulator::setNextCode(std::string code)
{
    std::lock_guard lock(m_mutex);
    // Holds for one mail: the next accepted e-mail request uses it up, and the one after that gets
    // a random code again.
    m_nextCode = std::move(code);
}

std::optional<PrinterSimulator::ScriptedAnswer> AccountTokenSimulator::handle(const PrinterSimulator::Request& request)
{
    // Held for the whole request, the mail file included, so an accessor waits until code, token
    // and mail belong together.
    std::lock_guard lock(m_mutex);
    // Records the rule and sends it with 400. The 401, 404 and 405 answers below do not pass
    // through here and so do not show up in rejections().
    auto reject = [&](const std::string& rule) {
        m_rejections.push_back(rule);
        return tokenReply(400, rule);
    };
    auto header = [&](const char* key) {
        auto found = request.headers.find(key);
        return found == request.headers.end() ? std::string() : found->second;
    };
    if (request.method != "POST")
        return tokenReply(405, "");
    if (header("user-agent") != "Torvane" || header("content-type") != "text/xml")
        return reject("client headers");
    auto oauth = oauthParameters(header("authorization"));
    if (!oauth)
        return reject("an OAuth header");
    auto& p = *oauth;
    // A missing parameter reads as an empty string through [] and fails like a wrong one. That
    // also adds the key to the map, so the keys tested with count() below must not be read here.
    if (p["oauth_consumer_key"] != m_consumerKey || p["oauth_signature_method"] != "PLAINTEXT"
        || p["oauth_version"] != "1.0" || p["oauth_nonce"].empty() || p["oauth_timestamp"].empty())
        return reject("OAuth parameters");

    if (request.path == "/oauth/tokens/temp") {
        if (p.count("oauth_token") || p.count("oauth_verifier"))
            return reject("no token yet");
        // A PLAINTEXT signature is the two encoded secrets joined by "&". There is no token secret
        // yet, so a consumer secret "abc" must arrive as "abc&".
        if (p["oauth_signature"] != percentEncoded(m_consumerSecret) + "&")
            return reject("signature");
        TokensBody body = readTokens(request.body);
        if (!body.problem.empty())
            return reject(body.problem);
        // The replaced code is kept, so that the access step can tell an outdated code from a
        // wrong one.
        if (m_code)
            m_oldCodes.push_back(*m_code);
        m_code = m_nextCode ? *m_nextCode : randomText(6);
        m_nextCode.reset();
        // Both kinds of token share one counter, so "rt-1" is followed by "at-2" when the code is
        // right at once. The slash in this secret, like the "&" in the access token's, is a
        // reserved character that the client has to percent-encode when it signs.
        m_requestToken = Issued { "rt-" + std::to_string(++m_serial), "rs/" + randomText(12) };
        m_accessToken.reset();
        std::string link = body.linkTemplate;
        // readTokens() has made sure the placeholder is there. The first one is replaced, and the
        // code is encoded to fit into a link.
        link.replace(link.find("%@"), 2, percentEncoded(*m_code));
        std::ofstream mail(m_mailFolder + "/" + std::to_string(++m_mails) + ".eml", std::ios::binary);
        mail << "From: accounts@example.com\r\nTo: " << body.email
             << "\r\nSubject: Your verification code\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n"
             << "Open " << link << " or enter the code " << *m_code << ".\r\n";
        // Written out before the answer goes back, so a client that has its reply can read the
        // mail.
        mail.close();
        return tokenReply(200, "oauth_token=" + percentEncoded(m_requestToken->token) + "&oauth_token_secret="
                + percentEncoded(m_requestToken->secret) + "&oauth_callback_confirmed=true",
            "application/x-www-form-urlencoded");
    }
    if (request.path == "/oauth/tokens/access") {
        // The request token is gone after a successful exchange, so a second try with it ends
        // here.
        if (!m_requestToken || p["oauth_token"] != m_requestToken->token)
            return tokenReply(401, "Invalid token");
        if (p["oauth_signature"] != percentEncoded(m_consumerSecret) + "&" + percentEncoded(m_requestToken->secret))
            return reject("signature");
        const std::string verifier = p["oauth_verifier"];
        // Has to come before the comparison with the current code, which would report an old code
        // as merely wrong.
        if (std::find(m_oldCodes.begin(), m_oldCodes.end(), verifier) != m_oldCodes.end())
            return tokenReply(401, "Expired code");
        // A wrong code is a 200 with a problem in the form body, not an HTTP error. The request
        // token stays, so the client can try another code.
        if (!m_code || verifier != *m_code)
            return tokenReply(200, "oauth_problem=verifier_invalid", "application/x-www-form-urlencoded");
        m_accessToken = Issued { "at-" + std::to_string(++m_serial), "as&" + randomText(12) };
        m_requestToken.reset();
        return tokenReply(200, "oauth_token=" + percentEncoded(m_accessToken->token) + "&oauth_token_secret="
                + percentEncoded(m_accessToken->secret), "application/x-www-form-urlencoded");
    }
    return tokenReply(404, "");
}

} // namespace testsupport
