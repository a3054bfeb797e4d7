// The settings-list entries: URLs they take, screens made once, and the
// help screen's container and style by device.

#include <gtest/gtest.h>

#include "app/home/MPSettingsListEntries.h"
#include "platform/foundation/Device.h"
#include "ui/MPContainers.h"

namespace settings_entries_test {

// Both a screen and a URL handler, which is what the settings entry's cast looks for. The counter
// shows that a URL really reached the screen.
class URLScreen final : public platform::ViewController, public MPURLHandler {
public:
    bool canHandleURL(const platform::URL& url) override { return url.host() == "settings"; }
    bool handleURL(const platform::URL&) override
    {
        ++handled;
        return true;
    }
    int handled { 0 };
};

TEST(MPContentSources, TheTourTakesItsHostWhateverThePath)
{
    MPGuideContentSource tour;
    struct Case {
        const char* url;
        bool taken;
    };
    // The path and query are ignored, but the host is compared with its case intact, so "Tour" is
    // refused.
    const Case cases[] = {
        { "wexmoor://tour", true },
        { "wexmoor://tour/page/3?from=home", true },
        { "wexmoor://Tour", false },
        { "other://tour", false },
        { "wexmoor://settings", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tour.canHandleURL(*platform::URL::parse(c.url)), c.taken) << c.url;
    EXPECT_TRUE(tour.handleURL(*platform::URL::parse("wexmoor://tour")));
}

TEST(MPContentSources, TheSettingsEntryTakesExactlyTheURLsOfItsScreen)
{
    auto screen = std::make_shared<URLScreen>();
    int made = 0;
    // Captures the local counter and screen by reference, so it must be replaced before the test
    // ends. Four calls below ask the entry for its screen, two of them only to check a URL, yet
    // the counter must stop at 1.
    MPContentScreenMakers::applicationSettings() = [&] {
        ++made;
        return screen;
    };
    MPSettingsContentSource entry;
    EXPECT_TRUE(entry.canHandleURL(*platform::URL::parse("wexmoor://settings")));
    EXPECT_FALSE(entry.canHandleURL(*platform::URL::parse("wexmoor://tour")));
    EXPECT_TRUE(entry.handleURL(*platform::URL::parse("wexmoor://settings")));
    EXPECT_EQ(screen->handled, 1);
    EXPECT_EQ(entry.contentViewController(), screen);
    EXPECT_EQ(made, 1) << "made once";

    MPContentScreenMakers::applicationSettings() = [] { return std::make_shared<platform::ViewController>(); };
    // A new entry is needed because the first one keeps its screen and would not notice the new
    // maker.
    MPSettingsContentSource plain;
    EXPECT_FALSE(plain.canHandleURL(*platform::URL::parse("wexmoor://settings"))) << "a screen without URLs takes none";
    // The slots are shared by the whole process; emptying this one keeps the maker out of later
    // tests.
    MPContentScreenMakers::applicationSettings() = nullptr;
}

TEST(MPContentSources, HelpIsASplitViewInFullScreenOnATabletAndAContainerSheetOnAPhone)
{
    auto split = std::make_shared<platform::ViewController>();
    MPContentScreenMakers::helpSplitView() = [&] { return split; };
    MPContentScreenMakers::help() = [] { return std::make_shared<platform::ViewController>(); };
    for (auto idiom : { platform::UserInterfaceIdiom::Pad, platform::UserInterfaceIdiom::Phone }) {
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        // Made afresh for each idiom, after the idiom is set: an entry keeps its first screen, so
        // a shared one would still return the tablet's split view on the phone.
        MPHelpContentSource help;
        auto content = help.contentViewController();
        if (idiom == platform::UserInterfaceIdiom::Pad) {
            EXPECT_EQ(content, split);
            EXPECT_EQ(help.presentationStyle(), MPContentPresentationStyleFullScreen);
        } else {
            // The phone's screen is a new container around the maker's screen, so its type is
            // checked rather than its identity.
            auto container = std::dynamic_pointer_cast<MPContentNavigationViewController>(content);
            ASSERT_TRUE(container);
            EXPECT_TRUE(container->isOwnerNavigationBarHidden());
            EXPECT_EQ(help.presentationStyle(), MPContentPresentationStyleFormSheet);
        }
    }
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    // This maker refers to the local split view, so it must not outlive the test.
    MPContentScreenMakers::helpSplitView() = nullptr;
    MPContentScreenMakers::help() = nullptr;
}

} // namespace settings_entries_test
