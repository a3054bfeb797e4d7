/*
 * Answers Drive version 3 requests from entries held in memory. The core hands requests to three
 * handlers by path prefix: the list and single-entry handler, the upload handler and the one that
 * sends bytes. A list request goes through the query parser, the field parser, the filter and the
 * paging before the chosen fields become JSON. An upload takes two requests, a POST that notes
 * name and type under a session and a PUT that uses the session up and adds the entry. One mutex,
 * not recursive, guards entries, uploads, sessions, logged queries and the id counter, so no
 * method may call another that locks while holding it.
 */
#include "tests/support/cloud/google/DriveSimulator.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/JSON.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace testsupport::cloud {

namespace {

// Splits at "&" and at the first "=" before decoding, so an encoded separator inside a value does
// not cut it: "q=a%3Db&x" gives q the value "a=b" and x an empty one. Text that does not decode is
// kept raw, and the last of several equal names wins.
std::map<std::string, std::string> queryParameters(const std::string& query)
{
    std::map<std::string, std::string> parameters;
    std::string_view rest(query);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const auto eq = pair.find('=');
        const std::string name(pair.substr(0, eq));
        // The test for npos is needed because npos + 1 wraps to 0, which would make the name its
        // own value.
        const std::string value(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        parameters[platform::percentDecode(name).value_or(name)] = platform::percentDecode(value).value_or(value);
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    return parameters;
}

// Moves the view past the word only when the text starts with it; otherwise the text stays as it
// was, so a caller can try another form. A text shorter than the word just compares unequal.
bool take(std::string_view& text, std::string_view word)
{
    if (text.substr(0, word.size()) != word)
        return false;
    text.remove_prefix(word.size());
    return true;
}

// A quoted literal with backslash escapes.
bool literal(std::string_view& text, std::string& out)
{
    // After a failure the view may already stand past the opening quote and the output may be
    // partly filled, so callers give up the whole query.
    if (!take(text, "'"))
        return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            // The character after a backslash is taken as it is, so \' adds a quote without ending
            // the literal. A backslash at the very end is a failure.
            if (++i >= text.size())
                return false;
            out += text[i];
        } else if (c == '\'') {
            // One more than the index drops the closing quote too, leaving the view at whatever
            // follows the literal.
            text.remove_prefix(i + 1);
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

// The filters of one list request; an unset member filters nothing. The parser hands out a query
// only with at least one of them set.
struct ListQuery {
    std::optional<std::string> nameContains;
    std::optional<std::string> parent;
};

// The three forms the storage sends; anything else is refused.
std::optional<ListQuery> parseQuery(std::string_view text)
{
    // "name contains 'inv' and 'root' in parents and trashed = false" gives the name filter "inv"
    // and the parent "root". With 'a'b' as the name, the literal ends after a, the expected " and
    // " is not there and the query is refused.
    ListQuery query;
    std::string value;
    if (take(text, "name contains ")) {
        if (!literal(text, value) || !take(text, " and "))
            return std::nullopt;
        query.nameContains = value;
    }
    // A quote here can only open the parent clause, since a name clause has been consumed together
    // with its " and ".
    if (text.substr(0, 1) == "'") {
        if (!literal(text, value) || !take(text, " in parents and "))
            return std::nullopt;
        query.parent = value;
    }
    // The clause must also be the end of the text, so anything after it refuses the query.
    if (!take(text, "trashed = false") || !text.empty())
        return std::nullopt;
    if (!query.nameContains && !query.parent)
        return std::nullopt;
    return query;
}

// Works byte by byte. The lambda takes an unsigned char because std::tolower is undefined for
// negative values, which a plain char can hold for bytes above 127.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// What an answer may contain: the entry members by name, and whether a list may carry a token for
// its next page.
struct Fields {
    bool nextPageToken { false };
    std::vector<std::string> entryFields;
};

// "nextPageToken,files(a,b)" for a list, "a,b" for one entry.
std::optional<Fields> parseFields(const std::optional<std::string>& text, bool list)
{
    // For a list, "nextPageToken,files(id,name)" turns the token on and gives the fields id and
    // name. The order is fixed: "files(id),nextPageToken" does not end with a parenthesis and is
    // refused.
    Fields fields;
    // Without a selection the entries get four default fields, and a list may carry its page
    // token.
    if (!text || text->empty()) {
        fields.nextPageToken = list;
        fields.entryFields = { "kind", "id", "name", "mimeType" };
        return fields;
    }
    std::string_view rest(*text);
    if (list) {
        if (take(rest, "nextPageToken,"))
            fields.nextPageToken = true;
        if (!take(rest, "files(") || rest.empty() || rest.back() != ')')
            return std::nullopt;
        rest.remove_suffix(1);
    }
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        // Names are not checked here; the code that builds an entry's JSON skips the ones it does
        // not know.
        fields.entryFields.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return fields;
}

// The status goes out twice, as the HTTP status and as "code", and the message also twice, at the
// top and beside the reason in the one element of "errors". If serializing fails, the body is an
// empty object but the status stays.
Reply error(int status, const std::string& reason, const std::string& message)
{
    auto body = platform::JSON::serialize(platform::Value::dictionary({ { "error",
        platform::Value::dictionary({ { "code", platform::Value(status) }, { "message", platform::Value(message) },
            { "errors", platform::Value::array({ platform::Value::dictionary({ { "reason", platform::Value(reason) }, { "message", platform::Value(message) } }) }) } }) } }));
    return CloudServiceSimulator::jsonReply(status, body ? *body : std::string("{}"));
}

} // namespace

// The account id is copied from the default user at this point, so whoever changes the user in the
// returned options has to set the account id as well.
CloudServiceSimulator::Options DriveSimulator::defaultOptions()
{
    CloudServiceSimulator::Options options;
    options.address = "127.0.0.62";
    options.clientId = "123456789012-exampleexampleexample.apps.example.com";
    options.clientSecret = "EXAMPLE-example0example0";
    options.redirectURL = "steward-test://google/oauth2/callback";
    options.accountId = options.user;
    options.accountIdKey = "email";
    options.clientAuthentication = CloudServiceSimulator::ClientAuthentication::Form;
    return options;
}

DriveSimulator::DriveSimulator()
    : DriveSimulator(defaultOptions())
{
}

// The routes capture this, so the object must stay at its address for as long as the core can call
// them. The content route is an open one and gets no caller, while the other two handlers are
// given one and ignore it.
DriveSimulator::DriveSimulator(CloudServiceSimulator::Options options)
    : m_core(std::move(options))
{
    m_core.addRoute("", "/drive/v3/files", [this](const Request& request, const CloudServiceSimulator::Caller&) { return files(request); });
    m_core.addRoute("", "/upload/drive/v3/files", [this](const Request& request, const CloudServiceSimulator::Caller&) { return upload(request); });
    m_core.addOpenRoute("GET", "/content/", [this](const Request& request) { return content(request); });
}

bool DriveSimulator::start() { return m_core.start(); }

// A given id is kept without a check for duplicates. Made ids share their counter with upload
// sessions, so numbers can skip: after id-1, an upload takes session-2 and its file becomes id-3.
// Takes the lock itself, so the other adding methods call it without holding it.
std::string DriveSimulator::add(Entry entry)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (entry.id.empty())
        entry.id = "id-" + std::to_string(m_nextId++);
    m_entries.push_back(entry);
    return entry.id;
}

std::string DriveSimulator::addFolder(const std::string& name, const std::string& parent)
{
    Entry entry;
    entry.name = name;
    entry.mimeType = kFolderType;
    entry.parent = parent;
    return add(std::move(entry));
}

std::string DriveSimulator::addFile(const std::string& name, const std::string& mimeType, const std::string& content, const std::string& parent)
{
    Entry entry;
    entry.name = name;
    entry.mimeType = mimeType;
    entry.content = content;
    entry.parent = parent;
    return add(std::move(entry));
}

// The content stays empty, because a document's bytes are only ever made on export, from its name.
std::string DriveSimulator::addDocument(const std::string& name, const std::string& parent)
{
    Entry entry;
    entry.name = name;
    entry.mimeType = kDocumentType;
    entry.parent = parent;
    return add(std::move(entry));
}

// An unknown id changes nothing and is not reported.
void DriveSimulator::setModifiedTime(const std::string& id, const std::string& time)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto& entry : m_entries)
        if (entry.id == id)
            entry.modifiedTime = time;
}

// Changes the stored entry only; the copy in the list of uploads keeps the name it was uploaded
// with.
void DriveSimulator::rename(const std::string& id, const std::string& name)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto& entry : m_entries)
        if (entry.id == id)
            entry.name = name;
}

// Returns a copy, so the caller can read it after the lock is released and later changes do not
// show in it.
std::optional<DriveSimulator::Entry> DriveSimulator::entry(const std::string& id) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& entry : m_entries)
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

// Builds the copy member by member so that large contents are not duplicated. The values are
// matched by position, so this line must follow the member order of the entry type, with the empty
// content last.
std::optional<DriveSimulator::Entry> DriveSimulator::entryWithoutContent(const std::string& id) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& entry : m_entries)
        if (entry.id == id)
            return Entry { entry.id, entry.name, entry.mimeType, entry.parent, entry.modifiedTime, entry.trashed, {} };
    return std::nullopt;
}

std::vector<DriveSimulator::Entry> DriveSimulator::uploads() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_uploads;
}

std::vector<std::string> DriveSimulator::listQueries() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_listQueries;
}

// Depends on the name alone, so a test can work out the expected bytes itself.
std::string DriveSimulator::exportedPDF(const std::string& name)
{
    std::string pdf = "%PDF-1.4\n% export of ";
    pdf += name;
    pdf += "\n%%EOF\n";
    return pdf;
}

namespace {

// Builds the JSON object for one entry from the asked-for fields; unknown names are skipped
// without an error. A download link is given only for stored files.
platform::Value entryValue(const DriveSimulator::Entry& entry, const std::vector<std::string>& fields, const std::string& base)
{
    platform::Value value = platform::Value::dictionary();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. It is false for folders as well as documents.
    const bool stored = entry.mimeType.rfind("application/vnd.google-apps.", 0) != 0;
    for (const auto& field : fields) {
        if (field == "kind")
            value.set("kind", "drive#file");
        else if (field == "id")
            value.set("id", entry.id);
        else if (field == "name")
            value.set("name", entry.name);
        else if (field == "mimeType")
            value.set("mimeType", entry.mimeType);
        else if (field == "modifiedTime")
            value.set("modifiedTime", entry.modifiedTime);
        else if (field == "explicitlyTrashed")
            value.set("explicitlyTrashed", entry.trashed);
        else if (field == "quotaBytesUsed")
            value.set("quotaBytesUsed", std::to_string(entry.content.size()));
        else if (field == "webContentLink" && stored)
            value.set("webContentLink", base + "/uc?id=" + entry.id + "&export=download");
    }
    return value;
}

} // namespace

// Lists entries when nothing follows the route's prefix, and otherwise serves the one entry whose
// id comes next: its fields, its export or a redirect to its bytes.
Reply DriveSimulator::files(const Request& request)
{
    const auto parameters = queryParameters(request.query);
    auto parameter = [&](const char* name) -> std::optional<std::string> {
        auto found = parameters.find(name);
        return found == parameters.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    const std::string base = baseURL();
    std::string_view path(request.path);
    take(path, "/drive/v3/files");
    if (path.empty()) {
        if (request.method != "GET")
            return error(405, "methodNotAllowed", "Only GET lists files.");
        const auto q = parameter("q");
        {
            // Logged before parsing, so refused queries appear in the log too, and a missing one
            // as an empty text.
            std::lock_guard<std::mutex> hold(m_lock);
            m_listQueries.push_back(q.value_or(""));
        }
        const auto query = q ? parseQuery(*q) : std::nullopt;
        if (!query)
            return error(400, "invalid", "Invalid Value");
        const auto fields = parseFields(parameter("fields"), true);
        if (!fields)
            return error(400, "invalidParameter", "Invalid field selection");
        long pageSize = 100;
        // std::atol gives 0 for text that is not a number, so the range check refuses that as
        // well.
        if (auto size = parameter("pageSize")) {
            pageSize = std::atol(size->c_str());
            if (pageSize < 1 || pageSize > 1000)
                return error(400, "invalid", "Invalid pageSize");
        }
        std::size_t offset = 0;
        // A token is the letter o and the number of matches to skip, so "o100" starts at the match
        // with index 100.
        if (auto token = parameter("pageToken")) {
            if (token->size() < 2 || (*token)[0] != 'o')
                return error(400, "invalid", "Invalid pageToken");
            offset = static_cast<std::size_t>(std::atol(token->c_str() + 1));
        }
        // Matches are copied so that the JSON can be built without the lock. They are gathered
        // anew for each page: entries added between two pages come last and shift nothing, but a
        // rename can move the offsets.
        std::vector<Entry> matches;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            for (const auto& entry : m_entries) {
                if (entry.trashed)
                    continue;
                if (query->parent && entry.parent != *query->parent)
                    continue;
                // A match anywhere in the name counts, whatever the case of ASCII letters.
                if (query->nameContains && lower(entry.name).find(lower(*query->nameContains)) == std::string::npos)
                    continue;
                matches.push_back(entry);
            }
        }
        platform::Value::Array files;
        // With 250 matches and pages of 100, the first page ends at 100 and offers "o100"; the
        // page for "o200" ends at 250, holds 50 entries and offers no token. An offset past the
        // last match gives an empty list.
        const std::size_t end = std::min(matches.size(), offset + static_cast<std::size_t>(pageSize));
        for (std::size_t i = offset; i < end; ++i)
            files.push_back(entryValue(matches[i], fields->entryFields, base));
        platform::Value answer = platform::Value::dictionary();
        if (end < matches.size() && fields->nextPageToken)
            answer.set("nextPageToken", "o" + std::to_string(end));
        answer.set("files", platform::Value(std::move(files)));
        auto body = platform::JSON::serialize(answer);
        return CloudServiceSimulator::jsonReply(200, body ? *body : std::string("{}"));
    }
    // What follows the prefix must start with a slash, so a longer word such as
    // "/drive/v3/filesystem" is not found.
    if (!take(path, "/") || request.method != "GET")
        return error(404, "notFound", "Not found");
    // For "abc/export" the id is "abc" and the path becomes "/export"; without a slash the path
    // becomes empty. The id is cut out before decoding, so an encoded slash in it does not split
    // it.
    std::string id(path.substr(0, path.find('/')));
    id = platform::percentDecode(id).value_or(id);
    path.remove_prefix(std::min(path.size(), path.find('/') == std::string_view::npos ? path.size() : path.find('/')));
    const auto found = entryWithoutContent(id);
    // A trashed entry is answered just like one that does not exist.
    if (!found || found->trashed)
        return error(404, "notFound", "File not found: " + id);
    const bool document = found->mimeType.rfind("application/vnd.google-apps.", 0) == 0;
    if (path == "/export") {
        if (!document || parameter("mimeType") != std::optional<std::string>("application/pdf"))
            return error(403, "fileNotExportable", "Export only supports Docs Editors files.");
        Reply reply;
        reply.status = 200;
        reply.contentType = "application/pdf";
        reply.body = exportedPDF(found->name);
        return reply;
    }
    if (!path.empty())
        return error(404, "notFound", "Not found");
    // The bytes are not sent here: the client must follow the redirect to the content route. Types
    // with Google's prefix are refused, as they have no stored bytes.
    if (parameter("alt") == std::optional<std::string>("media")) {
        if (document)
            return error(403, "fileNotDownloadable", "Only files with binary content can be downloaded. Use Export with Docs Editors files.");
        Reply reply;
        reply.status = 303;
        reply.contentType = "text/html";
        reply.headers.emplace_back("Location", base + "/content/" + id);
        return reply;
    }
    const auto fields = parseFields(parameter("fields"), false);
    if (!fields)
        return error(400, "invalidParameter", "Invalid field selection");
    auto body = platform::JSON::serialize(entryValue(*found, fields->entryFields, base));
    return CloudServiceSimulator::jsonReply(200, body ? *body : std::string("{}"));
}

// The method and the presence of "upload_id" choose the step: POST without it opens a session, PUT
// with it delivers the bytes. Other combinations are answered with 400.
Reply DriveSimulator::upload(const Request& request)
{
    const auto parameters = queryParameters(request.query);
    auto uploadType = parameters.find("uploadType");
    if (request.path != "/upload/drive/v3/files" || uploadType == parameters.end() || uploadType->second != "resumable")
        return error(400, "badRequest", "Unsupported upload");
    auto session = parameters.find("upload_id");
    if (request.method == "POST" && session == parameters.end()) {
        auto metadata = platform::JSON::parse(request.body);
        // A body that is not JSON and a name that is not a string both leave this null.
        const auto* name = metadata ? (*metadata)["name"].asString() : nullptr;
        if (!name)
            return error(400, "badRequest", "The file's metadata names no file");
        auto type = request.headers.find("x-upload-content-type");
        std::string id;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            id = "session-" + std::to_string(m_nextId++);
            m_sessions[id] = *name + "\n" + (type == request.headers.end() ? std::string("application/octet-stream") : type->second);
        }
        Reply reply = CloudServiceSimulator::jsonReply(200, "{}");
        // The address repeats "uploadType" because the PUT passes through the same check at the
        // top as the POST did.
        reply.headers.emplace_back("Location", baseURL() + "/upload/drive/v3/files?uploadType=resumable&upload_id=" + id);
        return reply;
    }
    if (request.method != "PUT" || session == parameters.end())
        return error(400, "badRequest", "Unsupported upload");
    Entry entry;
    {
        // The lock is held from finding the session to storing the entry, so two PUTs cannot both
        // use one session; the second is answered with 404.
        std::lock_guard<std::mutex> hold(m_lock);
        auto started = m_sessions.find(session->second);
        if (started == m_sessions.end())
            return error(404, "notFound", "No such upload session");
        const auto newline = started->second.find('\n');
        entry.name = started->second.substr(0, newline);
        entry.mimeType = started->second.substr(newline + 1);
        // Erased only after name and type are read, since erasing invalidates the iterator.
        m_sessions.erase(started);
        // No parent is set, so the new entry gets the default one, "root".
        entry.id = "id-" + std::to_string(m_nextId++);
        entry.content = request.body;
        entry.modifiedTime = "2026-12-17T00:00:00.000Z";
        m_entries.push_back(entry);
        m_uploads.push_back(entry);
    }
    auto body = platform::JSON::serialize(entryValue(entry, { "kind", "id", "name", "mimeType" }, baseURL()));
    return CloudServiceSimulator::jsonReply(200, body ? *body : std::string("{}"));
}

// Searches the entries in place instead of calling the public lookup, which would copy the bytes a
// further time. Entries with Google's type prefix are reported as not found.
Reply DriveSimulator::content(const Request& request)
{
    std::string id = request.path.substr(std::string("/content/").size());
    // The bytes copied once, straight into the answer.
    Reply reply;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.id == id; });
        if (found == m_entries.end() || found->mimeType.rfind("application/vnd.google-apps.", 0) == 0)
            return error(404, "notFound", "Not found");
        reply.contentType = found->mimeType;
        reply.body = found->content;
    }
    reply.status = 200;
    return reply;
}

} // namespace testsupport::cloud
