/*
 * Answers as the Facebook Graph API for tests, on top of a CloudServiceSimulator core that this
 * code configures and extends with three routes: granted permissions, profile and photo upload.
 * Sign-in goes through the core, while the scope asked for is noted here or read back from the
 * core's request log. The first Graph call that checks a token's permissions turns that scope into
 * a set of grants, which then stays fixed for the token unless a test replaces it. The route
 * handlers and the test's own calls share the state here under m_mutex, which is not recursive, so
 * the order of locking and calling matters.
 */
#include "tests/support/cloud/facebook/FacebookSimulator.h"

#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"

namespace testsupport::cloud {

namespace {

// Cuts at each comma or space and drops empty names, so "a, b" gives "a" and "b": the empty
// stretch between comma and space has end equal to start and is skipped. At the last name end
// becomes the size, start moves one past it and the loop stops.
std::vector<std::string> splitScope(const std::string& scope)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= scope.size()) {
        auto end = scope.find_first_of(", ", start);
        if (end == std::string::npos)
            end = scope.size();
        if (end > start)
            names.push_back(scope.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string lowercase(std::string text)
{
    // std::tolower is undefined for negative values other than EOF, so bytes above 127 go through
    // unsigned char first.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The value of a parameter of a header ("boundary", "name").
std::optional<std::string> headerParameter(const std::string& header, const std::string& name)
{
    // The search runs on the lower-case copy, but the value is cut from the original header,
    // because a multipart boundary is case-sensitive. Lowering keeps the length, so positions
    // agree in both.
    const auto lower = lowercase(header);
    const auto key = name + "=";
    auto at = lower.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    at += key.size();
    // A quoted value runs to the next quote, and a missing closing quote means no value. An
    // unquoted one ends at a semicolon, space, tab or the end of the header.
    if (at < header.size() && header[at] == '"') {
        const auto end = header.find('"', at + 1);
        if (end == std::string::npos)
            return std::nullopt;
        return header.substr(at + 1, end - at - 1);
    }
    const auto end = header.find_first_of("; \t", at);
    return header.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

} // namespace

FacebookSimulator::FacebookSimulator()
{
    CloudServiceSimulator::Options options;
    options.address = "127.0.0.64";
    options.clientId = "123456789012345";
    options.clientSecret = "";
    options.redirectURL = "https://127.0.0.64/connect/login_success.html";
    options.user = "robin@example.com";
    options.password = "correct horse";
    options.accountId = kUserID;
    options.accountIdKey = "user_id";
    options.clientAuthentication = CloudServiceSimulator::ClientAuthentication::Form;
    options.requirePKCE = true;
    // 60 days in seconds, 5184000.
    options.tokenLifetime = 60 * 24 * 3600;
    m_core = std::make_unique<CloudServiceSimulator>(options);
    // The handlers capture this, so the object has to stay at the same address while the core can
    // call them. This one takes no lock itself, because grantedFor locks m_mutex.
    m_core->addRoute("GET", "/me/permissions", [this](const Request&, const CloudServiceSimulator::Caller& caller) {
        std::string list;
        for (const auto& name : grantedFor(caller.accessToken)) {
            if (!list.empty())
                list += ',';
            list += R"({"permission":)";
            list += CloudServiceSimulator::jsonString(name);
            list += R"(,"status":"granted"})";
        }
        std::string body = R"({"data":[)";
        body += list;
        body += "]}";
        return CloudServiceSimulator::jsonReply(200, body);
    });
    m_core->addRoute("GET", "/me", [this](const Request& request, const CloudServiceSimulator::Caller& caller) {
        if (request.path != "/me")
            return CloudServiceSimulator::jsonReply(404, graphErrorBody({ 404, 803, std::nullopt, "OAuthException", "Unknown path" }));
        std::lock_guard lock(m_mutex);
        std::string body = R"({"id":)";
        body += CloudServiceSimulator::jsonString(caller.accountId);
        body += R"(,"name":)";
        body += CloudServiceSimulator::jsonString(m_fullName);
        body += "}";
        return CloudServiceSimulator::jsonReply(200, body);
    });
    m_core->addRoute("POST", "/me/photos", [this](const Request& request, const CloudServiceSimulator::Caller& caller) {
        return photos(request, caller);
    });
}

FacebookSimulator::~FacebookSimulator() = default;

bool FacebookSimulator::start()
{
    return m_core->start();
}

// Returns the keys reported by pointSettingsAt together with the two written here, so the caller
// has the names of both groups.
std::vector<std::string> FacebookSimulator::pointSettings() const
{
    auto keys = pointSettingsAt("Facebook", *m_core);
    // The storage follows the simulator's host.
    auto defaults = platform::UserDefaults::standardUserDefaults();
    (void)defaults->setObject(platform::Value(m_core->options().address), "MPFacebookTrackedHost");
    (void)defaults->setObject(platform::Value(m_core->baseURL()), "MPFacebookAPIBaseURL");
    keys.push_back("MPFacebookTrackedHost");
    keys.push_back("MPFacebookAPIBaseURL");
    return keys;
}

// Affects only tokens whose grants are not settled yet; a token already in m_grantedByToken keeps
// its set.
void FacebookSimulator::withholdPermissions(std::set<std::string> names)
{
    std::lock_guard lock(m_mutex);
    m_withheld = std::move(names);
}

void FacebookSimulator::setFullName(std::string name)
{
    std::lock_guard lock(m_mutex);
    m_fullName = std::move(name);
}

// Replaces the token's set as given, without applying the withheld names. With an entry in place
// grantedFor no longer derives one, and m_lastGranted stays as it was.
void FacebookSimulator::setGrantedPermissions(const std::string& accessToken, std::set<std::string> names)
{
    std::lock_guard lock(m_mutex);
    m_grantedByToken[accessToken] = std::move(names);
}

std::string FacebookSimulator::graphErrorBody(const GraphError& error)
{
    std::string body = R"({"error":{"message":)";
    body += CloudServiceSimulator::jsonString(error.message);
    body += R"(,"type":)";
    body += CloudServiceSimulator::jsonString(error.type);
    body += R"(,"code":)";
    body += std::to_string(error.code);
    if (error.subcode) {
        body += R"(,"error_subcode":)";
        body += std::to_string(*error.subcode);
    }
    body += R"(,"fbtrace_id":"AbCdEf0123"}})";
    return body;
}

// The HTTP status comes from error.status, while error.code appears only inside the JSON body, so
// the two can differ, as in 403 with code 200.
void FacebookSimulator::queueGraphError(const std::string& path, const GraphError& error)
{
    m_core->server().queueAnswers(path, { CloudServiceSimulator::jsonReply(error.status, graphErrorBody(error)) });
}

std::optional<std::string> FacebookSimulator::lastAuthorizeURL() const
{
    const auto log = m_core->requests();
    for (auto entry = log.rbegin(); entry != log.rend(); ++entry)
        if (entry->method == "GET" && entry->path == CloudServiceSimulator::kAuthorizePath)
            return m_core->baseURL() + entry->path + "?" + entry->query;
    return std::nullopt;
}

// Picks the scope of whichever came last, the newest authorize page in the log or the newest
// approve() call. It reads m_approvedScope without locking, since grantedFor calls it with m_mutex
// already held; locking here would deadlock.
std::string FacebookSimulator::latestScope() const
{
    const auto log = m_core->requests();
    for (std::size_t index = log.size(); index-- > 0;) {
        const auto& entry = log[index];
        if (entry.method != "GET" || entry.path != CloudServiceSimulator::kAuthorizePath)
            continue;
        // The stored number is the log's size at approval, so entries with a smaller index came
        // before it. With 3 stored, a page at index 2 is older and the approved scope wins; a page
        // at index 3 is newer and its own query is used.
        if (m_approvedScope && m_approvedScope->second > index)
            break;
        // The log holds only the query, so a placeholder host makes it a complete URL to parse.
        auto url = platform::URL::parse("https://example.com/?" + entry.query);
        if (url)
            for (const auto& item : url->queryItems())
                if (item.name == "scope" && item.value)
                    return *item.value;
        // The newest page decides even when it names no scope; older pages are not consulted.
        return {};
    }
    return m_approvedScope ? m_approvedScope->first : std::string();
}

std::optional<std::string> FacebookSimulator::approve(const std::string& authorizeURL)
{
    std::string scope;
    if (auto url = platform::URL::parse(authorizeURL))
        for (const auto& item : url->queryItems())
            if (item.name == "scope" && item.value)
                scope = *item.value;
    {
        // The scope is recorded before the core handles the approval, and the lock ends with this
        // block, so m_mutex is not held while the core works.
        std::lock_guard lock(m_mutex);
        m_approvedScope = std::make_pair(scope, m_core->requests().size());
    }
    return m_core->approve(authorizeURL);
}

std::optional<std::string> FacebookSimulator::deny(const std::string& authorizeURL)
{
    return m_core->deny(authorizeURL);
}

// Settles a token's grants on first use and returns the stored set afterwards, so later sign-ins
// do not change an earlier token. With scope "publish_actions,user_photos" and "user_photos"
// withheld, the result is public_profile and publish_actions.
std::set<std::string> FacebookSimulator::grantedFor(const std::string& accessToken)
{
    std::lock_guard lock(m_mutex);
    if (auto known = m_grantedByToken.find(accessToken); known != m_grantedByToken.end())
        return known->second;
    // A token seen for the first time: the public profile (which the
    // service always grants) and what the latest sign-in page asked for,
    // less what the test withholds.
    std::set<std::string> granted;
    if (!m_withheld.count("public_profile"))
        granted.insert("public_profile");
    for (const auto& name : splitScope(latestScope()))
        if (!m_withheld.count(name))
            granted.insert(name);
    m_grantedByToken[accessToken] = granted;
    m_lastGranted = granted;
    return granted;
}

// The set most recently derived in grantedFor, empty until a token has been looked up there for
// the first time.
std::set<std::string> FacebookSimulator::grantedPermissions() const
{
    std::lock_guard lock(m_mutex);
    return m_lastGranted;
}

std::vector<std::string> FacebookSimulator::pictures() const
{
    std::lock_guard lock(m_mutex);
    return m_pictures;
}

// Strict reader giving name and content for each part in body order. Nothing may precede the first
// delimiter, and any malformed part rejects the whole body rather than returning the parts read so
// far.
std::optional<std::vector<std::pair<std::string, std::string>>> FacebookSimulator::multipartParts(const std::string& contentType, const std::string& body)
{
    if (lowercase(contentType).rfind("multipart/form-data", 0) != 0)
        return std::nullopt;
    auto boundary = headerParameter(contentType, "boundary");
    if (!boundary || boundary->empty())
        return std::nullopt;
    const std::string delimiter = "--" + *boundary;
    std::vector<std::pair<std::string, std::string>> parts;
    auto at = body.find(delimiter);
    if (at != 0)
        return std::nullopt;
    while (true) {
        // At the top of each round at stands on a delimiter. What follows it decides: two dashes
        // end the body, a line break opens a part, anything else is malformed.
        at += delimiter.size();
        if (body.compare(at, 2, "--") == 0)
            return parts; // the closing delimiter
        if (body.compare(at, 2, "\r\n") != 0)
            return std::nullopt;
        at += 2;
        const auto headersEnd = body.find("\r\n\r\n", at);
        if (headersEnd == std::string::npos)
            return std::nullopt;
        const std::string headers = body.substr(at, headersEnd - at);
        // The line break before a delimiter belongs to the delimiter, not to the content.
        // Searching from the first content byte lets an empty part match at once.
        const auto next = body.find("\r\n" + delimiter, headersEnd + 4);
        if (next == std::string::npos)
            return std::nullopt;
        std::optional<std::string> name;
        std::size_t line = 0;
        while (line < headers.size()) {
            auto end = headers.find("\r\n", line);
            if (end == std::string::npos)
                end = headers.size();
            const auto header = headers.substr(line, end - line);
            if (lowercase(header).rfind("content-disposition:", 0) == 0)
                name = headerParameter(header, "name");
            line = end + 2;
        }
        if (!name)
            return std::nullopt;
        // The 4 is the blank line's length: with headersEnd at 60 and next at 67, the content is
        // the 3 bytes from 64.
        parts.emplace_back(*name, body.substr(headersEnd + 4, next - headersEnd - 4));
        // Skips the line break so that at stands on the delimiter again.
        at = next + 2;
    }
}

Reply FacebookSimulator::photos(const Request& request, const CloudServiceSimulator::Caller& caller)
{
    // Permission is checked before the body, so a token without the grant gets 403 even for a
    // malformed upload. The call must come before the lock below, because grantedFor takes m_mutex
    // itself.
    if (!grantedFor(caller.accessToken).count("publish_actions"))
        return CloudServiceSimulator::jsonReply(403,
            graphErrorBody({ 403, 200, std::nullopt, "OAuthException", "(#200) Requires the publish_actions permission" }));
    auto type = request.headers.find("content-type");
    // A missing content type becomes an empty string, which multipartParts refuses, so it ends in
    // the same 400 as a bad body.
    auto parts = multipartParts(type == request.headers.end() ? std::string() : type->second, request.body);
    if (!parts || parts->size() != 1 || parts->front().first != "picture" || parts->front().second.empty())
        return CloudServiceSimulator::jsonReply(400,
            graphErrorBody({ 400, 324, std::nullopt, "OAuthException", "(#324) Requires upload file" }));
    // One lock covers both storing the picture and taking its number, so ids rise in the order of
    // m_pictures even when uploads overlap.
    std::lock_guard lock(m_mutex);
    m_pictures.push_back(parts->front().second);
    const auto id = std::to_string(m_nextPhoto++);
    std::string body = R"({"id":)";
    body += CloudServiceSimulator::jsonString(id);
    body += R"(,"post_id":)";
    body += CloudServiceSimulator::jsonString(caller.accountId + "_" + id);
    body += "}";
    return CloudServiceSimulator::jsonReply(200, body);
}

} // namespace testsupport::cloud
