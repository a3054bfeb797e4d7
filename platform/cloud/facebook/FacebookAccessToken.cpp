/*
 * Keeps the process's one current token in a function-local static and hands it out as a shared
 * pointer to const, so a caller's token stays valid after a later setCurrent. Expiry is judged
 * against the clock at each read; nothing is cleared or posted when the time passes.
 */
#include "platform/cloud/facebook/FacebookAccessToken.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform::facebook {

namespace {

struct CurrentToken {
    ThreadAffinity threadAffinity;
    std::shared_ptr<const AccessToken> token;
};

CurrentToken& currentState()
{
    static CurrentToken state;
    return state;
}

} // namespace

AccessToken::AccessToken(std::string tokenString, std::string userID, std::set<std::string> permissions, std::optional<Date> expirationDate)
    : m_tokenString(std::move(tokenString))
    , m_userID(std::move(userID))
    , m_permissions(std::move(permissions))
    , m_expirationDate(expirationDate)
{
}

bool AccessToken::isExpired() const
{
    return m_expirationDate && m_expirationDate->timeIntervalSinceNow() <= 0;
}

std::set<std::string> AccessToken::permissionsFromScope(std::string_view scope)
{
    std::set<std::string> names;
    std::size_t start = 0;
    while (start <= scope.size()) {
        auto end = scope.find_first_of(" ,", start);
        if (end == std::string_view::npos)
            end = scope.size();
        // Neighbouring separators give an empty stretch, which is skipped: for "a, b" the second
        // pass has start and end both at 2.
        if (end > start)
            names.emplace(scope.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::shared_ptr<const AccessToken> AccessToken::current()
{
    auto& state = currentState();
    state.threadAffinity.check();
    if (state.token && state.token->isExpired())
        return nullptr;
    return state.token;
}

void AccessToken::setCurrent(std::shared_ptr<const AccessToken> token)
{
    auto& state = currentState();
    state.threadAffinity.check();
    // Compares pointers, not contents, so an equal token in a new object still posts. An expired
    // token is still held here, so passing null drops it and posts.
    if (state.token == token)
        return;
    state.token = std::move(token);
    NotificationCenter::defaultCenter().post(kAccessTokenDidChangeNotification);
}

} // namespace platform::facebook
