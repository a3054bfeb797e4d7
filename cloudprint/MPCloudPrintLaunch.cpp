/*
 * Picks the sign-in centre from the stored portal record, the e-mail authorisation and the locale,
 * in that order, and registers that choice for later use.
 */
#include "cloudprint/MPCloudPrintLaunch.h"

#include "cloudprint/account/MPOAuth1Center.h"
#include "cloudprint/account/MPOAuth2Center.h"
#include "cloudprint/service/GBCloudPrintServiceManager.h"
#include "platform/foundation/UserDefaults.h"

std::shared_ptr<MPOAuthCenter> MPCloudPrintLaunch::chooseDefaultCenter()
{
    const platform::Value portalAccount = platform::UserDefaults::standardUserDefaults()->dictionaryForKey("OAuth2");
    // An empty record counts as no account.
    if (portalAccount.isDictionary() && portalAccount.count() > 0)
        return MPOAuth2Center::ZRVDefaultCenter();
    auto emailCenter = MPOAuth1Center::center();
    if (!emailCenter->isAuthorized() && MPOAuthCenterSettings::isPortalAvailableForCurrentLocale())
        return MPOAuth2Center::ZRVDefaultCenter();
    return emailCenter;
}

void MPCloudPrintLaunch::install()
{
    // The chooser must be in place before defaultCenter() is called, because that call uses it
    // when no centre is held.
    MPOAuthCenter::setDefaultCenterChooser(&MPCloudPrintLaunch::chooseDefaultCenter);
    (void)MPOAuthCenter::defaultCenter();
    (void)GBCloudPrintServiceManager::sharedServiceManager();
}
