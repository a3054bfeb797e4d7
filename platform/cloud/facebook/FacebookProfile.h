#pragma once
// The signed-in user's Facebook profile (identifier and full name) and the
// process's current profile. While updates on token change are on, every
// new current access token (not a sign-out) has the profile read from the
// Graph API ("me", fields id and name); the new profile then becomes
// current and kProfileDidChangeNotification is posted with it under
// kProfileChangeNewKey. A sign-out leaves the profile as it was.
//
// Lives on the main thread (checked in Debug builds).

#include <memory>
#include <string>

#include "platform/foundation/Object.h"

namespace platform::facebook {

inline constexpr const char* kProfileDidChangeNotification = "FacebookProfileDidChangeNotification";
// User information: the new profile (a FacebookProfile object).
inline constexpr const char* kProfileChangeNewKey = "FacebookProfileChangeNewKey";

class FacebookProfile : public Object {
    PLATFORM_CLASS(FacebookProfile, Object)

public:
    FacebookProfile() = default;
    FacebookProfile(std::string userID, std::string name) : m_userID(std::move(userID)), m_name(std::move(name)) { }

    [[nodiscard]] const std::string& userID() const { return m_userID; }
    [[nodiscard]] const std::string& name() const { return m_name; }

    [[nodiscard]] static std::shared_ptr<FacebookProfile> current();
    // Makes the profile current and posts the change (with the profile).
    static void setCurrent(std::shared_ptr<FacebookProfile> profile);
    static void enableUpdatesOnAccessTokenChange(bool enable);
    [[nodiscard]] static bool updatesOnAccessTokenChange();
    // Tests: forgets the current profile and turns updates off.
    static void resetForTesting();

private:
    std::string m_userID;
    std::string m_name;
};

} // namespace platform::facebook
