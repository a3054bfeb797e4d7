#pragma once
// Test equipment: a printer's ProductStatusDyn document carrying the alerts
// the detail flow tests answer, in the namespaces of the shipped demo
// document: a paper mismatch that can send the user to the tray settings,
// a yes/no question, a depleted cartridge with Buy Now, a closed-cover
// alert; each with the answers the printer accepts. Header only.

#include <string>
#include <utility>
#include <vector>

namespace suppliestest {

struct PrinterAlert {
    std::string identifier; // ProductStatusAlertID
    std::string stringID;
    std::string resourceURI; // empty: none; names the resource's type too
    std::vector<std::string> acceptedAnswers; // AlertDetailsUserAction values
    std::string markerColor {}; // the ink cartridge the alert is about; empty: none
};

inline PrinterAlert trayMismatchAlert(std::vector<std::string> accepted = { "pressOK" })
{
    return { "mediaTypeMismatch", "65810", "/DevMgmt/ProductStatusDyn.xml", std::move(accepted) };
}

inline PrinterAlert alignQuestionAlert()
{
    return { "alignPrinterQuestion", "65720", "/DevMgmt/ProductStatusDyn.xml", { "pressYes", "pressNo" } };
}

inline PrinterAlert depletedCartridgeAlert()
{
    return { "inkCartridgeDepleted", "65620", "/DevMgmt/ConsumableConfigDyn.xml", { "acknowledgeConsumableState" }, "Black" };
}

inline PrinterAlert closedCoverAlert(std::vector<std::string> accepted)
{
    return { "closeDoorOrCover", "65700", "/DevMgmt/ProductStatusDyn.xml", std::move(accepted) };
}

inline std::string productStatusDocument(const std::vector<PrinterAlert>& alerts)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<psdyn:ProductStatusDyn xmlns:dd=\"http://schemas.steward.example/schemas/imaging/con/dictionaries/1.0/\" "
                      "xmlns:ad=\"http://schemas.steward.example/schemas/imaging/con/tova/alertdetails/2007/10/31\" "
                      "xmlns:pscat=\"http://schemas.steward.example/schemas/imaging/con/tova/productstatuscategories/2007/10/31\" "
                      "xmlns:locid=\"http://schemas.steward.example/schemas/imaging/con/tova/localizationids/2007/10/31\" "
                      "xmlns:psdyn=\"http://schemas.steward.example/schemas/imaging/con/tova/productstatusdyn/2007/10/31\">"
                      "<dd:Version><dd:Revision>SIM-1.0</dd:Revision><dd:Date>2020-01-01</dd:Date></dd:Version>"
                      "<psdyn:Status><pscat:StatusCategory>ready</pscat:StatusCategory></psdyn:Status>"
                      "<psdyn:AlertTable><dd:ModificationNumber>7</dd:ModificationNumber>";
    int sequence = 20;
    for (const auto& alert : alerts) {
        xml += "<psdyn:Alert><ad:ProductStatusAlertID>";
        xml += alert.identifier;
        xml += "</ad:ProductStatusAlertID><locid:StringId>";
        xml += alert.stringID;
        xml += "</locid:StringId><dd:SequenceNumber>";
        xml += std::to_string(sequence++);
        xml += "</dd:SequenceNumber><ad:Severity>Error</ad:Severity><ad:AlertPriority>10</ad:AlertPriority>";
        if (!alert.resourceURI.empty()) {
            xml += "<dd:ResourceURI>";
            xml += alert.resourceURI;
            xml += "</dd:ResourceURI><dd:ResourceType>";
            xml += alert.resourceURI.find("Consumable") != std::string::npos ? "tova:vqTovaConsumableConfigDyn" : "tova:vqTovaProductStatusDyn";
            xml += "</dd:ResourceType>";
        }
        xml += "<ad:AlertDetails>";
        if (!alert.markerColor.empty()) {
            xml += "<ad:AlertDetailsMarkerColor>";
            xml += alert.markerColor;
            xml += "</ad:AlertDetailsMarkerColor><ad:AlertDetailsConsumableTypeEnum>ink</ad:AlertDetailsConsumableTypeEnum>";
        }
        for (const auto& answer : alert.acceptedAnswers) {
            xml += "<ad:AlertDetailsUserAction>";
            xml += answer;
            xml += "</ad:AlertDetailsUserAction>";
        }
        xml += "</ad:AlertDetails></psdyn:Alert>";
    }
    xml += "</psdyn:AlertTable></psdyn:ProductStatusDyn>";
    return xml;
}

// A job list of print jobs in the given states, "/Jobs/JobList/1" onward.
inline std::string printJobListDocument(const std::vector<std::string>& states)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                      "<j:JobList xmlns:j=\"http://schemas.steward.example/schemas/imaging/con/tova/jobs/2009/04/30\">";
    int number = 1;
    for (const auto& state : states) {
        xml += "<j:Job><j:JobUrl>/Jobs/JobList/";
        xml += std::to_string(number++);
        xml += "</j:JobUrl><j:JobCategory>Print</j:JobCategory><j:JobState>";
        xml += state;
        xml += "</j:JobState></j:Job>";
    }
    xml += "</j:JobList>";
    return xml;
}

} // namespace suppliestest
