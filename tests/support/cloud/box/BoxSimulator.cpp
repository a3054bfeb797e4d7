/*
 * Answers a small part of the Box REST API from an in-memory tree of folders and files, so client
 * code can be tested without the real service. The constructor registers handlers on the shared
 * simulator core, which checks the bearer token before a handler runs. Tests fill and inspect the
 * tree through the public methods, while requests read it and uploads add to it. Both sides share
 * the entry map, the creation-order list and the user name, all guarded by one mutex. Replies are
 * JSON text put together by hand, except for file content, which goes out raw.
 */
#include "tests/support/cloud/box/BoxSimulator.h"

#include "platform/foundation/JSON.h"
#include "platform/foundation/UserDefaults.h"

namespace testsupport::cloud {

namespace {

// Decodes form-style text: "a%20b+c" becomes "a b c". A percent sign without two hex digits after
// it is copied as it stands, so "100%" comes through unchanged. The casts to unsigned char matter
// because isxdigit is undefined for negative values.
std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two hex digits; the loop's own increment steps past the percent sign.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits on & and = before decoding, so an escaped %26 or %3D stays inside its name or value.
// "a=1&b" gives a as "1" and b as an empty string, and when a name is repeated the last value
// wins.
std::map<std::string, std::string> queryOf(const std::string& query)
{
    std::map<std::string, std::string> items;
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string part = query.substr(start, end - start);
        if (!part.empty()) {
            const auto equals = part.find('=');
            items[percentDecoded(part.substr(0, equals))] = equals == std::string::npos ? std::string() : percentDecoded(part.substr(equals + 1));
        }
        start = end + 1;
    }
    return items;
}

// Returns a whole JSON string, quotes and escapes included, so callers splice it in without adding
// quotes. If serializing fails, an empty JSON string keeps the surrounding object well formed.
std::string jsonQuoted(const std::string& text)
{
    auto serialized = platform::JSON::serialize(platform::Value(text), {});
    // A lone string is a fragment to the writer only when reading.
    return serialized ? *serialized : "\"\"";
}

// An absent or empty parameter gives the fallback, while text that stol can't convert, or a number
// too large for it, gives -1. The handlers' range checks reject -1 for both limit and offset, so
// such input ends in a 400 and doesn't silently use the default.
long numberOr(const std::map<std::string, std::string>& query, const std::string& key, long fallback)
{
    auto found = query.find(key);
    if (found == query.end() || found->second.empty())
        return fallback;
    try {
        return std::stol(found->second);
    } catch (...) {
        return -1;
    }
}

} // namespace

// The status is repeated in the body, so callers pass the same number here and to jsonReply.
std::string boxErrorJSON(int status, const std::string& code, const std::string& message)
{
    return "{\"type\":\"error\",\"status\":" + std::to_string(status) + ",\"code\":" + jsonQuoted(code) + ",\"message\":" + jsonQuoted(message)
        + ",\"request_id\":\"sim\"}";
}

BoxSimulator::BoxSimulator(CloudServiceSimulator::Options options)
    : m_core([&options] {
        // The lambda adjusts the by-value options before the core is constructed from them, so
        // whatever the caller chose, client credentials are expected in the form and not in a
        // Basic header.
        options.accountIdKey.clear();
        options.clientAuthentication = CloudServiceSimulator::ClientAuthentication::Form;
        return options;
    }())
{
    // The root has the fixed id "0" and no parent. It is left out of m_order, so it can be listed
    // and uploaded into but never appears as a child or a search hit.
    Entry root;
    root.folder = true;
    root.name = "All Files";
    m_entries["0"] = root;
    const std::string api = kAPIPath;
    // The handlers capture this and run on the server's threads, so they take m_mutex before
    // touching the tree. Matching is by prefix, which is why folders and files parse the rest of
    // the path themselves.
    m_core.addRoute("GET", api + "/users/me", [this](const Request& request, const auto&) { return users(request); });
    m_core.addRoute("GET", api + "/folders/", [this](const Request& request, const auto&) { return folders(request); });
    m_core.addRoute("GET", api + "/files/", [this](const Request& request, const auto&) { return files(request); });
    m_core.addRoute("GET", api + "/search", [this](const Request& request, const auto&) { return search(request); });
    m_core.addRoute("POST", std::string(kUploadPath) + "/files/content", [this](const Request& request, const auto&) { return upload(request); });
}

bool BoxSimulator::start() { return m_core.start(); }

// Adds the API and upload addresses on top of the shared settings. Both keys join the returned
// list so that clearSettings removes them too.
std::vector<std::string> BoxSimulator::pointSettings() const
{
    auto keys = pointSettingsAt("Box", m_core);
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setObject(platform::Value(apiBaseURL()), "MPBoxAPIBaseURL");
    defaults->setObject(platform::Value(uploadBaseURL()), "MPBoxContentBaseURL");
    keys.push_back("MPBoxAPIBaseURL");
    keys.push_back("MPBoxContentBaseURL");
    return keys;
}

// The parent id is stored without checking that it exists. The id must go into both m_entries and
// m_order: listings walk m_order and look ids up with at(), which throws for one that is missing.
std::string BoxSimulator::addFolder(const std::string& parentId, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    const std::string id = std::to_string(m_nextId++);
    Entry entry;
    entry.folder = true;
    entry.name = name;
    entry.parentId = parentId;
    m_entries[id] = entry;
    // Keeps creation order, which the string-keyed map can't give: "10" sorts before "9" there.
    m_order.push_back(id);
    return id;
}

// Neither the parent nor a duplicate name is checked here; upload does that before calling. It
// takes m_mutex itself, so upload calls it only after its own lock has ended.
std::string BoxSimulator::addFile(const std::string& parentId, const std::string& name, const std::string& content, const std::string& modifiedAt)
{
    std::lock_guard lock(m_mutex);
    const std::string id = std::to_string(m_nextId++);
    Entry entry;
    entry.name = name;
    entry.parentId = parentId;
    entry.content = content;
    entry.modifiedAt = modifiedAt;
    m_entries[id] = entry;
    m_order.push_back(id);
    return id;
}

// An unknown id is ignored.
void BoxSimulator::setModifiedAt(const std::string& id, const std::string& modifiedAt)
{
    std::lock_guard lock(m_mutex);
    if (auto found = m_entries.find(id); found != m_entries.end())
        found->second.modifiedAt = modifiedAt;
}

// Returns a copy, which stays usable after the lock is released and doesn't follow later changes.
std::optional<BoxSimulator::Entry> BoxSimulator::entry(const std::string& id) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(id);
    if (found == m_entries.end())
        return std::nullopt;
    return found->second;
}

std::vector<std::string> BoxSimulator::children(const std::string& folderId) const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> ids;
    for (const auto& id : m_order)
        if (m_entries.at(id).parentId == folderId)
            ids.push_back(id);
    return ids;
}

// Takes no lock of its own, since children and entry each lock for themselves. Dereferencing the
// entry relies on ids never being removed from the map. If siblings share a name, the one created
// first is returned.
std::optional<std::string> BoxSimulator::idOfChild(const std::string& folderId, const std::string& name) const
{
    for (const auto& id : children(folderId))
        if (entry(id)->name == name)
            return id;
    return std::nullopt;
}

void BoxSimulator::setUserName(std::string name)
{
    std::lock_guard lock(m_mutex);
    m_userName = std::move(name);
}

// Type and id are always written; the rest only if the comma-separated fields list names them or
// is empty. Takes no lock, so callers hold m_mutex while passing a reference into the map.
std::string BoxSimulator::entryJSON(const std::string& id, const Entry& entry, const std::string& fields) const
{
    // Wrapping both sides in commas matches whole names only: "name,size" becomes ",name,size,",
    // which contains ",name," but would not match ",nam,".
    auto wants = [&fields](const char* field) { return fields.empty() || ("," + fields + ",").find(std::string(",") + field + ",") != std::string::npos; };
    std::string json = "{\"type\":";
    json += entry.folder ? "\"folder\"" : "\"file\"";
    json += ",\"id\":" + jsonQuoted(id);
    if (wants("name"))
        json += ",\"name\":" + jsonQuoted(entry.name);
    if (wants("modified_at"))
        json += ",\"modified_at\":" + jsonQuoted(entry.modifiedAt);
    if (!entry.folder && wants("size"))
        json += ",\"size\":" + std::to_string(entry.content.size());
    json += "}";
    return json;
}

// Walks up the parent links, so an entry doesn't count as below itself. With file 3 in folder 2 in
// root 0, asking for 0 moves from 3 to 2, whose parent is 0, and returns true. Callers must hold
// m_mutex, as this reads the map without locking.
bool BoxSimulator::isBelow(const std::string& id, const std::string& ancestorId) const
{
    std::string at = id;
    // The bound ends the walk even if parent links form a loop, since parent ids are stored
    // unchecked.
    for (int depth = 0; depth < 1000; ++depth) {
        auto found = m_entries.find(at);
        if (found == m_entries.end() || found->second.parentId.empty())
            return false;
        if (found->second.parentId == ancestorId)
            return true;
        at = found->second.parentId;
    }
    return false;
}

Reply BoxSimulator::users(const Request&)
{
    std::lock_guard lock(m_mutex);
    return CloudServiceSimulator::jsonReply(200,
        "{\"type\":\"user\",\"id\":\"11446498\",\"name\":" + jsonQuoted(m_userName) + ",\"login\":\"reader@example.com\"}");
}

// GET /2.0/folders/<id>/items?limit=&offset=&fields=
Reply BoxSimulator::folders(const Request& request)
{
    const std::string prefix = std::string(kAPIPath) + "/folders/";
    // The route matched this prefix, so the path is at least that long and substr can't throw.
    const std::string rest = request.path.substr(prefix.size());
    const auto slash = rest.find('/');
    if (slash == std::string::npos || rest.substr(slash) != "/items")
        return CloudServiceSimulator::jsonReply(404, boxErrorJSON(404, "not_found", "Not Found"));
    const std::string folderId = rest.substr(0, slash);
    const auto query = queryOf(request.query);
    const long limit = numberOr(query, "limit", 100);
    const long offset = numberOr(query, "offset", 0);
    if (limit < 1 || limit > 1000 || offset < 0)
        return CloudServiceSimulator::jsonReply(400, boxErrorJSON(400, "bad_request", "Bad limit or offset"));
    const std::string fields = query.contains("fields") ? query.at("fields") : std::string();
    std::lock_guard lock(m_mutex);
    auto folder = m_entries.find(folderId);
    if (folder == m_entries.end() || !folder->second.folder)
        return CloudServiceSimulator::jsonReply(404, boxErrorJSON(404, "not_found", "Not Found"));
    std::vector<std::string> ids;
    for (const auto& id : m_order)
        if (m_entries.at(id).parentId == folderId)
            ids.push_back(id);
    // total_count covers all children, not just this page, so a client can tell when to stop. With
    // 5 children, offset=2 and limit=2 return the third and fourth and still report 5; an offset
    // past the end gives an empty list with status 200.
    std::string json = "{\"total_count\":" + std::to_string(ids.size()) + ",\"entries\":[";
    for (long i = offset; i < static_cast<long>(ids.size()) && i < offset + limit; ++i) {
        if (i > offset)
            json += ',';
        json += entryJSON(ids[i], m_entries.at(ids[i]), fields);
    }
    json += "],\"offset\":" + std::to_string(offset) + ",\"limit\":" + std::to_string(limit) + "}";
    return CloudServiceSimulator::jsonReply(200, json);
}

// GET /2.0/files/<id>?fields= and GET /2.0/files/<id>/content
Reply BoxSimulator::files(const Request& request)
{
    const std::string prefix = std::string(kAPIPath) + "/files/";
    std::string rest = request.path.substr(prefix.size());
    bool content = false;
    if (const auto slash = rest.find('/'); slash != std::string::npos) {
        if (rest.substr(slash) != "/content")
            return CloudServiceSimulator::jsonReply(404, boxErrorJSON(404, "not_found", "Not Found"));
        content = true;
        // Cuts "/content" off, leaving the bare id for the lookup.
        rest.resize(slash);
    }
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(rest);
    if (found == m_entries.end() || found->second.folder)
        return CloudServiceSimulator::jsonReply(404, boxErrorJSON(404, "not_found", "Not Found"));
    if (content) {
        Reply reply;
        reply.status = 200;
        reply.contentType = "application/octet-stream";
        reply.body = found->second.content;
        return reply;
    }
    const auto query = queryOf(request.query);
    return CloudServiceSimulator::jsonReply(200, entryJSON(rest, found->second, query.contains("fields") ? query.at("fields") : std::string()));
}

// GET /2.0/search?query=&offset=&limit=&ancestor_folder_ids=&fields=
Reply BoxSimulator::search(const Request& request)
{
    const auto query = queryOf(request.query);
    const std::string text = query.contains("query") ? query.at("query") : std::string();
    const long limit = numberOr(query, "limit", 30);
    const long offset = numberOr(query, "offset", 0);
    if (text.empty() || limit < 1 || limit > 1000 || offset < 0)
        return CloudServiceSimulator::jsonReply(400, boxErrorJSON(400, "bad_request", "Bad search"));
    std::vector<std::string> ancestors;
    if (query.contains("ancestor_folder_ids")) {
        std::string list = query.at("ancestor_folder_ids");
        std::size_t start = 0;
        // Splits the comma-separated ids; "5,7" gives two ancestors, and an entry below either one
        // qualifies.
        while (start <= list.size()) {
            auto end = list.find(',', start);
            if (end == std::string::npos)
                end = list.size();
            ancestors.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    const std::string fields = query.contains("fields") ? query.at("fields") : std::string();
    std::lock_guard lock(m_mutex);
    std::vector<std::string> found;
    for (const auto& id : m_order) {
        const auto& entry = m_entries.at(id);
        // A case-sensitive substring match on the name alone; file content isn't searched.
        if (entry.name.find(text) == std::string::npos)
            continue;
        // Without an ancestor filter every name match counts.
        bool below = ancestors.empty();
        for (const auto& ancestor : ancestors)
            below = below || isBelow(id, ancestor);
        if (below)
            found.push_back(id);
    }
    std::string json = "{\"total_count\":" + std::to_string(found.size()) + ",\"entries\":[";
    for (long i = offset; i < static_cast<long>(found.size()) && i < offset + limit; ++i) {
        if (i > offset)
            json += ',';
        json += entryJSON(found[i], m_entries.at(found[i]), fields);
    }
    json += "],\"offset\":" + std::to_string(offset) + ",\"limit\":" + std::to_string(limit) + "}";
    return CloudServiceSimulator::jsonReply(200, json);
}

// POST /upload/2.0/files/content, multipart/form-data: "attributes"
// ({"name":..,"parent":{"id":..}}) then "file".
Reply BoxSimulator::upload(const Request& request)
{
    auto bad = [](const std::string& why) { return CloudServiceSimulator::jsonReply(400, boxErrorJSON(400, "bad_request", why)); };
    const auto type = request.headers.find("content-type");
    if (type == request.headers.end())
        return bad("no content type");
    const auto boundaryAt = type->second.find("boundary=");
    if (type->second.rfind("multipart/form-data", 0) != 0 || boundaryAt == std::string::npos)
        return bad("not multipart");
    // The 9 is the length of "boundary=". A header ending in "boundary=X" gives the delimiter
    // "--X", as parts are separated by the boundary with two dashes in front.
    const std::string delimiter = "--" + type->second.substr(boundaryAt + 9);
    std::map<std::string, std::string> parts;
    std::size_t at = request.body.find(delimiter);
    while (at != std::string::npos) {
        at += delimiter.size();
        // Two dashes right after a delimiter mark the end of the form.
        if (request.body.compare(at, 2, "--") == 0)
            break;
        at += 2; // CRLF
        const auto headersEnd = request.body.find("\r\n\r\n", at);
        // The line break before a delimiter belongs to the delimiter, so searching for both
        // together keeps it out of the part's content.
        const auto next = request.body.find("\r\n" + delimiter, at);
        // A blank line found beyond the next delimiter belongs to a later part, so this one has no
        // proper end to its headers.
        if (headersEnd == std::string::npos || next == std::string::npos || headersEnd > next)
            return bad("broken part");
        const std::string headers = request.body.substr(at, headersEnd - at);
        const auto nameAt = headers.find("name=\"");
        if (nameAt == std::string::npos)
            return bad("unnamed part");
        const auto nameEnd = headers.find('"', nameAt + 6);
        parts[headers.substr(nameAt + 6, nameEnd - nameAt - 6)] = request.body.substr(headersEnd + 4, next - headersEnd - 4);
        // Steps over the line break only, leaving the position on the next delimiter, which the
        // top of the loop then skips.
        at = next + 2;
    }
    if (!parts.contains("attributes") || !parts.contains("file"))
        return bad("attributes and file needed");
    auto attributes = platform::JSON::parse(parts["attributes"]);
    // Both values must be JSON strings; a parent id sent as a number is refused.
    if (!attributes || !(*attributes)["name"].asString() || !(*attributes)["parent"]["id"].asString())
        return bad("bad attributes");
    const std::string name = *(*attributes)["name"].asString();
    const std::string parentId = *(*attributes)["parent"]["id"].asString();
    {
        // The lock lasts only for this block, because addFile below takes the same mutex.
        std::lock_guard lock(m_mutex);
        auto parent = m_entries.find(parentId);
        if (parent == m_entries.end() || !parent->second.folder)
            return CloudServiceSimulator::jsonReply(404, boxErrorJSON(404, "not_found", "Not Found"));
        // A file or a folder of that name in the same parent both count as a conflict. An upload
        // never replaces existing content.
        for (const auto& id : m_order)
            if (m_entries.at(id).parentId == parentId && m_entries.at(id).name == name)
                return CloudServiceSimulator::jsonReply(409, boxErrorJSON(409, "item_name_in_use", "Item with the same name already exists"));
    }
    // The fixed time keeps the modified_at of uploaded files predictable for tests.
    const std::string id = addFile(parentId, name, parts["file"], "2026-12-17T00:00:00Z");
    std::lock_guard lock(m_mutex);
    // The new file is wrapped in a one-item list, and the empty field list makes entryJSON write
    // every field.
    return CloudServiceSimulator::jsonReply(201, "{\"total_count\":1,\"entries\":[" + entryJSON(id, m_entries.at(id), {}) + "]}");
}

} // namespace testsupport::cloud
