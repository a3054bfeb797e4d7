#pragma once
// The Facebook sign-in: an access token with the user it was granted to and
// the permissions granted with it, and the process's current token.
// Setting the current token posts kAccessTokenDidChangeNotification; the
// login manager keeps the token in the keychain (FacebookLoginManager.h).
// An expired token is never current.
//
// A token is a value (copies may go to any thread); the current token lives
// on the main thread (checked in Debug builds).

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/Date.h"

namespace platform::facebook {

// Posted on the main thread by setCurrent, no sender.
inline constexpr const char* kAccessTokenDidChangeNotification = "FacebookAccessTokenDidChangeNotification";

// Permission names the program asks for.
inline constexpr const char* kPublicProfilePermission = "public_profile";
inline constexpr const char* kPublishActionsPermission = "publish_actions";
inline constexpr const char* kEmailPermission = "email";

class AccessToken {
public:
    AccessToken(std::string tokenString, std::string userID, std::set<std::string> permissions,
        std::optional<Date> expirationDate = std::nullopt);

    [[nodiscard]] const std::string& tokenString() const { return m_tokenString; }
    [[nodiscard]] const std::string& userID() const { return m_userID; }
    [[nodiscard]] const std::set<std::string>& permissions() const { return m_permissions; }
    [[nodiscard]] const std::optional<Date>& expirationDate() const { return m_expirationDate; }
    [[nodiscard]] bool hasGranted(const std::string& permission) const { return m_permissions.count(permission) != 0; }
    [[nodiscard]] bool isExpired() const;

    // The permissions of an OAuth "scope" answer: names separated by
    // spaces or commas.
    [[nodiscard]] static std::set<std::string> permissionsFromScope(std::string_view scope);

    // The current token; none when nobody is signed in or it expired.
    [[nodiscard]] static std::shared_ptr<const AccessToken> current();
    // Replaces the current token (none signs out) and posts the change when
    // it differs.
    static void setCurrent(std::shared_ptr<const AccessToken> token);

private:
    std::string m_tokenString;
    std::string m_userID;
    std::set<std::string> m_permissions;
    std::optional<Date> m_expirationDate;
};

} // namespace platform::facebook
