#pragma once
// The device's social account store, for the Facebook account type: which
// Facebook accounts the program may already use, and a request for access
// to them. This desktop has no such store; the stand-in answers from the
// setting "MPFacebookDeviceAccountState":
//
//   "none" (or anything else)  no account yet; a request is answered
//                              "not granted" without an error
//   "granted"                  one account the program may use; no request
//                              is needed
//   "refused"                  a request is refused with kAccessDeniedCode
//                              (7) of kDeviceAccountStoreErrorDomain
//   "network-error"            a request fails with the URL loading
//                              system's "connection lost" (-1005)
//
// The completion of a request runs on a background queue, as the store's
// does; callers move to their own thread. Lives on the thread that made it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform::facebook {

inline constexpr const char* kFacebookAccountType = "FacebookAccountType";
inline constexpr const char* kDeviceAccountStoreErrorDomain = "DeviceAccountStoreErrorDomain";
inline constexpr std::int64_t kAccessDeniedCode = 7;
// The audience of a publish request: the user's friends.
inline constexpr const char* kAudienceFriends = "friends";

struct DeviceAccountAccessOptions {
    std::string applicationID;
    std::vector<std::string> permissions;
    std::optional<std::string> audience;
    bool operator==(const DeviceAccountAccessOptions&) const = default;
};

class DeviceAccountStore {
public:
    using Completion = std::function<void(bool granted, const std::optional<Error>& error)>;

    DeviceAccountStore() = default;

    // The accounts of `accountType` the program may use (0 or 1 here).
    [[nodiscard]] std::size_t accountCount(const std::string& accountType) const;
    void requestAccess(const std::string& accountType, DeviceAccountAccessOptions options, Completion completion);

    // Tests: the requests every store received, in order, and forgetting them.
    [[nodiscard]] static std::vector<DeviceAccountAccessOptions> receivedRequests();
    static void clearReceivedRequests();

private:
    ThreadAffinity m_threadAffinity;
};

} // namespace platform::facebook
