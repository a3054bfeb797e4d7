/*
 * Fills one shared screen layout with the texts, picture and tooltips for the two network changes
 * in the set-up: onto the printer's network and back to the home one. The methods here come into
 * play when the view loads, appears or is told of an error and when a tooltip button is tapped,
 * and they answer by handing localised texts to the base class's setters and to showTooltip. Each
 * tooltip call also names the page path to be tracked.
 */
#include "setup/wireless/screens/MPWSOWChangeWiFiNetworkVariants.h"

#include "platform/graphics/Image.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"

PLATFORM_DEFINE_CLASS(MPWSOWConnectToPrinterViewController);
PLATFORM_DEFINE_CLASS(MPWSOWReconnectToYourNetworkViewController);

namespace change_wifi_variants_detail {
// Every "%@" of the localised format replaced by the phone's model name.
std::string withModel(const char* key)
{
    return wsow_screens::localizedWithModel(key);
}
} // namespace change_wifi_variants_detail

using namespace change_wifi_variants_detail;

// MARK: - Joining the printer's network

void MPWSOWConnectToPrinterViewController::viewDidLoad()
{
    // The base goes first, so the texts set here stand over whatever it puts in place.
    MPWSOWChangeWiFiNetworkViewController::viewDidLoad();
    setTitleText(wsow_screens::localized("cWSOWConnectToPrinter"));
    setFirstStepDescription(withModel("cGoToYouriPhonesSettingsMessage"));
    setSecondStepDescription(wsow_screens::localized("cPromptlyReturnToApp"));
    setSecondStepImage(platform::Image::named("zizurSettingsPrinter"));
    setAdditionalHelpTitle(wsow_screens::localized("cWSOWConnectToPrinterHelpTitle"));
    setAdditionalHelpFirstMessage(wsow_screens::localized("cWSOWConnectToPrinterHelpMessage"));
    setAdditionalHelpSecondMessage(wsow_screens::localized("cWSOWConnectToPrinterHelpSecondMessage"));
    setStillNeedHelpText(wsow_screens::localized("cStillNeedHelp"));
}

void MPWSOWConnectToPrinterViewController::showError()
{
    MPWSOWChangeWiFiNetworkViewController::showError();
    setAdditionalHelpTitle(wsow_screens::localized("cWSOWConnectionNotDetected"));
    setAdditionalHelpFirstMessage(wsow_screens::localized("cWSOWConnectionNotDetectedMessage"));
    // Empties the text set in viewDidLoad. No method here restores the ordinary help, so after an
    // error its texts and buttons stay as this method leaves them.
    setAdditionalHelpSecondMessage({});
    // An error is explained at the help title, so the two buttons trade places: the title's
    // tooltip can now be opened, while the message's tooltip about finding the printer cannot.
    additinalHelpTitleTooltipButton->setHidden(false);
    additionalHelpTooltipButton->setHidden(true);
}

void MPWSOWConnectToPrinterViewController::trackScreenViewOnAppear()
{
    wsow_screens::trackScreenView("/zizur/connect");
}

void MPWSOWConnectToPrinterViewController::showTooltipForFirstStep()
{
    showTooltip(wsow_screens::localized("cWSOWConnectToPrinter"), withModel("cWSOWThisAppNeedToConnectDirectly"), true, false,
        "/zizur/connect/connect-to-printer-info");
}

void MPWSOWConnectToPrinterViewController::showTooltipForAdditionalHelpTitle()
{
    showTooltip(wsow_screens::localized("cPrinterNotConnected"), wsow_screens::localized("cWSOWYourMobileDeviceMight"), false, false,
        "/zizur/connect/error-print-not-connect");
}

void MPWSOWConnectToPrinterViewController::showTooltipForAdditionalHelpMessage()
{
    showTooltip(wsow_screens::localized("cFindPrinter"), wsow_screens::localized("cWSOWMakeSureYourPrinter"), false, true,
        "/zizur/connect/find-printer-info");
}

// MARK: - Going back to the home network

void MPWSOWReconnectToYourNetworkViewController::viewDidLoad()
{
    MPWSOWChangeWiFiNetworkViewController::viewDidLoad();
    // Three texts pass through withModel here, because the title and the second step name the
    // phone as well; on the printer screen only the first step does.
    setTitleText(withModel("cWSOWVerifyWiFiNetwork"));
    setFirstStepDescription(withModel("cGoToYourSettingsAndThenTapWiFiSelectTheNetwork"));
    setSecondStepDescription(withModel("cWSOWVerifyWiFiNetworkThirdStepMessage"));
    setSecondStepImage(platform::Image::named("zizurHomeNetwork"));
    // The second help message and the still-need-help text are left unset, so this screen shows no
    // link to the how-to page.
    setAdditionalHelpTitle(wsow_screens::localized("cWSOWVerifyWiFiNetworkHelpTitle"));
    setAdditionalHelpFirstMessage(wsow_screens::localized("cWSOWVerifyWiFiNetworkHelpMessage"));
}

void MPWSOWReconnectToYourNetworkViewController::trackScreenViewOnAppear()
{
    wsow_screens::trackScreenView("/zizur/connect/reconnect-iphone-network");
}

void MPWSOWReconnectToYourNetworkViewController::showTooltipForFirstStep()
{
    showTooltip(wsow_screens::localized("cWSOWReconnectToYourWiFiNetwork"), withModel("cWSOWPrinterHasNowBeenConnected"), false, false,
        "/zizur/connect/connect-to-printer-info");
}

void MPWSOWReconnectToYourNetworkViewController::showTooltipForAdditionalHelpMessage()
{
    showTooltip(wsow_screens::localized("cFindWiFiNetwork"), wsow_screens::localized("cWSOWYourMobileDeviceMightBe"), false, false,
        "/zizur/connect/find-wifi-info");
}
