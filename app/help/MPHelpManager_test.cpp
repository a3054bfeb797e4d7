// The help catalogue and page addresses, read from help bundles that the
// tests write into temporary folders, and the help bundles the application
// ships.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "app/help/MPHelpManager.h"
#include "core/values/NSString+MPExtension.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Environment.h"

namespace help_manager_test {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text)
{
    // Creates nested folders such as "en.lproj/guides" on the way, since std::ofstream would not.
    // The temporary stream is closed at the end of its statement, so the text is on disk when the
    // function returns.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Builds one catalogue entry. The screen element is left out when no name is given, which lets a
// test tell an absent value from an empty one.
std::string subsection(const std::string& identifier, const std::string& name, const std::string& path, const std::string& screen = "")
{
    return "<HelpSubsection><Identifier>" + identifier + "</Identifier><Name>" + name + "</Name><RelativePath>" + path
        + "</RelativePath>" + (screen.empty() ? "" : "<GANScreenName>" + screen + "</GANScreenName>") + "</HelpSubsection>";
}

// Two sections with four pages in all. "Shared" appears in both on purpose, with different names
// and paths, so that the tie-breaks can be observed. The second page's identifier asks for the
// printer's name, and the unknown element and the prefixed root check that the reader copes with
// both.
const std::string kCatalogue = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<h:Help xmlns:h=\"urn:example:help\">"
                               "<HelpSection><Identifier>Printing</Identifier><Name>cHelpPrinting</Name>"
    + subsection("PrintDocumentsUsingQuillmere", "cPrintDocuments", "print-documents.html", "/print-documents")
    + subsection("?DeviceName$PrintFromYourMobileDevice", "cPrintFromPhone", "print-from-phone.html")
    + subsection("Shared", "cSharedFirst", "shared-first.html")
    + "<Unknown>ignored</Unknown></HelpSection>"
      "<HelpSection><Identifier>Transferring</Identifier><Name>cHelpTransferring</Name>"
    + subsection("Shared", "cSharedSecond", "guides/shared-second.html")
    + "</HelpSection></h:Help>";

// Gives each test its own bundle on disk. Tests may change it freely, because SetUp writes it
// anew; a manager reads the catalogue when it is created, so changes to that file must come before
// manager().
class HelpBundle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep parallel runs and neighbouring tests out of each
        // other's folders.
        root = fs::path(::testing::TempDir()) / ("help-" + std::to_string(::getpid()) + "-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left.
        fs::remove_all(root);
        bundle = root / "Help.bundle";
        platform::Container::setRoot((root / "container").string());
        write(bundle / "HelpContent.xml", kCatalogue);
        for (const char* page : { "print-documents.html", "print-from-phone.html", "shared-first.html", "guides/shared-second.html" })
            write(bundle / "en.lproj" / page, "<html><body>$$DeviceName$$</body></html>");
        // German has this one page and there is no French folder, so a lookup by language can both
        // succeed and fail.
        write(bundle / "de.lproj" / "print-documents.html", "<html>de</html>");
        // Lies beside the bundle as a real file, so an escaping path would find something if it
        // were let through.
        write(root / "outside.html", "<html>secret</html>");
    }

    void TearDown() override
    {
        // The devices manager is shared by the whole process, so a printer left set here would
        // reach the next test.
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        // A worker may still be saving into the container as the test ends;
        // a folder left behind in the temporary directory harms nothing.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    std::shared_ptr<MPHelpManager> manager() { return MPHelpManager::create(bundle.string()); }

    fs::path root;
    fs::path bundle;
};

TEST_F(HelpBundle, TheCatalogueGivesSectionsPagesAndNeighbours)
{
    auto help = manager();
    ASSERT_TRUE(help);
    const auto& content = *help->helpContent();
    ASSERT_EQ(content.sections().size(), 2u);
    EXPECT_EQ(content.sections()[0]->identifier(), "Printing");
    EXPECT_EQ(content.sections()[1]->name(), "cHelpTransferring");
    ASSERT_EQ(content.subsections().size(), 4u);
    EXPECT_EQ(content.subsections()[0]->GANScreenName(), "/print-documents");
    EXPECT_EQ(content.subsections()[1]->GANScreenName(), std::nullopt);
    // Page 2 is the last of the first section and page 3 the first of the second: neighbours
    // follow the flat list, not the section.
    EXPECT_EQ(content.subsections()[2]->nextHelpSubsection(), content.subsections()[3]) << "across the section boundary";
    EXPECT_EQ(content.subsections()[3]->previousHelpSubsection(), content.subsections()[2]);
    EXPECT_FALSE(content.subsections()[0]->previousHelpSubsection());
    EXPECT_FALSE(content.subsections()[3]->nextHelpSubsection());
    EXPECT_EQ(content.subsections()[3]->helpSection(), content.sections()[1]);
}

TEST_F(HelpBundle, ACatalogueThatIsMissingOrBrokenGivesAnEmptyHelpCentre)
{
    // The empty text stands for no file at all. The others are XML that breaks off, a root without
    // sections, and a page with an identifier but no name or path.
    for (const std::string& text : { std::string(), std::string("<Help><HelpSection>"), std::string("<Help/>"),
             std::string("<Help><HelpSection><HelpSubsection><Identifier>Only</Identifier></HelpSubsection></HelpSection></Help>") }) {
        // Removes the fixture's or the previous round's catalogue, so that the empty case really
        // finds none.
        fs::remove(bundle / "HelpContent.xml");
        if (!text.empty())
            write(bundle / "HelpContent.xml", text);
        auto help = manager();
        ASSERT_TRUE(help);
        // The one case with valid content: its single page must load and have no neighbour.
        if (text.find("Only") != std::string::npos) {
            ASSERT_EQ(help->helpContent()->subsections().size(), 1u);
            EXPECT_FALSE(help->helpContent()->subsections()[0]->nextHelpSubsection());
            continue;
        }
        EXPECT_TRUE(help->helpContent()->sections().empty()) << text;
        EXPECT_FALSE(help->subsectionWithIdentifier("Shared"));
        EXPECT_FALSE(help->helpURLForSubsectionIdentifier("Shared"));
    }
}

TEST_F(HelpBundle, LookupsFollowTheirTieBreaks)
{
    auto help = manager();
    // The two lookups deliberately disagree on "Shared": by section the second entry wins, while
    // the URL lookup takes the first entry of the flat list.
    EXPECT_EQ(help->subsectionWithIdentifier("Shared")->name(), "cSharedSecond") << "the later section wins";
    auto url = help->helpURLForSubsectionIdentifier("Shared");
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->absoluteString().ends_with("/en.lproj/shared-first.html")) << "the flat list's first wins";
    EXPECT_EQ(help->sectionWithIdentifier("Transferring"), help->helpContent()->sections()[1]);
    EXPECT_EQ(help->sectionWithName("cHelpPrinting"), help->helpContent()->sections()[0]);
    EXPECT_FALSE(help->sectionWithIdentifier(std::nullopt));
    EXPECT_FALSE(help->subsectionWithIdentifier("shared")) << "case matters";
    // With the section given, the search stays inside it and the duplicate in the other section
    // plays no part.
    EXPECT_EQ(help->subsectionWithIdentifier("Shared", help->helpContent()->sections()[0])->name(), "cSharedFirst");
}

TEST_F(HelpBundle, ThePrinterNameTravelsEncodedInThePageQuery)
{
    auto help = manager();
    struct Case {
        std::optional<std::string> printer;
        std::string query;
    };
    // In the second name '&', '=' and '/' become %26, %3D and %2F, and "ü" becomes its two UTF-8
    // bytes, %C3%BC. An exact match also shows that the name is encoded once, not twice. The last
    // case has no printer and expects the localized word.
    for (const Case& c : { Case { "Office Printer 2", "DeviceName=Office%20Printer%202" },
             Case { "A&B=C/ü", "DeviceName=A%26B%3DC%2F%C3%BC" },
             Case { std::nullopt, "DeviceName=" + NSString_MPExtension::persentEncodedString(platform::localized("cPrinter")) } }) {
        // Stays null in the case without a printer, which clears the one set in the round before.
        std::shared_ptr<MPDevice> device;
        if (c.printer)
            device = MPDevice::initWithModelName("Inkjet", c.printer, "SN-help");
        // The name is read from the devices manager at each call, so one help manager serves all
        // the cases.
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
        auto url = help->helpURLForSubsectionIdentifier("?DeviceName$PrintFromYourMobileDevice");
        ASSERT_TRUE(url);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_TRUE(url->path().ends_with("/print-from-phone.html"));
        EXPECT_FALSE(help->subsectionForHelpURL(url)) << "a URL with the query matches no page";
    }
    // The same page without a query is found again, since the URL's text now ends with the
    // relative path.
    auto plain = help->helpURLForResource("print-from-phone.html", std::nullopt);
    EXPECT_EQ(help->subsectionForHelpURL(plain)->identifier(), "?DeviceName$PrintFromYourMobileDevice");
    // "?" yields one empty word and "?Print$Phone" two unknown ones; with no pair to add, the URL
    // comes back without a query.
    for (const char* identifier : { "?", "?Print$Phone" })
        EXPECT_EQ(MPHelpManager::helpURLWithDynamicStringsFromURL(plain, identifier)->query(), std::nullopt) << identifier;
}

TEST_F(HelpBundle, ResourcesAreServedOnlyFromInsideTheBundle)
{
    auto help = manager();
    // The link's own name is plain and lies in the bundle, so only resolving it can show that it
    // leads outside.
    fs::create_symlink(root / "outside.html", bundle / "en.lproj" / "link.html");
    struct Case {
        std::string resource;
        std::optional<std::string> language;
        std::optional<std::string> tail;
    };
    // The "fr" row shows that a given language does not fall back to English. The climbing rows
    // are refused for their ".." segments, the absolute ones for the leading slash, and
    // "../en.lproj" because a language must be a single folder name, although that folder exists.
    for (const Case& c : {
             Case { "print-documents.html", "de", "/de.lproj/print-documents.html" },
             Case { "print-documents.html", "fr", std::nullopt },
             Case { "print-documents.html", std::nullopt, "/en.lproj/print-documents.html" },
             Case { "guides/shared-second.html", std::nullopt, "/en.lproj/guides/shared-second.html" },
             Case { "../outside.html", std::nullopt, std::nullopt },
             Case { "../../outside.html", "en", std::nullopt },
             Case { "guides/../../../outside.html", std::nullopt, std::nullopt },
             Case { (root / "outside.html").string(), std::nullopt, std::nullopt },
             Case { (root / "outside.html").string(), "en", std::nullopt },
             Case { "link.html", std::nullopt, std::nullopt },
             Case { "print-documents.html", "../en.lproj", std::nullopt },
             Case { "HelpContent.xml/..", std::nullopt, std::nullopt },
         }) {
        auto url = help->helpURLForResource(c.resource, c.language);
        // Compares only whether there is a URL; the ending is checked below when both sides have
        // one.
        EXPECT_EQ(static_cast<bool>(url), static_cast<bool>(c.tail)) << c.resource << " " << c.language.value_or("-");
        if (url && c.tail) {
            EXPECT_TRUE(url->path().ends_with(*c.tail)) << url->path();
        }
    }
}

TEST_F(HelpBundle, TheDefaultManagerUsesTheBundleOfTheDeviceKind)
{
    const char* previous = std::getenv("STEWARD_RESOURCES");
    // Copied before the variable changes, because a later change to the environment may invalidate
    // the pointer from getenv.
    std::string saved = previous ? previous : "";
    platform::environment::set("STEWARD_RESOURCES", root.string().c_str());
    // Both shared objects are dropped after the variable is set, so that neither answers from the
    // previous resources folder.
    platform::Bundle::resetMainBundleForTesting();
    MPHelpManager::resetDefaultHelpManagerForTesting();
    auto device = platform::Device::currentDevice();
    device->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    EXPECT_FALSE(MPHelpManager::defaultHelpManager()) << "no iPadHelp bundle here";
    // The bundle appears without a reset of the manager, so the next call succeeds only if the
    // null result above was not kept.
    fs::copy(bundle, root / "iPadHelp.bundle", fs::copy_options::recursive);
    auto pad = MPHelpManager::defaultHelpManager();
    ASSERT_TRUE(pad);
    EXPECT_TRUE(pad->bundlePath().ends_with("iPadHelp.bundle"));
    device->setUserInterfaceIdiom(std::nullopt);
    // Needed because the tablet's manager is now in the shared slot and would be returned whatever
    // the device kind.
    MPHelpManager::resetDefaultHelpManagerForTesting();
    auto phone = MPHelpManager::defaultHelpManager();
    ASSERT_TRUE(phone);
    // The slash matters: "iPadHelp.bundle" also ends with "Help.bundle".
    EXPECT_TRUE(phone->bundlePath().ends_with("/Help.bundle"));
    EXPECT_EQ(MPHelpManager::defaultHelpManager(), phone);
    // Forgets the manager of the temporary bundle, which TearDown is about to delete.
    MPHelpManager::resetDefaultHelpManagerForTesting();
    if (saved.empty())
        platform::environment::unset("STEWARD_RESOURCES");
    else
        platform::environment::set("STEWARD_RESOURCES", saved.c_str());
    platform::Bundle::resetMainBundleForTesting();
}


// The help bundles the application ships: every page of the catalogue is
// there, and so are the pages and the section that other screens open by
// identifier (the notification banners, the sharing settings).
TEST(ShippedHelp, EveryPageAndEveryPageOtherScreensOpenIsThere)
{
    const char* resources = std::getenv("STEWARD_RESOURCES");
    // The shipped bundles are found through this variable, so the test fails at once when it is
    // not set; a null pointer must not reach fs::path below.
    ASSERT_TRUE(resources);
    for (const char* name : { "Help.bundle", "iPadHelp.bundle" }) {
        SCOPED_TRACE(name);
        auto help = MPHelpManager::create((fs::path(resources) / name).string());
        ASSERT_TRUE(help);
        const auto& content = *help->helpContent();
        // Without this an empty catalogue would pass the loop below with nothing checked.
        ASSERT_FALSE(content.sections().empty());
        for (const auto& page : content.subsections()) {
            // Names the page in a failure message, as the loop covers the whole catalogue.
            SCOPED_TRACE(page->identifier().value_or("(none)"));
            ASSERT_TRUE(page->name());
            auto url = help->helpURLForSubsection(page);
            ASSERT_TRUE(url);
            EXPECT_TRUE(url->isFileURL());
            EXPECT_TRUE(fs::is_regular_file(url->path()));
        }
        EXPECT_TRUE(help->sectionWithIdentifier(std::string("Transferring")));
        EXPECT_TRUE(help->helpURLForSubsectionIdentifier(std::string("PrintDocumentsUsingQuillmere")));
        const std::string devicePage = "?DeviceName$PrintFromYourMobileDevice";
        auto page = help->helpURLForSubsectionIdentifier(devicePage);
        ASSERT_TRUE(page);
        auto subsection = help->subsectionWithIdentifier(devicePage);
        ASSERT_TRUE(subsection && subsection->relativePath());
        std::ifstream file(fs::path(help->bundlePath()) / *subsection->relativePath());
        const std::string html((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The printer's name is filled in where this marker stands, so a page without it would
        // carry the query to no effect. A file that cannot be read gives an empty string and fails
        // here too.
        EXPECT_NE(html.find("$$DeviceName$$"), std::string::npos);
    }
}

} // namespace help_manager_test
