// The supplies report (its columns, names, wording and escaping, checked by
// tidy) and its mail (the message in the outbox, unpacked by munpack).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/AlertController.h"
#include "supplies/consumables/MPDeviceSuppliesInfo.h"
#include "supplies/consumables/MPEmailSuppliesInfoController.h"
#include "supplies/consumables/MPHTMLSupplyInfoProvider.h"
#include "supplies/consumables/MPSupplyConsumableInfo.h"
#include "ui/MPMailComposeViewController.h"
#include "ui/testing/UITestStage.h"

namespace supply_report_test {

using OptString = std::optional<std::string>;
using Numbers = std::optional<std::vector<std::string>>;

// A holder that has answered with a fixed list.
class FixedSuppliesInfo : public MPDeviceSuppliesInfo {
public:
    explicit FixedSuppliesInfo(platform::Value list) : m_list(std::move(list)) { }
    platform::Value consumableInfoList() const override { return m_list; }

private:
    platform::Value m_list;
};

// Passing {} leaves a field without a value, which is how the tests describe a cartridge whose
// number, product or level is unknown.
std::shared_ptr<MPSupplyConsumableInfo> record(OptString brand, OptString number, OptString color, OptString type,
    std::optional<double> level, OptString product, Numbers supported)
{
    auto made = std::make_shared<MPSupplyConsumableInfo>();
    made->setBrand(std::move(brand));
    made->setSelectibilityNumber(std::move(number));
    made->setColorName(std::move(color));
    made->setType(std::move(type));
    made->setLevel(level);
    made->setProductNumber(std::move(product));
    made->setSupportedSelectibilities(std::move(supported));
    return made;
}

std::shared_ptr<FixedSuppliesInfo> holder(const std::vector<std::shared_ptr<MPSupplyConsumableInfo>>& records)
{
    // Starting from an explicit array makes a holder without records answer with an empty list,
    // not with a null value.
    platform::Value list = platform::Value::array();
    for (const auto& item : records)
        list.append(platform::Value(std::shared_ptr<platform::Object>(item)));
    return std::make_shared<FixedSuppliesInfo>(std::move(list));
}

// Counts matches that do not overlap, as the search resumes behind the whole match. The part must
// not be empty, or the search would never move on.
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// tidy's verdict: 0 clean, 1 warnings, 2 errors; its messages go to `messages`.
int tidy(const std::string& html, std::string& messages)
{
    // The process id in the folder's name keeps test processes that run at the same time from
    // overwriting each other's report.
    auto folder = std::filesystem::temp_directory_path() / ("supply-report-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto input = folder / "report.html";
    auto output = folder / "tidy.txt";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // tidy opens the file.
    std::ofstream(input, std::ios::binary) << html;
    // With -e tidy only checks and writes no corrected page. Its messages go to the error stream,
    // hence the redirection to a file.
    int status = std::system(("tidy -q -e " + input.string() + " 2>" + output.string()).c_str());
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    messages = text.str();
    std::filesystem::remove_all(folder);
    // std::system returns a wait status, from which the exit code has to be extracted. Where tidy
    // is not installed the shell exits with 127, which is above the 1 that the tests allow.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Shared by the tests as an inkjet printer's facts; a test that needs another model or a laser
// printer changes its own copy.
const MPHTMLSupplyInfoProvider::ReportFacts kFacts { "Steward Demo Printer 100 series", false, platform::Date() };

// A column appears in every row as soon as one record has something for it, and a record without a
// value then shows the unknown text. The cases differ in which optional columns their records
// bring in.
TEST(MPSupplyReport, OptionalColumnsAreDecidedForTheWholeTable)
{
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<MPSupplyConsumableInfo>> records;
        // Cells in each row, the header included: two fixed columns plus one each for product
        // numbers and supported numbers. 0 marks the table without cartridges.
        std::size_t cellsPerRow;
        // The header row has its own end tag only when the supported numbers have a column. HTML
        // 4.01 lets a row's end tag be left out, so both forms are valid.
        bool headerEndTag;
        // Cells that show the unknown text: the missing level in the first case, the missing
        // product number in the second, the empty list of supported numbers in the third.
        std::size_t unknowns;
    };
    const Case cases[] = {
        { "no numbers at all", { record("VQ", {}, "cCyan", "ink", 40, {}, {}), record("clone", {}, "cBlack", "ink", {}, {}, {}) }, 2, false, 1 },
        { "one product number", { record("VQ", "SIM-61", "cCyan", "ink", 40, "SIM-C61", {}), record("VQ", "SIM-60", "cBlack", "ink", 60, {}, {}) }, 3, false, 1 },
        { "supported numbers", { record("VQ", "SIM-61", "cCyan", "ink", 40, {}, Numbers({ "SIM-61", "SIM-61XL" })), record("VQ", "SIM-60", "cBlack", "ink", 60, {}, Numbers({})) }, 3, true, 1 },
        { "both", { record("VQ", "SIM-61", "cCyan", "ink", 40, "SIM-C61", Numbers({ "SIM-61" })) }, 4, true, 0 },
        { "no cartridges", {}, 0, false, 0 },
    };
    for (const Case& c : cases) {
        auto supplies = holder(c.records);
        std::string html = MPHTMLSupplyInfoProvider(supplies).supplyInfoHTML(kFacts);
        // The extra row is the header. Two records with three cells per row give (2 + 1) * 3 = 9
        // cells, and a table without cartridges still has the header's 2.
        EXPECT_EQ(occurrences(html, "<td"), (c.records.size() + 1) * (c.cellsPerRow ? c.cellsPerRow : 2)) << c.what;
        EXPECT_EQ(occurrences(html, "</tr>"), c.records.size() + (c.headerEndTag ? 1 : 0)) << c.what;
        // The angle brackets on both sides make only a cell with nothing but the unknown text
        // count.
        EXPECT_EQ(occurrences(html, ">" + platform::localized("cUnknown") + "<"), c.unknowns) << c.what;
        std::string messages;
        // Warnings, exit code 1, are accepted; errors, exit code 2, are not. The page is printed
        // with the messages so that a failure can be read without running tidy by hand.
        EXPECT_LE(tidy(html, messages), 1) << c.what << "\n" << messages << "\n" << html;
        EXPECT_EQ(messages.find("Error"), std::string::npos) << c.what << "\n" << messages;
    }
}

TEST(MPSupplyReport, NamesLevelsAndWording)
{
    // The first record has every field and supports two numbers; the second has another brand and
    // neither a number nor a level.
    auto supplies = holder({ record("VQ", "SIM-61", "cCyan", "ink", 40, "SIM-C61", Numbers({ "SIM-61", "SIM-61XL" })),
        record("clone", {}, "cBlack", "toner", {}, {}, {}) });
    std::string html = MPHTMLSupplyInfoProvider(supplies).supplyInfoHTML(kFacts);
    EXPECT_NE(html.find("<td>VQ SIM-61 Cyan ink Cartridge</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>Black toner Cartridge</td>"), std::string::npos) << "another brand is not named" << html;
    EXPECT_NE(html.find(">40%<"), std::string::npos);
    EXPECT_NE(html.find("VQ SIM-61 Cyan ink Cartridge<br/>VQ SIM-61XL Cyan ink Cartridge"), std::string::npos) << html;
    EXPECT_NE(html.find(platform::localized("cEstimatedInkLevel") + "*"), std::string::npos);
    EXPECT_NE(html.find(platform::localized("cEstimateOnlyDotActualSupply_Message75")), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the page begins with the doctype and goes straight on to the title.
    EXPECT_EQ(html.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><head><title>", 0), 0u);

    auto laserFacts = kFacts;
    laserFacts.laser = true;
    // The same records serve again; only the laser flag differs, so a change in the wording comes
    // from that flag alone.
    std::string laser = MPHTMLSupplyInfoProvider(supplies).supplyInfoHTML(laserFacts);
    EXPECT_NE(laser.find(platform::localized("cEstimatedTonerLevel") + "*"), std::string::npos);
    // Only the first 12 bytes of the message are compared, directly behind the star that ties it
    // to the column's title.
    EXPECT_NE(laser.find("*" + platform::localized("cApproximateOnlyVaries_Message").substr(0, 12)), std::string::npos) << laser;
}

TEST(MPSupplyReport, EveryInsertedTextIsEscaped)
{
    // The samples cover complete tags, tags that would close the row and open another, a bare
    // ampersand, and both kinds of quotes.
    const std::string hostile[] = { "<b>Model</b>", "Model</td></tr><tr><td>", "Ink & Toner", "\"quoted\" 'model'" };
    for (const auto& text : hostile) {
        // The sample goes into each free text field of the record at once, and into the model name
        // below. The colour stays a known key, because it is looked up and not printed as it
        // stands.
        auto supplies = holder({ record(text, text, "cCyan", text, 40, text, Numbers({ text })) });
        auto facts = kFacts;
        facts.modelName = text;
        std::string html = MPHTMLSupplyInfoProvider(supplies).supplyInfoHTML(facts);
        // One raw copy anywhere in the page is enough to fail, whichever field it came from.
        EXPECT_EQ(html.find(text), std::string::npos) << text << " stands raw in\n" << html;
        // A header and one record with four columns make 8 cells. The second sample would add more
        // if its tags took effect.
        EXPECT_EQ(occurrences(html, "<td"), 8u) << text;
        std::string messages;
        EXPECT_LE(tidy(html, messages), 1) << text << "\n" << messages;
    }
}

TEST(MPSupplyReport, TheMailCarriesTheReportAsAnHTMLAttachment)
{
    // Locals are destroyed in reverse order, so the container outlives the stage and the mail
    // controller that work inside it.
    platform::testing::TemporaryContainer container;
    ui_testing::MainWindowStage stage;
    auto supplies = holder({ record("VQ", "SIM-61", "cCyan", "ink", 40, "SIM-C61", {}) });
    auto mail = MPEmailSuppliesInfoController::emailSuppliesInfoControllerWithInfo(supplies);
    mail->sendByEmailSupplyInfo();
    auto composer = mail->mailController();
    ASSERT_TRUE(composer);
    // The composer is not expected on screen as soon as the call returns, so the run loop turns
    // until the root presents it.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.root->presentedViewController() == composer.get(); }));
    EXPECT_EQ(composer->attachmentCount(), 1u);
    // No printer is current here: the texts name an empty model.
    EXPECT_EQ(composer->subject(), NSString_MPExtension::stringWithPositionalArguments(platform::localized("cSuppliesInfoFor%@Printer"), { "" }));
    // Sending also ends the composer: the controller must have let go of it by the time this call
    // returns, with no further turn of the run loop.
    composer->send();
    EXPECT_FALSE(mail->mailController()) << "the composer is dropped when it ends";

    auto outbox = platform::MailComposeViewController::outboxDirectory();
    std::vector<std::filesystem::path> messages;
    for (const auto& entry : std::filesystem::directory_iterator(outbox))
        if (entry.path().extension() == ".eml")
            messages.push_back(entry.path());
    // Exactly one message must be there, since the steps below unpack and read the first one.
    ASSERT_EQ(messages.size(), 1u);
    // The folder lies inside the outbox but is created after the listing above, so it cannot
    // disturb the count of messages.
    auto unpacked = std::filesystem::path(outbox) / "unpacked";
    std::filesystem::create_directories(unpacked);
    // An exit code of 0 is required here, as the checks below read the files that munpack wrote.
    ASSERT_EQ(std::system(("munpack -q -C " + unpacked.string() + " " + messages.front().string() + " >/dev/null 2>&1").c_str()), 0);
    // munpack keeps the plain-text body beside the attachment (".desc").
    std::vector<std::string> names, all;
    for (const auto& entry : std::filesystem::directory_iterator(unpacked)) {
        all.push_back(entry.path().filename().string());
        // Leaving the body's file out means that one remaining name proves there is one
        // attachment. The full list is kept for the failure text.
        if (entry.path().extension() != ".desc")
            names.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(names.size(), 1u) << testing::PrintToString(all);
    std::ifstream description(unpacked / (names.front() + ".desc"), std::ios::binary);
    std::stringstream plain;
    plain << description.rdbuf();
    EXPECT_NE(plain.str().find(NSString_MPExtension::stringWithPositionalArguments(platform::localized("cSeeTheAttachedSupplies_Message"), { "" })),
        std::string::npos)
        << "the plain-text body: " << plain.str();
    std::ifstream attachment(unpacked / names.front(), std::ios::binary);
    std::stringstream body;
    body << attachment.rdbuf();
    EXPECT_NE(body.str().find("SIM-61"), std::string::npos);
    // The attachment has to start with the doctype, so nothing of the mail's own text may stand in
    // front of the report.
    EXPECT_EQ(body.str().rfind("<!DOCTYPE HTML", 0), 0u);

    // The raw message is read as well, because the content type and the file name stand in its
    // headers, not in the unpacked files.
    std::ifstream source(messages.front(), std::ios::binary);
    std::stringstream raw;
    raw << source.rdbuf();
    EXPECT_NE(raw.str().find("Content-Type: text/html"), std::string::npos);
    // No printer is current here: the report's name has an empty model.
    const std::string fileName = NSString_MPExtension::stringWithPositionalArguments(platform::localized("cSuppliesInfo%@"), { "" }) + " ";
    // The date follows the name after one space, so 20 is the start of a four-digit year. The rest
    // of the stamp depends on the clock and is left open.
    EXPECT_NE(raw.str().find("filename=\"" + fileName + "20"), std::string::npos) << raw.str().substr(0, 1200);
}

// A failed mail says so once the composer has gone; a cancelled one ends
// silently. Either way the composer is dropped.
TEST(MPSupplyReport, AFailedMailShowsTheAlertACancelledOneNothing)
{
    // Both results go through the same steps, and only the alert at the end may differ.
    for (auto result : { platform::MailComposeResult::Failed, platform::MailComposeResult::Cancelled }) {
        const bool failed = result == platform::MailComposeResult::Failed;
        SCOPED_TRACE(failed ? "failed" : "cancelled");
        // Container and stage are new in each round, so an alert from the failed round cannot be
        // mistaken for one in the cancelled round.
        platform::testing::TemporaryContainer container;
        ui_testing::MainWindowStage stage;
        auto mail = MPEmailSuppliesInfoController::emailSuppliesInfoControllerWithInfo(holder({}));
        mail->sendByEmailSupplyInfo();
        auto composer = mail->mailController();
        ASSERT_TRUE(composer);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.root->presentedViewController() == composer.get(); }));
        // The result is handed straight to the controller, so neither outcome needs a real attempt
        // to send.
        mail->didFinish(*composer, result, std::nullopt);
        EXPECT_FALSE(mail->mailController());
        // The composer has to be gone first: until then the root still presents it and the cast
        // below could not find an alert.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.root->presentedViewController() != composer.get(); }));
        auto* alert = dynamic_cast<platform::AlertController*>(stage.root->presentedViewController());
        // The alert may need further turns of the run loop after the composer has gone, so the
        // failed round waits for it. The cancelled round goes on with what the cast found, which
        // is null when nothing is presented.
        if (failed)
            ASSERT_TRUE(platform::testing::spinUntil([&] {
                alert = dynamic_cast<platform::AlertController*>(stage.root->presentedViewController());
                return alert != nullptr;
            }));
        // One check covers both rounds: an alert must exist after a failure and must not exist
        // after a cancellation.
        ASSERT_EQ(alert != nullptr, failed);
        if (alert) {
            EXPECT_EQ(alert->title(), platform::localized("cCannotSendEmail"));
            EXPECT_EQ(alert->message(), platform::localized("cCheckYourNetworkAndEmail_Message"));
            stage.root->dismissViewController(false);
        }
    }
}

TEST(MPSupplyReport, FileNameIsTheReportNameADateAndTime)
{
    // A fixed date is passed, but the test checks only the shape of the stamp and none of its
    // digits.
    std::string name = MPEmailSuppliesInfoController::suppliesInfoFilename("Model", platform::Date(0));
    std::string start = NSString_MPExtension::stringWithPositionalArguments(platform::localized("cSuppliesInfo%@"), { "Model" }) + " ";
    ASSERT_EQ(name.rfind(start, 0), 0u) << name;
    std::string stamp = name.substr(start.size());
    // The pattern is 19 characters long: 10 for the date, a space and 8 for the time. That puts
    // the first underscore at index 4, the space at 10 and the first dash at 13.
    ASSERT_EQ(stamp.size(), std::string("yyyy_MM_dd HH-mm-ss").size()) << stamp;
    EXPECT_EQ(stamp[4], '_');
    EXPECT_EQ(stamp[10], ' ');
    EXPECT_EQ(stamp[13], '-');
}

} // namespace supply_report_test
