/*
 * Keeps one current profile for the whole program and, once updates are enabled, renews it when
 * the access token changes. The token's notification starts loadProfileForCurrentToken(), whose
 * answer goes to setCurrent(), which stores the profile and posts the change. The functions share
 * a single ProfileState, made on first use and bound to one thread.
 */
#include "platform/cloud/facebook/FacebookProfile.h"

#include "platform/cloud/facebook/FacebookAccessToken.h"
#include "platform/cloud/facebook/FacebookGraphRequest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Value.h"

namespace platform::facebook {

PLATFORM_DEFINE_CLASS(FacebookProfile);

namespace {

struct ProfileState {
    ThreadAffinity threadAffinity;
    std::shared_ptr<FacebookProfile> current;
    bool updates { false };
    std::optional<NotificationCenter::ObserverToken> observation;
    // The profile read running for the latest token.
    std::shared_ptr<GraphRequestConnection> loading;
};

ProfileState& state()
{
    static ProfileState shared;
    return shared;
}

void loadProfileForCurrentToken()
{
    // The earlier read is cancelled first, so its late answer cannot replace the profile of a
    // newer token. Without a token, or when the read fails, the current profile stays as it was.
    auto& shared = state();
    if (shared.loading)
        shared.loading->cancel();
    shared.loading.reset();
    auto token = AccessToken::current();
    if (!token)
        return;
    GraphRequest request("me", Value::dictionary({ { "fields", Value("id,name") } }));
    shared.loading = request.start([expected = token->userID()](const std::shared_ptr<GraphRequestConnection>&, const Value& result, const std::optional<Error>& error) {
        state().loading.reset();
        if (error)
            return;
        const auto* id = result["id"].asString();
        const auto* name = result["name"].asString();
        if (!id || !name)
            return;
        // An answer for another user than the token's is not this sign-in's.
        if (!expected.empty() && *id != expected)
            return;
        FacebookProfile::setCurrent(std::make_shared<FacebookProfile>(*id, *name));
    });
}

} // namespace

std::shared_ptr<FacebookProfile> FacebookProfile::current()
{
    state().threadAffinity.check();
    return state().current;
}

void FacebookProfile::setCurrent(std::shared_ptr<FacebookProfile> profile)
{
    auto& shared = state();
    shared.threadAffinity.check();
    // The profile is stored before the post, so an observer that calls current() gets the new one.
    // A notification without kProfileChangeNewKey means there is no profile now.
    shared.current = std::move(profile);
    Value info = Value::dictionary();
    if (shared.current)
        info.set(kProfileChangeNewKey, Value(std::static_pointer_cast<Object>(shared.current)));
    NotificationCenter::defaultCenter().post(kProfileDidChangeNotification, nullptr, std::move(info));
}

void FacebookProfile::enableUpdatesOnAccessTokenChange(bool enable)
{
    auto& shared = state();
    shared.threadAffinity.check();
    // Enabling twice adds no second observer. Enabling loads nothing by itself: the first read
    // waits for the next token change.
    shared.updates = enable;
    if (enable && !shared.observation)
        shared.observation = NotificationCenter::defaultCenter().addObserver(kAccessTokenDidChangeNotification, nullptr,
            [](const Notification&) {
                if (state().updates)
                    loadProfileForCurrentToken();
            });
    if (!enable && shared.observation) {
        NotificationCenter::defaultCenter().removeObserver(*shared.observation);
        shared.observation.reset();
    }
}

bool FacebookProfile::updatesOnAccessTokenChange()
{
    return state().updates;
}

void FacebookProfile::resetForTesting()
{
    // The observer goes first, so a token change can no longer start a read after the cancel
    // below. The profile is dropped without a notification.
    enableUpdatesOnAccessTokenChange(false);
    auto& shared = state();
    if (shared.loading)
        shared.loading->cancel();
    shared.loading.reset();
    shared.current.reset();
}

} // namespace platform::facebook
