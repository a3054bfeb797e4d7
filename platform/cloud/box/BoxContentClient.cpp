/*
 * Holds one process-wide record, created on first use, that the static functions of ContentClient
 * read and overwrite. Nothing here locks it, so calls have to stay on one thread.
 */
#include "platform/cloud/box/BoxContentClient.h"

#include "platform/cloud/box/BoxServiceClient.h"

namespace platform::box {

namespace {

struct Shared {
    std::shared_ptr<ContentClient> client;
    std::optional<ClientCredentials> credentials;
    bool appToApp { true };
};

Shared& shared()
{
    static Shared state;
    return state;
}

} // namespace

std::shared_ptr<ContentClient> ContentClient::defaultClient()
{
    if (!shared().client)
        shared().client = makeDefaultContentClient();
    return shared().client;
}

std::shared_ptr<ContentClient> ContentClient::existingDefaultClient() { return shared().client; }

// A replaced client lives on while others still hold it. Passing null empties the slot, and the
// next defaultClient() makes a fresh one.
void ContentClient::setDefaultClient(std::shared_ptr<ContentClient> client) { shared().client = std::move(client); }

void ContentClient::configure(ClientCredentials credentials) { shared().credentials = std::move(credentials); }

std::optional<ClientCredentials> ContentClient::credentials() { return shared().credentials; }

void ContentClient::setAppToAppAuthenticationEnabled(bool enabled) { shared().appToApp = enabled; }

bool ContentClient::appToAppAuthenticationEnabled() { return shared().appToApp; }

} // namespace platform::box
