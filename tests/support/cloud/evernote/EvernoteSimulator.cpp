/*
 * Plays a note service over HTTPS on the loopback address: an OAuth sign-in with signed requests,
 * then JSON calls on notebooks and notes held in memory. answer sends note and user calls to store
 * and the rest to oauthToken, authorizePage and authorizeForm. A sign-in passes through three
 * maps: m_temporary holds a temporary token's secret, m_verifiers the sign of approval, and
 * m_access the secret that signs later calls. m_mutex guards this state; answer and store take it,
 * while the sign-in handlers and verifiedOAuth expect it to be held. Queued faults come before the
 * usual answers.
 */
#include "tests/support/cloud/evernote/EvernoteSimulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "platform/foundation/UserDefaults.h"
#include "tests/support/cloud-print-simulator/OAuthWire.h"

namespace testsupport {

namespace evernote_simulator_detail {

using Json = nlohmann::json;
namespace wire = oauth_wire;

std::string base64(const unsigned char* bytes, std::size_t length)
{
    // Four characters for every three bytes begun, plus one for the NUL that EVP_EncodeBlock
    // writes. A 20-byte digest needs 4 * 7 + 1 = 29; the returned count is 28, so the resize drops
    // the NUL.
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(length));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::string hmacSHA1(const std::string& key, const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
    return base64(digest, length);
}

// A missing header reads as an empty string, so callers need no separate check.
std::string header(const PrinterSimulator::Request& request, const std::string& name)
{
    auto found = request.headers.find(name);
    return found == request.headers.end() ? std::string() : found->second;
}

// Base64 text to bytes; none when it does not decode.
std::optional<std::string> unbase64(const std::string& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string bytes(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes, so they are cut off here. "QQ==" decodes to 3
    // bytes, has a padding of 2 and leaves 1 byte.
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() > 1 && text[text.size() - 2] == '=' ? 2 : 1;
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

// The lower-case hexadecimal MD5 digest of the bytes.
std::string md5Text(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so the byte 0x3f gives "3f"; the 16 bytes of the digest give 32
        // characters.
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0xf];
    }
    return text;
}

PrinterSimulator::ScriptedAnswer answerWith(int status, std::string body, std::string type)
{
    PrinterSimulator::ScriptedAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.contentType = std::move(type);
    return answer;
}

PrinterSimulator::ScriptedAnswer json(const Json& value, int status = 200)
{
    return answerWith(status, value.dump(), "application/json");
}

PrinterSimulator::ScriptedAnswer serviceError(int status, int code, const std::string& message)
{
    return json(Json { { "errorCode", code }, { "message", message } }, status);
}

// Pads to 16 digits, so 10 gives "000000000000000a" and the tokens and guids built from the serial
// keep one length.
std::string hex(std::uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Size and hash are sent even without the data, so a client can compare a resource before it
// fetches the bytes.
Json resourceJson(const EvernoteSimulator::Resource& resource, const std::string& noteGuid, bool withData)
{
    Json data { { "size", resource.bytes.size() }, { "bodyHash", EvernoteSimulator::md5Hex(resource.bytes) } };
    if (withData)
        data["body"] = base64(reinterpret_cast<const unsigned char*>(resource.bytes.data()), resource.bytes.size());
    Json json { { "guid", resource.guid }, { "noteGuid", noteGuid }, { "mime", resource.mime }, { "data", data } };
    if (!resource.fileName.empty())
        json["attributes"] = Json { { "fileName", resource.fileName } };
    return json;
}

// The creation date repeats the updated date, as a note holds no other. contentLength is given
// even when the content itself is left out.
Json noteJson(const EvernoteSimulator::Note& note, bool withContent, bool withData)
{
    Json json { { "guid", note.guid }, { "title", note.title }, { "notebookGuid", note.notebookGuid }, { "updated", note.updated },
        { "created", note.updated }, { "contentLength", note.content.size() } };
    if (withContent)
        json["content"] = note.content;
    Json resources = Json::array();
    for (const auto& resource : note.resources)
        resources.push_back(resourceJson(resource, note.guid, withData));
    json["resources"] = resources;
    return json;
}

bool containsIgnoringCase(const std::string& text, const std::string& part)
{
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    return lower(text).find(lower(part)) != std::string::npos;
}

} // namespace evernote_simulator_detail

using namespace evernote_simulator_detail;

std::string EvernoteSimulator::md5Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    std::string text;
    // Two digits and the NUL that snprintf adds.
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}

// Port 0 lets the system choose a free port, so simulators can run side by side. The handler
// captures this, so the object must stay where it is while the server runs.
EvernoteSimulator::EvernoteSimulator()
    : m_server(PrinterSimulator::Options { .documentsFolder = {}, .address = "127.0.0.1", .port = 0, .https = true })
{
    m_server.setRequestHandler([this](const PrinterSimulator::Request& request, const std::function<bool(double)>& hungUp) {
        return answer(request, hungUp);
    });
}

EvernoteSimulator::~EvernoteSimulator()
{
    // Stalled requests are let go first, so that their handlers can finish while the server stops.
    releaseStalls();
    m_server.stop();
}

bool EvernoteSimulator::start() { return m_server.start(); }

void EvernoteSimulator::stop()
{
    releaseStalls();
    m_server.stop();
}

// Meaningful only after start, when the server has its port.
std::string EvernoteSimulator::baseURL() const
{
    std::string url = "https://127.0.0.1:";
    url += std::to_string(m_server.port());
    return url;
}

std::string EvernoteSimulator::certificatePEM() const { return m_server.certificatePEM(); }

// Call this after start, since each URL is built from baseURL. No note store address is set: the
// client gets it in the answer to the token exchange.
void EvernoteSimulator::installSettings() const
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    const std::string base = baseURL();
    defaults->setObject(platform::Value(std::string(kConsumerKey)), "MPEvernoteClientId");
    defaults->setObject(platform::Value(std::string(kConsumerSecret)), "MPEvernoteClientSecret");
    defaults->setObject(platform::Value(base + "/oauth"), "MPEvernoteTokenURL");
    defaults->setObject(platform::Value(base + "/OAuth.action"), "MPEvernoteAuthorizeURL");
    defaults->setObject(platform::Value(base + "/edam/user"), "MPEvernoteAPIBaseURL");
    defaults->setObject(platform::Value(std::string("127.0.0.1")), "MPEvernoteTrackedHost");
}

void EvernoteSimulator::addNotebook(Notebook notebook)
{
    std::lock_guard lock(m_mutex);
    m_notebooks.push_back(std::move(notebook));
}

void EvernoteSimulator::addNote(Note note)
{
    std::lock_guard lock(m_mutex);
    m_notes.push_back(std::move(note));
}

// Replaces each note with the same guid and adds nothing when there is none.
void EvernoteSimulator::replaceNote(Note note)
{
    std::lock_guard lock(m_mutex);
    for (auto& kept : m_notes)
        if (kept.guid == note.guid)
            kept = note;
}

void EvernoteSimulator::setNoteUpdated(const std::string& guid, std::int64_t updated)
{
    std::lock_guard lock(m_mutex);
    for (auto& note : m_notes)
        if (note.guid == guid)
            note.updated = updated;
}

std::vector<EvernoteSimulator::Note> EvernoteSimulator::notes() const
{
    std::lock_guard lock(m_mutex);
    return m_notes;
}

// Faults wait in a queue per operation and each is used once, oldest first. The name is the store
// operation, such as "findNotes", or "oauth" for the token endpoint.
void EvernoteSimulator::queueFault(const std::string& operation, Fault fault)
{
    std::lock_guard lock(m_mutex);
    m_faults[operation].push_back(std::move(fault));
}

void EvernoteSimulator::releaseStalls()
{
    std::lock_guard lock(m_mutex);
    // Only requests that are already waiting are released. One that stalls later remembers the new
    // number and waits for the next call.
    ++m_releaseGeneration;
    m_released.notify_all();
}

// A size of zero or less sets no limit; a positive one caps each findNotes answer below what the
// client asked for.
void EvernoteSimulator::setPageSize(std::int32_t size)
{
    std::lock_guard lock(m_mutex);
    m_pageSize = size;
}

void EvernoteSimulator::setExtraTotal(std::int32_t extra)
{
    std::lock_guard lock(m_mutex);
    m_extraTotal = extra;
}

// Forgets each access token, so calls signed with one get a 401 with error code 9 until a new
// token is granted.
void EvernoteSimulator::revokeAccess()
{
    std::lock_guard lock(m_mutex);
    m_access.clear();
}

// Gives a test a working token without the sign-in. It lands in the same map that oauthToken
// fills, so store treats both alike.
EvernoteSimulator::Access EvernoteSimulator::grantAccess()
{
    std::lock_guard lock(m_mutex);
    Access access { "A-" + hex(++m_serial), "AS-" + hex(++m_serial), baseURL() + "/shard/s1/notestore" };
    m_access[access.token] = access.secret;
    return access;
}

// Stands in for the browser: builds the form the sign-in page would post and hands it straight to
// authorizeForm, so nothing is logged. Returns the redirect address, or an empty string when the
// temporary token is unknown or an approval has the wrong user or password. A refusal also returns
// an address, without a verifier.
std::string EvernoteSimulator::authorize(const std::string& temporaryToken, bool approve, const std::string& user, const std::string& password)
{
    PrinterSimulator::Request request;
    request.method = "POST";
    request.path = "/OAuth.action";
    request.body = "oauth_token=" + wire::percentEncoded(temporaryToken) + "&username=" + wire::percentEncoded(user) + "&password="
        + wire::percentEncoded(password) + "&action=" + (approve ? "approve" : "deny");
    std::lock_guard lock(m_mutex);
    auto answer = authorizeForm(request);
    for (const auto& [name, value] : answer.headers)
        if (name == "Location")
            return value;
    return {};
}

std::vector<std::string> EvernoteSimulator::log() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

void EvernoteSimulator::resetLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

// Checks the request by computing its signature again and comparing the two. tokenSecrets is the
// map for the current step: m_temporary during sign-in, m_access for store calls. Returns the
// header's OAuth parameters, or nothing if any check fails. The caller holds m_mutex, as both maps
// change under it.
std::optional<std::map<std::string, std::string>> EvernoteSimulator::verifiedOAuth(const PrinterSimulator::Request& request,
    const std::map<std::string, std::string>& tokenSecrets) const
{
    auto parameters = wire::oauthParameters(header(request, "authorization"));
    if (!parameters)
        return std::nullopt;
    const auto& p = *parameters;
    auto value = [&](const char* name) { auto found = p.find(name); return found == p.end() ? std::string() : found->second; };
    if (value("oauth_consumer_key") != kConsumerKey || value("oauth_signature_method") != "HMAC-SHA1" || value("oauth_version") != "1.0"
        || value("oauth_nonce").empty() || value("oauth_timestamp").empty())
        return std::nullopt;
    // Stays empty when no token is sent, as in the first sign-in step; the signing key then ends
    // in "&".
    std::string tokenSecret;
    if (p.count("oauth_token")) {
        auto found = tokenSecrets.find(value("oauth_token"));
        if (found == tokenSecrets.end())
            return std::nullopt;
        tokenSecret = found->second;
    }
    // RFC 5849 section 3.4.1: the query's and the header's parameters but
    // the signature, each encoded, sorted, joined.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [name, text] : wire::queryItems(request.query))
        pairs.emplace_back(wire::percentEncoded(name), wire::percentEncoded(text));
    for (const auto& [name, text] : p)
        if (name != "oauth_signature" && name != "realm")
            pairs.emplace_back(wire::percentEncoded(name), wire::percentEncoded(text));
    // The order is that of the encoded texts, by name and then by value. Sorting before encoding
    // could give another order and so another signature.
    std::sort(pairs.begin(), pairs.end());
    std::string normalized;
    for (const auto& [name, text] : pairs) {
        if (!normalized.empty())
            normalized += '&';
        normalized += name + "=" + text;
    }
    // The host header carries the port the client used, which is part of the address it signed.
    // The query is not added here because its items are already among the pairs.
    const std::string uri = "https://" + header(request, "host") + request.path;
    // The parameters are encoded a second time as one block, so their "=" and "&" become "%3D" and
    // "%26" and the only bare ampersands are the two that join the three parts.
    const std::string base = request.method + "&" + wire::percentEncoded(uri) + "&" + wire::percentEncoded(normalized);
    const std::string key = wire::percentEncoded(kConsumerSecret) + "&" + wire::percentEncoded(tokenSecret);
    if (hmacSHA1(key, base) != value("oauth_signature"))
        return std::nullopt;
    return parameters;
}

// Holds a request until releaseStalls is called (true) or the client has gone (false). The lock
// must be held on entry and is held again on return, whichever way it ends.
bool EvernoteSimulator::waitForRelease(std::unique_lock<std::mutex>& lock, const std::function<bool(double)>& hungUp)
{
    const auto generation = m_releaseGeneration;
    while (generation == m_releaseGeneration) {
        // The lock is given up during each short wait; otherwise releaseStalls and the other
        // requests could not get in.
        lock.unlock();
        const bool gone = hungUp(0.05);
        lock.lock();
        if (gone)
            return false;
    }
    return true;
}

std::optional<PrinterSimulator::ScriptedAnswer> EvernoteSimulator::answer(const PrinterSimulator::Request& request,
    const std::function<bool(double)>& hungUp)
{
    // These calls leave before the lock below is taken, because store locks m_mutex itself and a
    // second lock on the same thread would never succeed. store writes its own log line too.
    const std::string notestore = "/shard/s1/notestore/";
    if (request.path.rfind(notestore, 0) == 0)
        return store(request.path.substr(notestore.size()), request, hungUp);
    if (request.path == "/edam/user/getUser")
        return store("getUser", request, hungUp);
    std::unique_lock lock(m_mutex);
    m_log.push_back(request.method + " " + request.path);
    if (request.path == "/oauth" && request.method == "POST") {
        auto& faults = m_faults["oauth"];
        if (!faults.empty()) {
            // Copied and taken off the queue before any wait: the wait gives up the lock, and
            // another request arriving meanwhile must find the next fault, not this one.
            Fault fault = faults.front();
            faults.erase(faults.begin());
            // After a release, a fault with status 503 is still answered as 503; a status of 500
            // with an empty body counts as nothing scripted beyond the stall.
            if (fault.stall && !waitForRelease(lock, hungUp))
                return answerWith(499, "", "text/plain");
            // A stall alone: the usual answer once released.
            if (!fault.stall || fault.status != 500 || !fault.body.empty())
                return answerWith(fault.status, fault.body, "text/plain");
        }
        return oauthToken(request);
    }
    if (request.path == "/OAuth.action" && request.method == "GET")
        return authorizePage(request);
    if (request.path == "/OAuth.action" && request.method == "POST")
        return authorizeForm(request);
    return answerWith(404, "no such page", "text/plain");
}

// Serves both steps of the token exchange, told apart by whether the request names a token.
// Without one it hands out a temporary token; with one it trades an approved temporary token for
// an access token. The caller holds m_mutex.
PrinterSimulator::ScriptedAnswer EvernoteSimulator::oauthToken(const PrinterSimulator::Request& request)
{
    auto parameters = verifiedOAuth(request, m_temporary);
    if (!parameters)
        return answerWith(401, "oauth_problem=signature_invalid", "application/x-www-form-urlencoded");
    const auto& p = *parameters;
    if (!p.count("oauth_token")) {
        auto callback = p.find("oauth_callback");
        // The callback must be the same address that authorizeForm later redirects to.
        if (callback == p.end() || callback->second != std::string("en-") + kConsumerKey + "://response")
            return answerWith(400, "oauth_problem=parameter_rejected", "application/x-www-form-urlencoded");
        const std::string token = "T-" + hex(++m_serial);
        const std::string secret = "TS-" + hex(++m_serial);
        m_temporary[token] = secret;
        return answerWith(200, "oauth_token=" + token + "&oauth_token_secret=" + secret + "&oauth_callback_confirmed=true",
            "application/x-www-form-urlencoded");
    }
    const std::string token = p.at("oauth_token");
    auto verifier = m_verifiers.find(token);
    auto given = p.find("oauth_verifier");
    // The verifier exists only after an approval, so a token that was refused or never shown to
    // the user ends here.
    if (verifier == m_verifiers.end() || given == p.end() || given->second != verifier->second)
        return answerWith(401, "oauth_problem=permission_denied", "application/x-www-form-urlencoded");
    // A temporary token works once. Repeating the exchange fails in verifiedOAuth, as its secret
    // is no longer known.
    m_verifiers.erase(verifier);
    m_temporary.erase(token);
    const std::string access = "A-" + hex(++m_serial);
    const std::string secret = "AS-" + hex(++m_serial);
    m_access[access] = secret;
    // The path must match the prefix that answer looks for, or the client's later calls would end
    // in a 404.
    const std::string noteStore = baseURL() + "/shard/s1/notestore";
    return answerWith(200,
        "oauth_token=" + access + "&oauth_token_secret=" + secret + "&edam_shard=s1&edam_userId=41&edam_noteStoreUrl="
            + wire::percentEncoded(noteStore) + "&edam_webApiUrlPrefix=" + wire::percentEncoded(baseURL() + "/shard/s1/"),
        "application/x-www-form-urlencoded");
}

PrinterSimulator::ScriptedAnswer EvernoteSimulator::authorizePage(const PrinterSimulator::Request& request)
{
    const auto query = wire::queryItems(request.query);
    auto token = query.find("oauth_token");
    if (token == query.end() || !m_temporary.count(token->second))
        return answerWith(400, "<!DOCTYPE html><title>Unknown request</title><p>This sign-in request is unknown.</p>", "text/html; charset=utf-8");
    // The token goes into the attribute unescaped: it was found in m_temporary, whose keys are
    // "T-" and hexadecimal digits.
    const std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sign in to Evernote</title></head><body>"
                             "<h1>Sign in</h1><form id=\"signin\" method=\"post\" action=\"/OAuth.action\">"
                             "<input type=\"hidden\" name=\"oauth_token\" value=\""
        + token->second
        + "\"><p><label>User <input id=\"username\" name=\"username\"></label></p>"
          "<p><label>Password <input id=\"password\" name=\"password\" type=\"password\"></label></p>"
          "<p><button id=\"approve\" name=\"action\" value=\"approve\">Authorize</button>"
          "<button id=\"deny\" name=\"action\" value=\"deny\">Decline</button></p></form></body></html>";
    return answerWith(200, html, "text/html; charset=utf-8");
}

// Handles the posted sign-in form, from a browser through answer or from a test through authorize.
// Both hold m_mutex when they call it.
PrinterSimulator::ScriptedAnswer EvernoteSimulator::authorizeForm(const PrinterSimulator::Request& request)
{
    const auto form = wire::queryItems(request.body, true);
    auto field = [&](const char* name) { auto found = form.find(name); return found == form.end() ? std::string() : found->second; };
    const std::string token = field("oauth_token");
    if (!m_temporary.count(token))
        return answerWith(400, "<!DOCTYPE html><title>Unknown request</title>", "text/html; charset=utf-8");
    std::string location = std::string("en-") + kConsumerKey + "://response?oauth_token=" + wire::percentEncoded(token);
    // Any action other than "approve" counts as a refusal: the redirect then carries the token
    // alone, and no user or password is checked.
    if (field("action") == "approve") {
        // A wrong password shows a page instead of redirecting. The temporary token stays valid,
        // so the user can try again.
        if (field("username") != kUserName || field("password") != kPassword)
            return answerWith(200, "<!DOCTYPE html><title>Sign in to Evernote</title><p id=\"error\">Wrong user or password.</p>",
                "text/html; charset=utf-8");
        const std::string verifier = "V-" + hex(++m_serial);
        // A second approval of the same token replaces the verifier, and only the latest one is
        // accepted.
        m_verifiers[token] = verifier;
        location += "&oauth_verifier=" + verifier + "&sandbox_lnb=false";
    }
    auto answer = answerWith(302, "", "text/html");
    answer.headers.emplace_back("Location", location);
    return answer;
}

// Runs one note or user call. The order of the checks matters: method, then signature, then queued
// faults, then the body. A request refused for its method or signature therefore leaves the faults
// in place for the next proper call, while a faulted call never has its body parsed.
std::optional<PrinterSimulator::ScriptedAnswer> EvernoteSimulator::store(const std::string& operation,
    const PrinterSimulator::Request& request, const std::function<bool(double)>& hungUp)
{
    std::unique_lock lock(m_mutex);
    // Written before any check, so refused and faulted calls appear in the log as well.
    m_log.push_back(operation + " " + request.body);
    if (request.method != "POST")
        return serviceError(405, 2, "POST only");
    if (!verifiedOAuth(request, m_access))
        return serviceError(401, 9, "The access token is not valid");
    auto& faults = m_faults[operation];
    if (!faults.empty()) {
        // A copy, since the entry leaves the queue on the next line and the wait below can let
        // other requests in.
        Fault fault = faults.front();
        faults.erase(faults.begin());
        if (fault.stall && !waitForRelease(lock, hungUp))
            return answerWith(499, "", "text/plain");
        // An error code wins over a scripted body and is sent as the service's JSON error; it
        // applies after a stall too.
        if (fault.errorCode)
            return serviceError(fault.status, *fault.errorCode, "scripted");
        if (!fault.stall || fault.status != 500 || !fault.body.empty())
            return answerWith(fault.status, fault.body, "application/json");
    }
    // With exceptions turned off, bad JSON gives a discarded value, which the next line turns into
    // a 400. An empty body ends the same way.
    const Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return serviceError(400, 1, "The body is no JSON object");

    if (operation == "getUser")
        return json(Json { { "id", 41 }, { "username", kUserName }, { "name", "A Reader" } });
    if (operation == "listNotebooks") {
        Json list = Json::array();
        for (const auto& notebook : m_notebooks)
            list.push_back(Json { { "guid", notebook.guid }, { "name", notebook.name } });
        return json(list);
    }
    if (operation == "findNotes") {
        const Json filter = body.value("filter", Json::object());
        const std::string notebook = filter.value("notebookGuid", std::string());
        std::string words = filter.value("words", std::string());
        const std::int64_t offset = body.value("offset", 0);
        const std::int64_t maximum = body.value("maxNotes", 0);
        // The title search grammar used here: "intitle:*text*".
        std::string title;
        // "intitle:*" has 9 characters, so "intitle:*tax*" with its 13 gives substr(9, 3), "tax".
        // The minimum of 10 keeps the opening star from also counting as the closing one, which
        // would make size() - 10 wrap around.
        if (words.rfind("intitle:*", 0) == 0 && words.size() >= 10 && words.back() == '*')
            title = words.substr(9, words.size() - 10);
        else if (!words.empty())
            return serviceError(400, 1, "Unknown search grammar");
        // Pointers into m_notes are enough, as the lock is held until the answer is built.
        std::vector<const Note*> matching;
        for (const auto& note : m_notes)
            if ((notebook.empty() || note.notebookGuid == notebook) && (title.empty() || containsIgnoringCase(note.title, title)))
                matching.push_back(&note);
        // With 5 matches, offset 3 and maxNotes 10 this gives 2; offset 7 gives -2, raised to 0. A
        // missing maxNotes counts as 0, so the answer then holds the total but no notes.
        std::int64_t count = std::max<std::int64_t>(0, std::min<std::int64_t>(maximum, static_cast<std::int64_t>(matching.size()) - offset));
        if (m_pageSize > 0)
            count = std::min<std::int64_t>(count, m_pageSize);
        Json notes = Json::array();
        for (std::int64_t i = 0; i < count; ++i)
            notes.push_back(noteJson(*matching[static_cast<std::size_t>(offset + i)], false, false));
        // The total counts all matches, not just this page, plus whatever setExtraTotal added. A
        // test can thus promise more notes than the pages will ever deliver.
        return json(Json { { "startIndex", offset }, { "totalNotes", static_cast<std::int64_t>(matching.size()) + m_extraTotal }, { "notes", notes } });
    }
    if (operation == "getNote") {
        const std::string guid = body.value("guid", std::string());
        for (const auto& note : m_notes)
            if (note.guid == guid)
                return json(noteJson(note, body.value("withContent", false), body.value("withResourcesData", false)));
        return serviceError(404, 2, "No such note");
    }
    // The answer is the raw bytes, not JSON, unlike getNote, which sends the same data as Base64.
    if (operation == "getResourceData") {
        const std::string guid = body.value("guid", std::string());
        for (const auto& note : m_notes)
            for (const auto& resource : note.resources)
                if (resource.guid == guid)
                    return answerWith(200, resource.bytes, "application/octet-stream");
        return serviceError(404, 2, "No such resource");
    }
    // Names may repeat; the new guid tells the notebooks apart.
    if (operation == "createNotebook") {
        const std::string name = body.value("name", std::string());
        if (name.empty())
            return serviceError(400, 1, "A notebook needs a name");
        Notebook notebook { "nb-new-" + hex(++m_serial), name };
        m_notebooks.push_back(notebook);
        return json(Json { { "guid", notebook.guid }, { "name", notebook.name } });
    }
    if (operation == "createNote") {
        // The service's checks: a title, a known notebook, content, and
        // each resource's bytes matching its size and body hash (the
        // lower-case hexadecimal MD5 text).
        Note note;
        note.guid = "n-new-" + hex(++m_serial);
        note.title = body.value("title", std::string());
        note.notebookGuid = body.value("notebookGuid", std::string());
        note.content = body.value("content", std::string());
        // Built from the serial just used for the guid, so it rises with each new note: serial 7
        // gives 1800000000007.
        note.updated = 1'800'000'000'000 + static_cast<std::int64_t>(m_serial);
        if (note.title.empty() || note.content.empty()
            || std::none_of(m_notebooks.begin(), m_notebooks.end(), [&](const Notebook& n) { return n.guid == note.notebookGuid; }))
            return serviceError(400, 1, "Incomplete note");
        const Json resources = body.value("resources", Json::array());
        for (const auto& item : resources) {
            const Json data = item.value("data", Json::object());
            auto bytes = unbase64(data.value("body", std::string()));
            // A missing size reads as -1, which no length equals, so it is refused like a wrong
            // one.
            if (!bytes || data.value("size", std::int64_t(-1)) != static_cast<std::int64_t>(bytes->size())
                || data.value("bodyHash", std::string()) != md5Text(*bytes))
                return serviceError(400, 1, "A resource's data does not match its size or hash");
            Resource resource;
            resource.guid = "r-new-" + hex(++m_serial);
            resource.mime = item.value("mime", std::string());
            resource.fileName = item.value("attributes", Json::object()).value("fileName", std::string());
            resource.bytes = std::move(*bytes);
            note.resources.push_back(std::move(resource));
        }
        // Reached only when every resource has passed, so a refused request leaves no partial note
        // behind. The serial has moved on all the same, so guids can have gaps.
        m_notes.push_back(note);
        return json(noteJson(note, false, false));
    }
    // Removes the note at once. A guid that matches nothing gets the same kind of answer, with a
    // fresh sequence number.
    if (operation == "deleteNote") {
        const std::string guid = body.value("guid", std::string());
        std::erase_if(m_notes, [&](const Note& note) { return note.guid == guid; });
        return json(Json { { "updateSequenceNum", static_cast<std::int64_t>(++m_serial) } });
    }
    // An unknown name gets here only after the signature, fault and body checks, so a fault queued
    // for it is still played.
    return serviceError(404, 2, "Unknown operation");
}

} // namespace testsupport
