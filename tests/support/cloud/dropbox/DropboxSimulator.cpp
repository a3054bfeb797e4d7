/*
 * Answers a small file-storage API from a map of entries held in memory. The constructor makes the
 * root entry and registers the routes; the handlers of the file routes cut their fixed prefix off
 * the request path, decode the rest and look it up by its lower-case form. Tests fill and inspect
 * the same map through addFolder, addFile, remove and contents, so m_mutex guards the map and the
 * account text against the server's threads. An entry keeps the spelling it was made with, and
 * answers show that spelling, not the key.
 */
#include "tests/support/cloud/dropbox/DropboxSimulator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace testsupport::cloud {

namespace {

std::string lower(std::string text)
{
    // tolower is undefined for negative values, so the lambda takes each byte as unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string parentOf(const std::string& path)
{
    // The root is its own parent: "/" and "/a" both give "/", and "/a/b" gives "/a". A path
    // without a slash also gives "/", which is what ends the recursion in addFolder.
    const auto slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
    return path.substr(path.rfind('/') + 1);
}

// RFC 1123 with "+0000", the service's date form.
std::string dateText(double seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts {};
    gmtime_r(&time, &parts);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S +0000", &parts);
    return buffer;
}

// Walks the pairs between ampersands and returns the first whose name matches. Names are compared
// as they arrive and only the value is decoded. A missing name and a name without a value both
// give an empty string.
std::string queryValue(const std::string& query, const std::string& name)
{
    std::size_t start = 0;
    while (start <= query.size()) {
        const auto amp = query.find('&', start);
        const std::string pair = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        const auto equals = pair.find('=');
        if (pair.substr(0, equals) == name)
            return equals == std::string::npos ? std::string() : percentDecoded(pair.substr(equals + 1));
        if (amp == std::string::npos)
            break;
        // After a trailing ampersand start equals the size; the loop's <= lets that through, and
        // substr gives an empty pair there.
        start = amp + 1;
    }
    return {};
}

Reply notFound(const std::string& path)
{
    return CloudServiceSimulator::jsonReply(404, "{\"error\": " + CloudServiceSimulator::jsonString("Path '" + path + "' not found") + "}");
}

std::string contentTypeFor(const std::string& name)
{
    const auto dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : lower(name.substr(dot + 1));
    if (extension == "pdf")
        return "application/pdf";
    if (extension == "txt")
        return "text/plain";
    if (extension == "jpg" || extension == "jpeg")
        return "image/jpeg";
    return "application/octet-stream";
}

} // namespace

// Decodes in one pass, so "%2541" becomes "%41" and is not decoded again. A percent sign without
// two hexadecimal digits after it stays as it is.
std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '%' && index + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[index + 1])) && std::isxdigit(static_cast<unsigned char>(text[index + 2]))) {
            out.push_back(static_cast<char>(std::stoi(text.substr(index + 1, 2), nullptr, 16)));
            index += 2;
        } else if (text[index] == '+') {
            // This holds for paths as well as query values, so a literal plus has to be sent as
            // "%2B".
            out.push_back(' ');
        } else {
            out.push_back(text[index]);
        }
    }
    return out;
}

CloudServiceSimulator::Options DropboxSimulator::defaultOptions()
{
    CloudServiceSimulator::Options options;
    options.clientId = kAppKey;
    options.clientSecret = kAppSecret;
    options.accountId = kUserId;
    options.accountIdKey = "uid";
    options.tokenLifetime = 0;
    options.redirectURL = std::string("db-") + kAppKey + "://2/token";
    return options;
}

DropboxSimulator::DropboxSimulator() : DropboxSimulator(defaultOptions()) { }

DropboxSimulator::DropboxSimulator(CloudServiceSimulator::Options options)
    : m_service(std::make_unique<CloudServiceSimulator>(std::move(options)))
{
    // The root must be in the map from the start: addFolder stops at "/" without making it, and
    // upload answers 404 when the parent is not found.
    m_entries["/"] = Entry { "/", true, {}, 1797413400 };
    m_accountInfoJSON = std::string("{\"uid\": ") + kUserId + ", \"display_name\": \"" + kDisplayName
        + "\", \"country\": \"GB\", \"referral_link\": \"https://www.example.com/referrals/a1\", \"quota_info\": {\"normal\": 1000, \"shared\": 0, \"quota\": 2147483648}}";
    m_service->addRoute("GET", "/account/info", [this](const Request&, const CloudServiceSimulator::Caller&) {
        std::lock_guard lock(m_mutex);
        return CloudServiceSimulator::jsonReply(200, m_accountInfoJSON);
    });
    m_service->addRoute("GET", "/metadata/dropbox", [this](const Request& request, const CloudServiceSimulator::Caller&) { return metadata(request); });
    m_service->addRoute("GET", "/search/dropbox", [this](const Request& request, const CloudServiceSimulator::Caller&) { return search(request); });
    m_service->addRoute("GET", "/files/dropbox", [this](const Request& request, const CloudServiceSimulator::Caller&) { return download(request); });
    m_service->addRoute("PUT", "/files_put/dropbox", [this](const Request& request, const CloudServiceSimulator::Caller&) { return upload(request); });
}

DropboxSimulator::~DropboxSimulator() = default;

bool DropboxSimulator::start()
{
    return m_service->start();
}

void DropboxSimulator::stop()
{
    m_service->stop();
}

// Makes missing ancestors first, then the folder itself: for "/A/B" it makes "/A" and then "/A/B".
void DropboxSimulator::addFolder(const std::string& path, double modified)
{
    if (path.empty() || path == "/")
        return;
    // The recursion comes before the lock, since std::mutex must not be locked twice by one
    // thread.
    addFolder(parentOf(path), modified);
    std::lock_guard lock(m_mutex);
    auto& entry = m_entries[lower(path)];
    // operator[] has just made a blank entry if the key was new, which the empty path shows. An
    // entry that was already there keeps its spelling, date and contents.
    if (entry.path.empty())
        entry = Entry { path, true, {}, modified };
}

void DropboxSimulator::addFile(const std::string& path, std::string contents, double modified)
{
    addFolder(parentOf(path), modified);
    std::lock_guard lock(m_mutex);
    // Assigns without a check, so a file added again under any casing replaces the earlier entry,
    // its spelling included.
    m_entries[lower(path)] = Entry { path, false, std::move(contents), modified };
}

void DropboxSimulator::remove(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    const std::string key = lower(path);
    // The slash after the key keeps siblings: removing "/a" takes "/a/x" but leaves "/ab".
    std::erase_if(m_entries, [&](const auto& item) { return item.first == key || item.first.rfind(key + "/", 0) == 0; });
}

std::optional<std::string> DropboxSimulator::contents(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(lower(path));
    if (found == m_entries.end() || found->second.folder)
        return std::nullopt;
    return found->second.contents;
}

bool DropboxSimulator::exists(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    return m_entries.count(lower(path)) != 0;
}

void DropboxSimulator::setAccountInfoJSON(std::string json)
{
    std::lock_guard lock(m_mutex);
    m_accountInfoJSON = std::move(json);
}

std::vector<std::string> DropboxSimulator::requestedPaths(const std::string& prefix) const
{
    std::vector<std::string> paths;
    for (const auto& request : m_service->requests())
        if (request.path.rfind(prefix, 0) == 0)
            paths.push_back(request.path);
    return paths;
}

// The closing brace is the last character appended; metadata relies on that to reopen the object.
std::string DropboxSimulator::entryJSON(const Entry& entry) const
{
    std::string json = "{\"path\": " + CloudServiceSimulator::jsonString(entry.path) + ", \"is_dir\": " + (entry.folder ? "true" : "false")
        + ", \"bytes\": " + std::to_string(entry.contents.size()) + ", \"modified\": \"" + dateText(entry.modified) + "\"";
    return json + "}";
}

Reply DropboxSimulator::metadata(const Request& request)
{
    std::string path = percentDecoded(request.path.substr(std::string("/metadata/dropbox").size()));
    if (path.empty())
        path = "/";
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(lower(path));
    if (found == m_entries.end())
        return notFound(path);
    std::string json = entryJSON(found->second);
    if (found->second.folder && queryValue(request.query, "list") == "true") {
        // Takes off the closing brace so that the contents array can be added to the same object.
        json.pop_back();
        json += ", \"contents\": [";
        bool first = true;
        const std::string key = found->first;
        for (const auto& [child, entry] : m_entries) {
            // Only direct children pass. The root has to be left out by name because parentOf("/")
            // is "/", which would list it inside itself.
            if (child == key || parentOf(child) != key)
                continue;
            if (!first)
                json += ", ";
            first = false;
            json += entryJSON(entry);
        }
        json += "]}";
    }
    return CloudServiceSimulator::jsonReply(200, json);
}

Reply DropboxSimulator::search(const Request& request)
{
    std::string path = percentDecoded(request.path.substr(std::string("/search/dropbox").size()));
    if (path.empty())
        path = "/";
    // An empty query matches every entry below the path, as find of an empty string succeeds at
    // position 0.
    const std::string text = lower(queryValue(request.query, "query"));
    std::lock_guard lock(m_mutex);
    const std::string key = lower(path);
    if (!m_entries.count(key))
        return notFound(path);
    // The root already ends in a slash; adding another would give "//", which no ordinary key
    // starts with.
    const std::string below = key == "/" ? key : key + "/";
    std::string json = "[";
    bool first = true;
    for (const auto& [child, entry] : m_entries) {
        // Comparing key prefixes takes in entries at every depth, unlike the listing in metadata.
        if (child == key || child.rfind(below, 0) != 0 || lower(nameOf(entry.path)).find(text) == std::string::npos)
            continue;
        if (!first)
            json += ", ";
        first = false;
        json += entryJSON(entry);
    }
    return CloudServiceSimulator::jsonReply(200, json + "]");
}

Reply DropboxSimulator::download(const Request& request)
{
    const std::string path = percentDecoded(request.path.substr(std::string("/files/dropbox").size()));
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(lower(path));
    if (found == m_entries.end() || found->second.folder)
        return notFound(path);
    Reply reply;
    reply.status = 200;
    reply.body = found->second.contents;
    reply.contentType = contentTypeFor(found->second.path);
    return reply;
}

// Stores the body as a file in a folder that must already exist; parents are not made here as
// addFile makes them. The lock is held from the name check to the insertion, so two uploads at
// once cannot settle on the same free name.
Reply DropboxSimulator::upload(const Request& request)
{
    std::string path = percentDecoded(request.path.substr(std::string("/files_put/dropbox").size()));
    const std::string folder = parentOf(path);
    std::lock_guard lock(m_mutex);
    auto parent = m_entries.find(lower(folder));
    if (parent == m_entries.end() || !parent->second.folder)
        return notFound(folder);
    // A missing overwrite value counts as a refusal to overwrite; only the exact text "true"
    // replaces an entry.
    if (queryValue(request.query, "overwrite") != "true") {
        // The service's own conflict naming: never over an existing entry.
        const std::string name = nameOf(path);
        const auto dot = name.rfind('.');
        // A dot at the start belongs to the stem: ".profile" becomes ".profile (1)", while "a.txt"
        // becomes "a (1).txt".
        const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
        // A free name leaves the loop at once and stays unchanged. The number always goes onto the
        // first stem, so the names tried are "a (1).txt", "a (2).txt" and so on.
        for (int counter = 1; m_entries.count(lower(path)); ++counter)
            path = (folder == "/" ? std::string() : folder) + "/" + stem + " (" + std::to_string(counter) + ")" + extension;
    }
    Entry entry { path, false, request.body, 1797500000 };
    m_entries[lower(path)] = entry;
    // The answer carries the final path, which is how the client learns of a changed name.
    return CloudServiceSimulator::jsonReply(200, entryJSON(entry));
}

} // namespace testsupport::cloud
