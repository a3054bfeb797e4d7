// The Box client takes the application's credentials from the launch.

#include "app/launch/MPStewardAppDelegate.h"
#include "platform/cloud/box/BoxContentClient.h"

namespace box_client_installation {

[[maybe_unused]] const bool kInstalled = [] {
    MPStewardAppDelegate::setBoxClientConfigurator([](const MPCloudClientCredentials& credentials) {
        platform::box::ContentClient::configure({ credentials.clientId, credentials.clientSecret });
    });
    return true;
}();

} // namespace box_client_installation
