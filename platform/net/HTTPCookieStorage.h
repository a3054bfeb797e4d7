#pragma once
// The process's cookie store: the cookies URL sessions receive and send back.
// It lives in memory, in the URL loading system itself (libcurl's cookie
// engine on one share used by the transfers of every run loop), so a cookie
// set on one thread's session goes out with the next request of any other.
// Thread-safe.

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"

namespace platform {

struct HTTPCookie {
    std::string name;
    std::string value;
    // The host the cookie came from, or a domain with a leading "." when
    // it goes to the domain's hosts too.
    std::string domain;
    std::string path { "/" };
    bool secure { false };
    bool httpOnly { false };
    // None for a cookie that lasts as long as the process.
    std::optional<Date> expiresDate;

    bool operator==(const HTTPCookie&) const = default;
};

class HTTPCookieStorage {
public:
    [[nodiscard]] static HTTPCookieStorage& sharedHTTPCookieStorage();

    // Every cookie held, in the store's order.
    [[nodiscard]] std::vector<HTTPCookie> cookies() const;
    // Forgets the cookie with the same name, domain and path, if held.
    void deleteCookie(const HTTPCookie& cookie);

private:
    HTTPCookieStorage() = default;
};

} // namespace platform
