/*
 * Keeps the process's cookies in a libcurl share object and lets callers list them or delete one.
 * A handle joined through attach() works on the shared cookies, and the storage class joins a
 * short-lived handle of its own for each operation. Reading turns libcurl's text lines into
 * HTTPCookie values and deleting writes such values back as lines, so parseCookieLine and
 * cookieLine must stay matched. libcurl takes the share's locks inside its own calls, while
 * storageMutex spans a whole operation.
 */
#include "platform/net/HTTPCookieStorage.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/net/URLSession.h"
#include "platform/net/private/CookieShare.h"

namespace platform {

namespace cookie_share {

namespace locks {

// One mutex for each kind of data libcurl can lock, indexed by its enum value. The array is never
// freed, so a transfer still running during process exit finds it alive.
std::array<std::mutex, CURL_LOCK_DATA_LAST>& shareLocks()
{
    static auto* locks = new std::array<std::mutex, CURL_LOCK_DATA_LAST>();
    return *locks;
}

// The access kind is ignored, so readers exclude each other as well as writers.
void lockShare(CURL*, curl_lock_data data, curl_lock_access, void*)
{
    shareLocks()[static_cast<std::size_t>(data)].lock();
}

void unlockShare(CURL*, curl_lock_data data, void*)
{
    shareLocks()[static_cast<std::size_t>(data)].unlock();
}

} // namespace locks

// The static initializer runs once even when threads race to it. libcurl refuses share options
// while a handle is attached, so the locks and the cookie sharing are set before the share is
// returned.
CURLSH* processCookieShare()
{
    static CURLSH* share = [] {
        URLSession::initializeLibraries();
        CURLSH* made = curl_share_init();
        curl_share_setopt(made, CURLSHOPT_LOCKFUNC, &locks::lockShare);
        curl_share_setopt(made, CURLSHOPT_UNLOCKFUNC, &locks::unlockShare);
        curl_share_setopt(made, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        return made;
    }();
    return share;
}

void attach(CURL* handle)
{
    curl_easy_setopt(handle, CURLOPT_SHARE, processCookieShare());
    // An empty file name reads nothing but switches the engine on.
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
}

void detach(CURL* handle)
{
    // Drops the handle's list of cookie files (a reset would lose it, not
    // free it) and its use of the share; the shared cookies stay.
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, nullptr);
    curl_easy_setopt(handle, CURLOPT_SHARE, nullptr);
}

} // namespace cookie_share

namespace cookie_storage_detail {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// One line of libcurl's cookie list, in the Netscape file's form: domain,
// domain-wide flag, path, secure flag, expiry (0: none), name, value.
std::optional<HTTPCookie> parseCookieLine(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // Six fields are cut at tabs and the rest of the line is the value, so a tab inside the value
    // survives. With fewer than six tabs the line is rejected.
    while (fields.size() < 6) {
        std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos)
            return std::nullopt;
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));

    HTTPCookie cookie;
    std::string_view domain = fields[0];
    if (domain.starts_with(kHttpOnlyPrefix)) {
        cookie.httpOnly = true;
        domain.remove_prefix(kHttpOnlyPrefix.size());
    }
    cookie.domain = std::string(domain);
    // The flag is folded into the leading dot, from which cookieLine derives it again.
    if (fields[1] == "TRUE" && !cookie.domain.starts_with('.'))
        cookie.domain.insert(0, ".");
    cookie.path = std::string(fields[2]);
    cookie.secure = fields[3] == "TRUE";
    long long expires = std::strtoll(std::string(fields[4]).c_str(), nullptr, 10);
    if (expires > 0)
        cookie.expiresDate = Date(static_cast<double>(expires));
    cookie.name = std::string(fields[5]);
    cookie.value = std::string(fields[6]);
    return cookie;
}

// An HttpOnly, non-secure cookie visit=one for localhost with path / and no expiry gives, with
// tabs shown as spaces: #HttpOnly_localhost FALSE / FALSE 0 visit one.
std::string cookieLine(const HTTPCookie& cookie)
{
    bool domainWide = cookie.domain.starts_with('.');
    std::string line = cookie.httpOnly ? std::string(kHttpOnlyPrefix) : std::string();
    line += cookie.domain;
    line += domainWide ? "\tTRUE\t" : "\tFALSE\t";
    line += cookie.path + (cookie.secure ? "\tTRUE\t" : "\tFALSE\t");
    line += std::to_string(cookie.expiresDate ? static_cast<long long>(cookie.expiresDate->timeIntervalSince1970()) : 0LL);
    line += "\t" + cookie.name + "\t" + cookie.value;
    return line;
}

// Value, expiry and flags do not count, so an outdated copy of a cookie still matches the one
// held.
bool sameCookie(const HTTPCookie& a, const HTTPCookie& b)
{
    return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

// A handle on the share, for reading and changing the store.
class ShareHandle {
public:
    ShareHandle()
        : m_handle(curl_easy_init())
    {
        cookie_share::attach(m_handle);
    }
    ~ShareHandle()
    {
        cookie_share::detach(m_handle);
        curl_easy_cleanup(m_handle);
    }
    // A copy would clean up the same curl handle twice.
    ShareHandle(const ShareHandle&) = delete;
    ShareHandle& operator=(const ShareHandle&) = delete;

    std::vector<HTTPCookie> cookies() const
    {
        std::vector<HTTPCookie> found;
        curl_slist* list = nullptr;
        if (curl_easy_getinfo(m_handle, CURLINFO_COOKIELIST, &list) != CURLE_OK)
            return found;
        for (curl_slist* item = list; item; item = item->next) {
            if (auto cookie = parseCookieLine(item->data))
                found.push_back(std::move(*cookie));
        }
        // libcurl hands this list over to the caller; the parsed cookies own their strings, so
        // they outlive it.
        curl_slist_free_all(list);
        return found;
    }
    void command(const std::string& text) { curl_easy_setopt(m_handle, CURLOPT_COOKIELIST, text.c_str()); }

private:
    CURL* m_handle;
};

// Reading and rewriting the store is one step for other users of the class.
std::mutex& storageMutex()
{
    // Taken before any share lock, since libcurl locks the share within the calls made under it.
    // Transfers do not take this mutex.
    static auto* mutex = new std::mutex();
    return *mutex;
}

} // namespace cookie_storage_detail

HTTPCookieStorage& HTTPCookieStorage::sharedHTTPCookieStorage()
{
    static auto* storage = new HTTPCookieStorage();
    return *storage;
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const
{
    std::lock_guard lock(cookie_storage_detail::storageMutex());
    return cookie_storage_detail::ShareHandle().cookies();
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie)
{
    using namespace cookie_storage_detail;
    std::lock_guard lock(storageMutex());
    ShareHandle handle;
    // Once the store is emptied, this snapshot is what the remaining cookies are restored from.
    auto held = handle.cookies();
    bool found = false;
    for (const auto& candidate : held)
        found = found || sameCookie(candidate, cookie);
    if (!found)
        return;
    // libcurl forgets cookies only all at once: keep the others.
    handle.command("ALL");
    for (const auto& candidate : held) {
        if (!sameCookie(candidate, cookie))
            handle.command(cookieLine(candidate));
    }
}

} // namespace platform
