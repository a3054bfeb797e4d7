// Printer sharing: the invitation's texts as the composers get them (the
// mail unpacked by munpack from the outbox and its HTML read by xmllint),
// the composers' endings, the no-access alert, the out-of-box share step
// on both idioms, the settings screen and its entry's states.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "core/values/NSString+MPExtension.h"
#include "devices/MPDevicesManager.h"
#include "core/network/MPIPAddress.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "setup/share/MPMOOBESharzAdadeerViewController.h"
#include "setup/share/MPSharzAdadeerContentSource.h"
#include "setup/share/MPSharzAdadeerManager.h"
#include "setup/share/MPSharzAdadeerTableViewController.h"
#include "setup/wireless/testing/AnalyticsHits.h"
#include "ui/MPMailComposeViewController.h"
#include "ui/MPMessageComposeViewController.h"
#include "app/settings/MPSettingsSeams.h"
#include "ui/testing/UITestStage.h"

namespace share_printer_test {

namespace fs = std::filesystem;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string and no failure, so
// callers notice it only through what they look for in the text.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts matches that do not overlap, as the search resumes after the whole match: "aa" is found
// twice in "aaaa". The part must not be empty, or the search would stay in one place.
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Runs a command line; its exit status.
int run(const std::string& command)
{
    const int status = std::system(command.c_str());
    // A command that the shell cannot find comes back as 127, while -1 means that there was no
    // normal exit at all; both differ from the 0 that callers expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The one message in the outbox, unpacked by munpack: its HTML body.
std::string unpackedMailBody()
{
    const fs::path outbox = platform::MailComposeViewController::outboxDirectory();
    std::vector<fs::path> messages;
    // The extension filter skips whatever else lies in the outbox, such as the "unpacked"
    // directory made below.
    for (const auto& entry : fs::directory_iterator(outbox))
        if (entry.path().extension() == ".eml")
            messages.push_back(entry.path());
    // The ASSERT macros return without a value and so do not fit a function that returns a string;
    // the count is expected, and the empty case left by hand.
    EXPECT_EQ(messages.size(), 1u);
    if (messages.empty())
        return {};
    const fs::path unpacked = outbox / "unpacked";
    fs::create_directories(unpacked);
    // The -t switch makes munpack write text parts to files too; without it the HTML body would
    // not be among the results.
    EXPECT_EQ(run("munpack -q -t -C " + unpacked.string() + " " + messages.front().string() + " >/dev/null 2>&1"), 0);
    for (const auto& entry : fs::directory_iterator(unpacked)) {
        // The HTML part is known by its content and not by its file name, which munpack chooses.
        const std::string text = readFile(entry.path());
        if (text.find("<div>") != std::string::npos)
            return text;
    }
    ADD_FAILURE() << "no HTML part unpacked from " << messages.front();
    return {};
}

// A tap on an alert's button, as the user makes it: the alert goes, then
// its delegate hears the button.
void tap(std::shared_ptr<platform::AlertView> alert, int index)
{
    // The alert comes in by value, so it outlives the tap even when its owner drops it while
    // handling the button. A failed ASSERT here leaves this helper only, and the calling test goes
    // on.
    ASSERT_TRUE(alert && alert->controller());
    auto controller = alert->controller();
    controller->choose(controller->actions().at(static_cast<std::size_t>(index)));
    // The wait covers the alert's disappearance and no more; a test that needs a later effect,
    // such as a result callback, spins for that itself.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !alert->isVisible(); }));
}

// Takes line ends and spaces off the end, where xmllint's output and the body's own text leave
// them; the start of the text is kept as it is.
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// What xmllint's HTML reader makes of the body: the anchors' targets and
// texts, and the document's text.
struct ReadHTML {
    // Holds the anchor count, a space and the first anchor's target, so one comparison with "1 "
    // plus the link checks both number and target.
    std::string hrefs;
    // The text of the first anchor alone; the count in hrefs tells whether there were others.
    std::string anchorTexts;
    std::string text;
};

// The body is a fragment, so it is wrapped in a page that declares UTF-8, and the reader need not
// guess the encoding of a printer's name. The process id in the file name keeps test processes
// that run side by side from sharing a file.
ReadHTML readWithXmllint(const std::string& html)
{
    const fs::path file = fs::temp_directory_path() / ("share-mail-" + std::to_string(::getpid()) + ".html");
    // The stream is a temporary, closed at the end of this statement, so the page is complete on
    // disk before xmllint opens it.
    std::ofstream(file, std::ios::binary) << "<html><head><meta charset=\"utf-8\"></head><body>" << html << "</body></html>";
    const fs::path out = file.string() + ".out";
    ReadHTML read;
    auto xpath = [&](const std::string& expression) {
        // The first run only checks that the page parses, and its error output is shown if it does
        // not. The second run writes its answer over the same file, so what is read back holds the
        // answer alone.
        EXPECT_EQ(run("xmllint --html --noout " + file.string() + " 2>" + out.string()), 0) << readFile(out);
        // The shell gets the expression in single quotes, so the expressions must use double
        // quotes inside.
        run("xmllint --html --xpath '" + expression + "' " + file.string() + " >" + out.string() + " 2>/dev/null");
        return trimmed(readFile(out));
    };
    // The number of anchors and the first one's target.
    read.hrefs = xpath("concat(count(//a), \" \", string(//a[1]/@href))");
    read.anchorTexts = xpath("string(//a[1])");
    read.text = xpath("string(//body)");
    fs::remove(file);
    fs::remove(out);
    return read;
}

// Starts each test with mail available and text messages not, so a test of the text composer has
// to switch that on itself. The switches and the URL opener are set through static calls or the
// shared application and would outlast a test, which is why TearDown puts them back.
struct ShareTest : ::testing::Test {
    void SetUp() override
    {
        platform::MailComposeViewController::setCanSendMail(true);
        platform::MessageComposeViewController::setCanSendText(false);
        // A desktop that takes every message handed to it.
        platform::Application::sharedApplication()->setURLOpener([](const std::string&) { return true; });
        // The container is a member and so exists before SetUp runs; the defaults registered here
        // belong to it.
        registerApplicationDefaults();
    }
    // The application's settings, as it registers them at launch (a new
    // container starts without them).
    static void registerApplicationDefaults()
    {
        auto bundle = platform::Bundle::mainBundle();
        ASSERT_TRUE(bundle);
        // The call must come back false here: a true result stands for an error in reading the
        // file.
        ASSERT_FALSE(platform::UserDefaults::standardUserDefaults()->registerDefaultsFromFile(bundle->pathForResource("Defaults", "plist")));
    }
    void TearDown() override
    {
        platform::MailComposeViewController::setCanSendMail(false);
        platform::MessageComposeViewController::setCanSendText(false);
        platform::Application::sharedApplication()->setURLOpener(nullptr);
    }
    platform::testing::TemporaryContainer container;
};

// The printer's name, however odd, reaches the mail as text: escaped in
// the HTML, whole in the subject, never markup.
TEST_F(ShareTest, TheMailNamesThePrinterAndLinksTheSetUpPageOnce)
{
    // The link is taken from the manager once and compared with its literal form, so the later
    // checks against the variable rest on a known value.
    const std::string link = MPSharzAdadeerManager::setupPageLink();
    EXPECT_EQ(link, "http://printersetup.example.com?source=PwkiOS");
    // One ordinary name, one with markup, an ampersand and both kinds of quote, and one of 10 *
    // 1024 = 10240 characters, which would show any cut in the subject or the body.
    const std::vector<std::string> names = { "Office Printer", "<b>Bold</b> & \"quoted\" 'name'", std::string(10 * 1024, 'x') };
    for (const auto& name : names) {
        // Cut to 40 characters so that the long name does not flood a failure report.
        SCOPED_TRACE(name.substr(0, 40));
        // unpackedMailBody accepts exactly one message, so every name gets a container of its own,
        // and with it the defaults have to be registered again.
        platform::testing::TemporaryContainer own;
        registerApplicationDefaults();
        ui_testing::MainWindowStage stage;
        auto manager = std::make_shared<MPSharzAdadeerManager>();
        // An empty optional means that the callback has not run, which no result value could
        // express.
        std::optional<MPSharzAdadeerResult> result;
        manager->showShareControllerWithType(MPSharzAdadeerActionTypeEmail, stage.root, name, [&](MPSharzAdadeerResult r) { result = r; });
        auto composer = manager->mailController();
        ASSERT_TRUE(composer);
        // The presentation completes in the run loop, so the test waits for it before it uses the
        // composer.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.root->presentedViewController() == composer.get(); }));
        EXPECT_EQ(composer->modalPresentationStyle(), platform::ModalPresentationStyle::PageSheet);
        EXPECT_EQ(composer->subject(), NSString_MPExtension::stringWithPositionalArguments(platform::localized("cConnectTo%@Message"), { name }));
        EXPECT_TRUE(composer->toRecipients().empty());
        EXPECT_EQ(composer->attachmentCount(), 0u);
        composer->send();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, MPSharzAdadeerResultSent);
        // By the time the result is reported the manager has let go of its composer; the local
        // pointer still holds it.
        EXPECT_FALSE(manager->mailController());

        const std::string body = unpackedMailBody();
        // A raw count on the unparsed body: the space after the a keeps longer tag names out, and
        // the message prints 600 characters at most because one name is 10240 long.
        EXPECT_EQ(occurrences(body, "<a "), 1u) << body.substr(0, 600);
        // The closing bracket is part of the search, so a line break or body tag does not match.
        EXPECT_EQ(body.find("<b>"), std::string::npos) << "markup of the name must be escaped";
        const auto read = readWithXmllint(body);
        EXPECT_EQ(read.hrefs, "1 " + link);
        EXPECT_EQ(read.anchorTexts, link);
        EXPECT_NE(read.text.find(platform::localized("cPrinterInformation")), std::string::npos);
        // The reader has turned the entities back into characters, so finding the raw name shows
        // that escaping lost nothing.
        EXPECT_NE(read.text.find(platform::localized("cName") + ": " + name), std::string::npos);
    }
}

TEST_F(ShareTest, AVisitTextWithoutItsPlaceholderStillCarriesTheLink)
{
    const std::string link = MPSharzAdadeerManager::setupPageLink();
    // The format has no place for the link, so the expected text is the format, one space and the
    // link, and the link must still be an anchor.
    const std::string body = MPSharzAdadeerManager::mailBodyWithVisitFormat("Printer", "Visit the website");
    const auto read = readWithXmllint(body);
    EXPECT_EQ(read.hrefs, "1 " + link);
    EXPECT_NE(read.text.find("Visit the website " + link), std::string::npos) << read.text;
    EXPECT_NE(MPSharzAdadeerManager::textMessageBodyWithVisitFormat("Printer", "Visit the website").find(link), std::string::npos);
}

TEST_F(ShareTest, TheTextMessageCarriesTheLinkAsPlainText)
{
    const std::string link = MPSharzAdadeerManager::setupPageLink();
    // Built in the order the text must have: the visit sentence, an empty line, the heading, then
    // the name. The angle brackets of the name stay as they are, since nothing reads a text
    // message as markup.
    const std::string expected = NSString_MPExtension::stringWithPositionalArguments(platform::localized("cVisitTheWebSite"), { link })
        + "\n\n" + platform::localized("cPrinterInformation") + "\n" + platform::localized("cName") + ": <Hall>\n";
    EXPECT_EQ(MPSharzAdadeerManager::textMessageBody("<Hall>"), expected);
}

// Each composer's ending maps to the result, and the composer is closed
// through the presenter first.
TEST_F(ShareTest, ComposerEndingsGiveTheirResults)
{
    // SetUp leaves texts off, and then the message cases would get the no-access alert in place of
    // a composer.
    platform::MessageComposeViewController::setCanSendText(true);
    struct Case {
        unsigned type;
        // A plain int, because the two composers have different result enums; it is cast back
        // according to type below.
        int ending;
        MPSharzAdadeerResult expected;
    };
    // A mail saved as a draft counts as cancelled, since nothing was sent. Only the mail composer
    // has that ending, hence four mail cases and three for messages.
    const Case cases[] = {
        { MPSharzAdadeerActionTypeEmail, static_cast<int>(platform::MailComposeResult::Cancelled), MPSharzAdadeerResultCancelled },
        { MPSharzAdadeerActionTypeEmail, static_cast<int>(platform::MailComposeResult::Saved), MPSharzAdadeerResultCancelled },
        { MPSharzAdadeerActionTypeEmail, static_cast<int>(platform::MailComposeResult::Failed), MPSharzAdadeerResultFailed },
        { MPSharzAdadeerActionTypeEmail, static_cast<int>(platform::MailComposeResult::Sent), MPSharzAdadeerResultSent },
        { MPSharzAdadeerActionTypeMessage, static_cast<int>(platform::MessageComposeResult::Cancelled), MPSharzAdadeerResultCancelled },
        { MPSharzAdadeerActionTypeMessage, static_cast<int>(platform::MessageComposeResult::Failed), MPSharzAdadeerResultFailed },
        { MPSharzAdadeerActionTypeMessage, static_cast<int>(platform::MessageComposeResult::Sent), MPSharzAdadeerResultSent },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " ending " << c.ending);
        ui_testing::MainWindowStage stage;
        auto manager = std::make_shared<MPSharzAdadeerManager>();
        std::vector<MPSharzAdadeerResult> results;
        manager->showShareControllerWithType(c.type, stage.root, "Hall", [&](MPSharzAdadeerResult r) { results.push_back(r); });
        // Both arms are cast to the common base so that the conditional has one type and the
        // pointer can be compared with the presented controller.
        platform::ViewController* composer = c.type == MPSharzAdadeerActionTypeEmail
            ? static_cast<platform::ViewController*>(manager->mailController().get())
            : static_cast<platform::ViewController*>(manager->messageController().get());
        ASSERT_TRUE(composer);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.root->presentedViewController() == composer; }));
        // The ending is handed straight to the manager's delegate method, which lets the test give
        // a failure without provoking a real one.
        if (c.type == MPSharzAdadeerActionTypeEmail)
            manager->didFinish(*manager->mailController(), static_cast<platform::MailComposeResult>(c.ending), std::nullopt);
        else
            manager->didFinish(*manager->messageController(), static_cast<platform::MessageComposeResult>(c.ending));
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !results.empty(); }));
        // Comparing the whole vector also catches a callback that ran twice, which a single stored
        // value would hide.
        EXPECT_EQ(results, std::vector<MPSharzAdadeerResult> { c.expected });
        // Checked without another wait: the composer must already be closed when the result
        // arrives.
        EXPECT_EQ(stage.root->presentedViewController(), nullptr);
        EXPECT_FALSE(manager->mailController());
        EXPECT_FALSE(manager->messageController());
    }
}

// Without the service: the no-access alert, no composer, the event but no
// screen view; closing the alert reports a cancel.
TEST_F(ShareTest, WithoutTheServiceTheNoAccessAlertReportsACancel)
{
    // Texts are off from SetUp, so with mail off too neither service is available.
    platform::MailComposeViewController::setCanSendMail(false);
    struct Case {
        unsigned type;
        const char* title;
        const char* message;
        const char* action;
    };
    const Case cases[] = {
        { MPSharzAdadeerActionTypeEmail, "cCannotSendEmail", "cEmailNotSetup", "Email" },
        { MPSharzAdadeerActionTypeMessage, "cCannotSendMessage", "cMessageNotSetup", "Message" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ui_testing::MainWindowStage stage;
        // Recording starts before the invitation, so the event sent during the call is not missed.
        wsow_testing::Hits hits({ "App-used-to-send" });
        auto manager = std::make_shared<MPSharzAdadeerManager>();
        std::vector<MPSharzAdadeerResult> results;
        manager->showShareControllerWithType(c.type, stage.root, "Hall", [&](MPSharzAdadeerResult r) { results.push_back(r); });
        // The alert takes the composer's place, so neither controller may exist at this point.
        EXPECT_FALSE(manager->mailController());
        EXPECT_FALSE(manager->messageController());
        auto alert = manager->noAccessAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), platform::localized(c.title));
        EXPECT_EQ(alert->message(), platform::localized(c.message));
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), platform::localized("cOk"));
        // For the mail case this waits for "event App-used-to-send/Email/"; the part after the
        // last slash is empty.
        hits.waitFor({ std::string("event App-used-to-send/") + c.action + "/" });
        tap(alert, 0);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !results.empty(); }));
        EXPECT_EQ(results, std::vector<MPSharzAdadeerResult> { MPSharzAdadeerResultCancelled });
        // The manager drops the alert once the button is handled, so a later invitation does not
        // meet an old one.
        EXPECT_FALSE(manager->noAccessAlert());
        // A search from the back limited to position 0 matches only at the start, so npos means
        // that the hit is not a screen view.
        for (const auto& hit : hits.list())
            EXPECT_EQ(hit.rfind("view", 0), std::string::npos) << hit;
    }
}

TEST_F(ShareTest, TheScreenNameSaysWhetherTheInvitationIsPartOfTheSetUp)
{
    for (bool partOfSetUp : { false, true }) {
        SCOPED_TRACE(partOfSetUp);
        ui_testing::MainWindowStage stage;
        wsow_testing::Hits hits({ "App-used-to-send" });
        auto manager = std::make_shared<MPSharzAdadeerManager>();
        // Set before the invitation starts, as the screen view is part of what that call leads to.
        manager->setPartOfZIZUR(partOfSetUp);
        manager->showShareControllerWithType(MPSharzAdadeerActionTypeEmail, stage.root, "Hall", [](MPSharzAdadeerResult) { });
        const std::string view = partOfSetUp ? "view /zizur/share-printer/email" : "view /share-printer/email";
        // The hits list records set-up views only; the settings one shows as absent.
        auto seen = hits.waitFor(partOfSetUp ? std::set<std::string> { view } : std::set<std::string> {});
        // With the flag off this shows only that the set-up name is absent, not that the settings
        // name was sent.
        EXPECT_EQ(seen.count("view /zizur/share-printer/email"), partOfSetUp ? 1u : 0u);
        // The composer is closed and released before the stage of this round goes away.
        manager->mailController()->cancel();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !manager->mailController(); }));
    }
}

// Without a presenter, the main toolbar controller shows and closes the composer.
TEST_F(ShareTest, WithoutAPresenterTheMainToolbarControllerShowsTheComposer)
{
    ui_testing::MainWindowStage stage;
    auto manager = std::make_shared<MPSharzAdadeerManager>();
    std::optional<MPSharzAdadeerResult> result;
    manager->showShareControllerWithType(MPSharzAdadeerActionTypeEmail, nullptr, "Hall", [&](MPSharzAdadeerResult r) { result = r; });
    auto composer = manager->mailController();
    ASSERT_TRUE(composer);
    // The presenter is not known to the test here, so it asks only that there is one.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return composer->presentingViewController() != nullptr; }));
    composer->cancel();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, MPSharzAdadeerResultCancelled);
    // A separate wait, since the result alone is not taken as proof that the composer has gone.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return composer->presentingViewController() == nullptr; }));
}

// The out-of-box step: the menu of each idiom, sent and cancelled
// invitations, Skip with its confirmation.
class StepOwner : public IMPMOOBEContentViewControllerDelegate {
public:
    // Finishing and dismissing are counted apart, so a test can tell which of the two the step
    // asked for and how often.
    void ZIZURContentViewControllerDidFinish(platform::ViewController&) override { ++finished; }
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool) override { ++dismissed; }
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    int finished { 0 };
    int dismissed { 0 };
};

// Puts the step on screen the way a set-up flow would, inside a navigation controller, on a 1024
// by 768 pad or a 320 by 568 phone. The stage is built in the initializer list, so the idiom is in
// place before the step is made.
struct StepStage {
    explicit StepStage(platform::UserInterfaceIdiom idiom, std::optional<std::string> name = "Hall")
        : stage(idiom == platform::UserInterfaceIdiom::Pad ? platform::Size { 1024, 768 } : platform::Size { 320, 568 }, idiom)
    {
        step = MPMOOBESharzAdadeerViewController::sharzAdadeerControllerWithDeviceName(name);
        step->setDelegate(owner);
        navigation = std::make_shared<platform::NavigationController>(step);
        // Shown without animation, then waited for until the view has a window. The wait's outcome
        // is dropped, as the ASSERT macros cannot be used in a constructor.
        stage.root->presentViewController(navigation, false);
        (void)platform::testing::spinUntil([&] { return step->isViewLoaded() && step->view()->window(); });
    }
    // Runs before the members are destroyed, so the step, its delegate and the stage all still
    // exist while the screen is taken down.
    ~StepStage() { stage.root->dismissViewController(false); }
    bool shows(const std::shared_ptr<platform::Button>& button) const { return !button->isHidden(); }

    // Declared first and therefore destroyed last, after the controllers that were shown on it.
    ui_testing::MainWindowStage stage;
    std::shared_ptr<StepOwner> owner = std::make_shared<StepOwner>();
    std::shared_ptr<MPMOOBESharzAdadeerViewController> step;
    std::shared_ptr<platform::NavigationController> navigation;
};

// Opens the menu and chooses e-mail the way the idiom offers it.
void chooseEmail(MPMOOBESharzAdadeerViewController& step)
{
    // E-mail has index 1 on both idioms, but the lists differ: the phone's sheet has text at 0 and
    // e-mail at 1, the pad's alert has e-mail at 1 and text at 2. The titles are checked first so
    // that a changed order fails here and not later as a missing composer.
    if (auto* phone = dynamic_cast<MPiPhoneZIZURSharzAdadeerViewController*>(&step)) {
        auto sheet = phone->actionController();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->buttonTitleAtIndex(0), platform::localized("cShareViaText"));
        EXPECT_EQ(sheet->buttonTitleAtIndex(1), platform::localized("cShareViaEmail"));
        // The choice is delivered through the sheet's own handler, with no tap to simulate, so the
        // sheet must be gone as soon as the call returns.
        sheet->contentActionControllerDidTapAtIndex(*sheet->actionContentViewController(), 1);
        EXPECT_FALSE(phone->actionController());
    } else {
        auto* pad = dynamic_cast<MPiPadZIZURSharzAdadeerViewController*>(&step);
        ASSERT_TRUE(pad);
        auto alert = pad->confirmationAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), platform::localized("cCancel"));
        EXPECT_EQ(alert->buttonTitleAtIndex(1), platform::localized("cShareViaEmail"));
        EXPECT_EQ(alert->buttonTitleAtIndex(2), platform::localized("cShareViaText"));
        tap(alert, 1);
        EXPECT_FALSE(pad->confirmationAlert());
    }
}

TEST_F(ShareTest, TheSetUpStepSendsAndOffersToShareAgain)
{
    for (auto idiom : { platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad }) {
        SCOPED_TRACE(idiom == platform::UserInterfaceIdiom::Pad ? "pad" : "phone");
        platform::testing::TemporaryContainer own;
        StepStage s(idiom);
        // In the action state Share and Skip are offered; after a send, Done and Share again
        // replace them.
        EXPECT_TRUE(s.step->isActionState());
        EXPECT_TRUE(s.shows(s.step->shareButton));
        EXPECT_TRUE(s.shows(s.step->skipButton));
        EXPECT_FALSE(s.shows(s.step->doneButton));
        EXPECT_TRUE(s.step->messageSentLabel->isHidden());

        // Sent: Done, Share again and the sent label.
        s.step->sharePress();
        chooseEmail(*s.step);
        auto manager = s.step->sharzAdadeerManager();
        ASSERT_TRUE(manager);
        EXPECT_TRUE(manager->partOfZIZUR());
        auto composer = manager->mailController();
        ASSERT_TRUE(composer);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return composer->presentingViewController() != nullptr; }));
        composer->send();
        // The step clears its manager when it has handled the result, so this wait makes the
        // checks below see the new state.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !s.step->sharzAdadeerManager(); }));
        EXPECT_FALSE(s.step->isActionState());
        EXPECT_TRUE(s.shows(s.step->doneButton));
        EXPECT_TRUE(s.shows(s.step->shareAgainButton));
        EXPECT_FALSE(s.shows(s.step->shareButton));
        EXPECT_FALSE(s.step->messageSentLabel->isHidden());
        EXPECT_EQ(s.step->messageSentLabel->text(), platform::localized("cYourMessageWasSent"));

        // Share again, then cancelled: Share and Skip again.
        s.step->shareAgainPress();
        // Share again returns to the action state and opens the menu at once: chooseEmail follows
        // with no sharePress between.
        EXPECT_TRUE(s.step->isActionState());
        chooseEmail(*s.step);
        // Fetched again, because the second invitation has a new manager and a new composer.
        composer = s.step->sharzAdadeerManager()->mailController();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return composer->presentingViewController() != nullptr; }));
        composer->cancel();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !s.step->sharzAdadeerManager(); }));
        EXPECT_TRUE(s.step->isActionState());
        EXPECT_TRUE(s.shows(s.step->shareButton));
        // One send and one cancel have passed, and neither may end the step by itself.
        EXPECT_EQ(s.owner->finished, 0);

        // Done after a send ends the step.
        s.step->sharePress();
        chooseEmail(*s.step);
        composer = s.step->sharzAdadeerManager()->mailController();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return composer->presentingViewController() != nullptr; }));
        composer->send();
        // Waits for the state and not for the manager, since donePress is meant for the state that
        // follows a send.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !s.step->isActionState(); }));
        s.step->donePress();
        EXPECT_EQ(s.owner->finished, 1);
        EXPECT_EQ(s.owner->dismissed, 0);
    }
}

TEST_F(ShareTest, SkipAsksFirst)
{
    StepStage s(platform::UserInterfaceIdiom::Phone);
    s.step->skipPress();
    auto alert = s.step->skipAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), platform::localized("cYouCanShareLater"));
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), platform::localized("cGoBack"));
    // Going back is the alert's cancel button: the alert goes and the owner hears nothing.
    tap(alert, alert->cancelButtonIndex());
    EXPECT_FALSE(s.step->skipAlert());
    EXPECT_EQ(s.owner->finished, 0);

    // The first alert was dropped, so a second press has to make a new one; this time the other
    // button confirms and the owner is told once.
    s.step->skipPress();
    alert = s.step->skipAlert();
    ASSERT_TRUE(alert);
    tap(alert, alert->firstOtherButtonIndex());
    EXPECT_EQ(s.owner->finished, 1);
    EXPECT_FALSE(s.step->skipAlert());
}

// Error alerts: no printer name, a failed send; never two at once.
TEST_F(ShareTest, TheStepSaysWhatWentWrongOnce)
{
    // A step without a name can be shown, and the error comes only when something is to be sent.
    StepStage s(platform::UserInterfaceIdiom::Phone, std::nullopt);
    s.step->sendSMS();
    auto alert = s.step->errorAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), platform::localized("cCannotSendMessage"));
    EXPECT_EQ(alert->message(), platform::localized("cCommunicationWithThzAdadeer_Message"));
    // The missing name is noticed before a manager is made, so none is left behind.
    EXPECT_FALSE(s.step->sharzAdadeerManager());
    s.step->sendEmail();
    // Compares the pointers: the e-mail attempt must leave the very same alert on screen, still
    // with the text message's title.
    EXPECT_EQ(s.step->errorAlert(), alert) << "an alert on screen is not replaced";
    // Closed before the next part, or the alert for the failed mail would be held back in the same
    // way.
    tap(alert, 0);

    // The name is given to the same step, which shows that it is read at sending time and not
    // fixed at creation.
    s.step->setDeviceName("Hall");
    s.step->sendEmail();
    auto composer = s.step->sharzAdadeerManager()->mailController();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return composer->presentingViewController() != nullptr; }));
    // The failure goes straight to the manager, while the composer is still on screen.
    s.step->sharzAdadeerManager()->didFinish(*composer, platform::MailComposeResult::Failed, std::nullopt);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !s.step->sharzAdadeerManager(); }));
    ASSERT_TRUE(s.step->errorAlert());
    EXPECT_EQ(s.step->errorAlert()->title(), platform::localized("cCannotSendEmail"));
    EXPECT_EQ(s.step->errorAlert()->message(), platform::localized("cCheckYourNetworkAndEmail_Message"));
    EXPECT_TRUE(s.step->isActionState()) << "a failure leaves the state";
    tap(s.step->errorAlert(), 0);
}

TEST_F(ShareTest, TheSettingsScreenSendsForItsPrinter)
{
    ui_testing::MainWindowStage stage;
    auto screen = std::make_shared<MPSharzAdadeerTableViewController>(std::optional<std::string>("Hall"));
    auto navigation = std::make_shared<platform::NavigationController>(screen);
    stage.root->presentViewController(navigation, false);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return screen->isViewLoaded() && screen->view()->window(); }));
    EXPECT_EQ(screen->title(), platform::localized("cSharzAdadeer"));
    // ASSERT and not EXPECT, as the lines below index both rows.
    ASSERT_EQ(screen->items().size(), 2u);
    EXPECT_EQ(screen->items()[0]["ItemName"].stringValue(), platform::localized("cEmail"));
    EXPECT_EQ(screen->items()[1]["ItemName"].stringValue(), platform::localized("cMessage"));
    EXPECT_EQ(screen->footerView()->title(), platform::localized("cYouCanUseEasyMessage"));

    // Texts cannot be sent here: the no-access alert, and the screen unchanged.
    screen->didSelectRow(*screen->tableView(), { 0, 1 });
    // Row 1 is the text message. The local pointer is a copy, so the manager survives the tap
    // below, during which the screen clears its own.
    auto manager = screen->sharzAdadeerManager();
    ASSERT_TRUE(manager);
    ASSERT_TRUE(manager->noAccessAlert());
    EXPECT_EQ(manager->noAccessAlert()->title(), platform::localized("cCannotSendMessage"));
    tap(manager->noAccessAlert(), 0);
    // Closing the alert counts as a cancel, and that also makes the screen release its manager.
    EXPECT_FALSE(screen->sharzAdadeerManager());

    // A mail, sent: the screen stays as it was.
    screen->didSelectRow(*screen->tableView(), { 0, 0 });
    manager = screen->sharzAdadeerManager();
    ASSERT_TRUE(manager);
    // The settings screen leaves the flag at its default, unlike the set-up step.
    EXPECT_FALSE(manager->partOfZIZUR());
    auto composer = manager->mailController();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return composer->presentingViewController() != nullptr; }));
    composer->send();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !screen->sharzAdadeerManager(); }));
    // No alert object was made at all, neither for the cancelled text nor for the sent mail.
    EXPECT_FALSE(screen->alertView());
    // This also shows that the text attempt put no mail in the outbox, because the helper expects
    // exactly one message.
    EXPECT_NE(unpackedMailBody().find("Hall"), std::string::npos);
    stage.root->dismissViewController(false);

    // Without a printer name: the fixed text.
    auto unnamed = std::make_shared<MPSharzAdadeerTableViewController>(std::nullopt);
    // This screen is not presented anywhere; the call stops at the missing name, before it needs a
    // manager or a presenter.
    unnamed->sendEmail();
    ASSERT_TRUE(unnamed->alertView());
    EXPECT_EQ(unnamed->alertView()->message(), "Printer is unavailable.");
    tap(unnamed->alertView(), 0);
}

TEST_F(ShareTest, TheEntryFollowsTheCurrentPrinter)
{
    devices_testing::PrintServiceRegistration registration;
    auto manager = MPDevicesManager::defaultManager();
    // The devices differ in what they lack: this one has both name and address, the next has a
    // name but no address, and the third an address but no name.
    auto named = MPDevice::initWithModelName("Example Laserline 5", "Hall", "SN-HALL");
    named->setIPAddresses({ MPIPAddress::addressWithString("127.0.90.1", 9100) });
    auto withoutAddress = MPDevice::initWithModelName("Example Laserline 5", "Attic", "SN-ATTIC");
    auto unnamed = MPDevice::initWithModelName("Example Laserline 5", std::nullopt, "SN-NONE");
    unnamed->setIPAddresses({ MPIPAddress::addressWithString("127.0.90.2", 9100) });
    auto cloud = MPDevice::initWithService(devices_testing::FakePrintService::on(devices_testing::FakeRawService::make("SN-CLOUD", "Cloud", {}), 2));
    ASSERT_TRUE(cloud);
    // Reachable, yet known only through the e-mail print service.
    cloud->setIPAddresses({ MPIPAddress::addressWithString("127.0.90.3", 9100) });
    // Checks the case's own premise: the device is available, so its disabled state comes from the
    // e-mail print service and not from a missing connection.
    ASSERT_TRUE(cloud && cloud->isOnlyWendraActivated() && cloud->isAvailable());
    struct Case {
        const char* what;
        std::shared_ptr<MPDevice> device;
        unsigned state;
    };
    const Case cases[] = {
        { "no printer", nullptr, MPContentInteractionStateHidden },
        { "named with an address", named, MPContentInteractionStateUsable },
        { "named without an address", withoutAddress, MPContentInteractionStateHidden },
        { "without a name", unnamed, MPContentInteractionStateHidden },
        { "e-mail print only", cloud, MPContentInteractionStateDisabled },
    };
    // Installed once; the maker is then called again for every device, so each entry is made after
    // the current device has been set.
    MPInstallSharzAdadeerEntry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager->setCurrentDevice(c.device);
        auto entry = MPSettingsSeams::sharePrinterEntryMaker()();
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name(), "Share Printer");
        EXPECT_EQ(entry->interactionState(), c.state);
        auto screen = std::dynamic_pointer_cast<MPSharzAdadeerTableViewController>(entry->contentViewController());
        // The content must be this screen for the usable entry, while hidden and disabled entries
        // must not give one.
        EXPECT_EQ(static_cast<bool>(screen), c.state == MPContentInteractionStateUsable);
        if (screen)
            EXPECT_EQ(screen->deviceName(), c.device->name());
    }
    // The default manager and the entry maker are shared by the whole process, so both are reset
    // for the tests that follow.
    manager->setCurrentDevice(nullptr);
    MPSettingsSeams::sharePrinterEntryMaker() = nullptr;
}

} // namespace share_printer_test
