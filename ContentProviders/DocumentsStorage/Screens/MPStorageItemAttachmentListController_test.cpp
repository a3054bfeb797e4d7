// The attachments list: how high the revealed list and panel are for few
// and many attachments and for a host lower than the panel may be, the
// bounce, the header's toggle and the tap above the list, and the rows.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageViewItemCell.h"
#include "ContentProviders/DocumentsStorage/Screens/MPStorageItemAttachmentListController.h"
#include "ContentProviders/DocumentsStorage/Screens/ScreensTesting.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/ReferenceImage.h"

namespace attachment_list_test {

using documents_screens_testing::NavigationStage;

// Shares a phone stage and a temporary container between the tests. Members are destroyed in
// reverse order, so the folders go first, then the stage, and the container last.
class AttachmentList : public ::testing::Test {
protected:
    // A folder of `count` attachments, as the note's container item.
    MPStorageItemRef containerWith(int count)
    {
        // The name carries the count, so folders of different sizes don't mix. Two cases with the
        // same count write the same files again, which leaves the number of children right.
        const std::string documents = platform::Container::documentsDirectory();
        const std::string name = "Note" + std::to_string(count);
        // A second apart, so that the list's newest-first order is theirs
        // last to first (files written in one go can share a time).
        for (int i = 0; i < count; ++i) {
            const std::string path = documents + "/" + name + "/Attachment " + std::to_string(i) + ".txt";
            documents_storage_testing::writeFile(path, "attached");
            documents_storage_testing::setDate(path, 1'700'000'000L + i);
        }
        auto folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
        folder->recursiveRefreshChildrenWithCompletion([] { });
        // The refresh finishes later, so this waits until the note shows all its files; a table
        // made earlier could have too few rows.
        EXPECT_TRUE(platform::testing::spinUntil([&] {
            auto note = folder->childWithName(name);
            return note && note->container() && int(note->container()->visibleChildren().size()) == count;
        }, 10));
        // Kept for the length of the test, as only the child item is returned and the folder would
        // otherwise lose its last owner here.
        m_folders.push_back(folder);
        return folder->childWithName(name);
    }
    // A host of `height` points on the stage's window.
    std::shared_ptr<platform::View> host(double height)
    {
        // The width of 320 is what the expected frames in the tests below count on.
        auto view = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, height });
        stage.window->addSubview(view);
        return view;
    }
    // The tap area is installed after the slide's completion, as the last step of a reveal, so its
    // presence means that the frames are final.
    static bool revealed(MPStorageItemAttachmentListController& list)
    {
        return platform::testing::spinUntil([&] { return list.isTranslucentTapViewInstalled(); }, 10);
    }
    // The table and the shadow go in one deferred block that also shrinks the panel. Once both are
    // gone, the collapsed frames can be checked.
    static bool collapsed(MPStorageItemAttachmentListController& list)
    {
        return platform::testing::spinUntil([&] { return !list.hasAttachmentsTableController() && !list.isShadowInstalled(); }, 10);
    }

    platform::testing::TemporaryContainer m_container;
    NavigationStage stage { platform::UserInterfaceIdiom::Phone };
    std::vector<std::shared_ptr<MPMainDocumentsStorageFolder>> m_folders;
};

// Runs each case through a whole cycle, collapsed, revealed and collapsed again, and checks that
// the parts touch each other at every stop.
TEST_F(AttachmentList, RevealHeights)
{
    struct Case {
        const char* name;
        int attachments;
        double hostHeight;
        double maxHeight;
        bool scrolls; // the list is shorter than its content and bounces
    };
    // Rows are 54 high. Two need 108, which is less than the room; twenty need 1080, so the limit
    // is 300 in the second case and the host's 200 in the third, each less the header.
    const Case cases[] = {
        { "two attachments: two rows, however much room", 2, 500, 300, false },
        { "many attachments: the panel reaches maxHeight", 20, 500, 300, true },
        { "a host lower than maxHeight: the panel fills it", 20, 200, 300, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto container = containerWith(c.attachments);
        auto view = host(c.hostHeight);
        auto list = std::make_shared<MPStorageItemAttachmentListController>(c.maxHeight, container, [](const MPStorageItemRef&) { });
        list->showInView(view);
        const double header = list->headerView()->frame().height();
        // A header image that isn't found would give a height of 0, and the frame checks below
        // would then mean little.
        ASSERT_GT(header, 0);
        EXPECT_EQ(list->view()->frame(), (platform::Rect { 0, c.hostHeight - header, 320, header })) << "collapsed at the bottom";

        list->revealAttachmentList();
        EXPECT_TRUE(list->attachmentListRevealed()) << "set when the slide starts";
        ASSERT_TRUE(revealed(*list));
        // Returns the table already on screen. After a hide the same call would make a new one, so
        // it is used only between the reveal and the hide.
        auto table = list->attachmentsTableController();
        const auto listFrame = table->view()->frame();
        // For a scrolling list the limit covers header and list together, so the header comes off:
        // with a header of 40 it would be 260 for the second case and 160 for the third.
        const double expected = c.scrolls ? std::min(c.maxHeight, c.hostHeight) - header : 54.0 * c.attachments;
        EXPECT_DOUBLE_EQ(listFrame.height(), expected);
        EXPECT_DOUBLE_EQ(listFrame.maxY(), c.hostHeight) << "the list ends at the host's bottom";
        EXPECT_DOUBLE_EQ(list->headerView()->frame().maxY(), listFrame.minY()) << "the header sits on the list";
        EXPECT_DOUBLE_EQ(list->shadowView()->frame().maxY(), list->headerView()->frame().minY());
        EXPECT_DOUBLE_EQ(list->shadowView()->alpha(), 1);
        // Bouncing is switched off just for a list that shows all its rows.
        EXPECT_EQ(table->isBounces(), c.scrolls);
        EXPECT_EQ(list->translucentTapView()->frame(), (platform::Rect { 0, 0, 320, list->headerView()->frame().minY() }));

        list->hideAttachmentList();
        EXPECT_FALSE(list->attachmentListRevealed());
        ASSERT_TRUE(collapsed(*list));
        EXPECT_EQ(list->view()->frame(), (platform::Rect { 0, c.hostHeight - header, 320, header })) << "back to the header alone";
        // The window is shared by the cases, so the panel and its host both leave it before the
        // next one.
        list->view()->removeFromSuperview();
        view->removeFromSuperview();
    }
}

// Drives the list by taps alone, so the recognizers are tested along with the methods behind them.
TEST_F(AttachmentList, HeaderTogglesAndATapAboveHides)
{
    auto container = containerWith(3);
    // Declared before the list, whose selection block refers to it, so it outlives that block.
    std::vector<std::string> chosen;
    auto list = std::make_shared<MPStorageItemAttachmentListController>(300, container, [&](const MPStorageItemRef& item) {
        chosen.push_back(item->name());
    });
    auto view = host(500);
    list->showInView(view);
    ASSERT_TRUE(stage.tap(*list->headerView()));
    ASSERT_TRUE(revealed(*list));

    // The rows: name and size line, one per attachment; a tap chooses one.
    auto table = list->attachmentsTableController();
    auto tableView = table->tableView();
    ASSERT_EQ(tableView->numberOfRowsInSection(0), 3);
    // Row 1 is the middle one of three, so it is \"Attachment 1.txt\" whether the order is newest
    // first or last. The test for the order itself is not here.
    auto cell = std::dynamic_pointer_cast<MPDocumentStorageViewItemCell>(tableView->cellForRow(platform::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), "Attachment 1.txt");
    EXPECT_FALSE(cell->detailsInfoLabel()->text().empty());
    // Choosing a row must leave the list revealed: had it hidden the list, the header tap that
    // follows would reveal it again and the check after it would fail.
    ASSERT_TRUE(stage.tap(*cell));
    EXPECT_EQ(chosen, (std::vector<std::string> { "Attachment 1.txt" }));

    ASSERT_TRUE(stage.tap(*list->headerView()));
    EXPECT_FALSE(list->attachmentListRevealed());
    ASSERT_TRUE(collapsed(*list));

    // The second reveal starts after a full collapse, so it also covers building the table and the
    // shadow anew.
    ASSERT_TRUE(stage.tap(*list->headerView()));
    ASSERT_TRUE(revealed(*list));
    ASSERT_TRUE(stage.tap(*list->translucentTapView()));
    EXPECT_FALSE(list->attachmentListRevealed());
    ASSERT_TRUE(collapsed(*list));
}

// Reference picture: three attachments revealed over a grey document.
TEST_F(AttachmentList, ReferencePicture)
{
    // Three rows take 162 points, so the picture shows a list sized by its content, with the grey
    // host visible above it.
    auto container = containerWith(3);
    auto view = host(568);
    view->setBackgroundColor(platform::Color(0.9, 0.9, 0.9, 1));
    auto list = std::make_shared<MPStorageItemAttachmentListController>(300, container, [](const MPStorageItemRef&) { });
    list->showInView(view);
    list->revealAttachmentList();
    ASSERT_TRUE(revealed(*list));
    // Waits for every running animation, not only the slide of this list, since a half-finished
    // one would change the picture from run to run.
    ASSERT_TRUE(platform::testing::spinUntil([] { return !platform::Animator::shared().isAnimating(); }, 5));
    stage.window->layoutIfNeeded();
    auto image = platform::snapshotView(*stage.window, 1);
    ASSERT_TRUE(image.ok());
    platform::testing::expectMatchesReference(*image.value(), "attachments-list-phone.png");
}

// A revealed list turned between portrait and landscape on a tablet: the
// list is the child of the screen it lies on, which fills the window.
TEST(AttachmentListRotation, TheListFitsThePanelAfterATurn)
{
    platform::testing::TemporaryContainer container;
    NavigationStage stage(platform::UserInterfaceIdiom::Pad);
    struct Case {
        const char* name;
        int attachments;
        platform::InterfaceOrientation from, to;
        bool headerAtTop; // the list fills the panel below the header, without shadow
    };
    // Forty rows need 2160 points, far over the limit of 900, so the panel and the limit decide
    // the height. Two rows need 108 and fit either way round.
    const Case cases[] = {
        { "portrait to landscape: the header would leave the panel", 40, platform::InterfaceOrientation::Portrait,
            platform::InterfaceOrientation::LandscapeLeft, true },
        { "landscape to portrait: the list grows back to maxHeight", 40, platform::InterfaceOrientation::LandscapeLeft,
            platform::InterfaceOrientation::Portrait, false },
        { "few attachments: the list keeps its rows", 2, platform::InterfaceOrientation::Portrait,
            platform::InterfaceOrientation::LandscapeRight, false },
    };
    const double maxHeight = 900;
    // Lives outside the loop to keep each folder alive, and its size names the next directory: 0,
    // 1, 2. The folder is called Note in each case, so without that the files of one case would be
    // counted in the next.
    std::vector<std::shared_ptr<MPMainDocumentsStorageFolder>> folders;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before anything is built, so that the reveal is measured in the starting
        // orientation.
        stage.window->setInterfaceOrientation(c.from);
        const std::string documents = platform::Container::documentsDirectory() + "/" + std::to_string(folders.size());
        for (int i = 0; i < c.attachments; ++i)
            documents_storage_testing::writeFile(documents + "/Note/Attachment " + std::to_string(i) + ".txt", "attached");
        auto folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
        folders.push_back(folder);
        folder->recursiveRefreshChildrenWithCompletion([] { });
        ASSERT_TRUE(platform::testing::spinUntil([&] {
            auto note = folder->childWithName("Note");
            return note && note->container() && int(note->container()->visibleChildren().size()) == c.attachments;
        }, 10));

        auto screen = std::make_shared<platform::ViewController>();
        stage.push(screen);
        auto list = std::make_shared<MPStorageItemAttachmentListController>(maxHeight, folder->childWithName("Note"), [](const MPStorageItemRef&) { });
        // showInView adds only the view. The controller is made a child of the screen separately,
        // so that it takes part in the screen's controller hierarchy when the window turns.
        screen->addChildViewController(list);
        list->showInView(screen->view());
        list->revealAttachmentList();
        // The turn has to come after the reveal is complete, or the slide and the refit would both
        // be setting the same frames.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return list->isTranslucentTapViewInstalled(); }, 10));
        const double header = list->headerView()->frame().height();
        // The height before the turn, which a list that already shows all its rows must keep.
        const double rowsBefore = list->attachmentsTableController()->view()->frame().height();

        stage.window->setInterfaceOrientation(c.to);
        stage.window->layoutIfNeeded();
        const double panel = list->view()->bounds().height();
        EXPECT_DOUBLE_EQ(panel, screen->view()->bounds().height()) << "the panel follows its host";
        auto table = list->attachmentsTableController();
        const auto listFrame = table->view()->frame();
        const auto headerFrame = list->headerView()->frame();
        EXPECT_DOUBLE_EQ(listFrame.maxY(), panel) << "the list ends at the bottom";
        EXPECT_DOUBLE_EQ(headerFrame.maxY(), listFrame.minY()) << "the header sits on the list";
        if (c.headerAtTop) {
            // The list would reach past the panel's top, so the header stops at 0 and the shadow,
            // which would lie above it, is gone.
            EXPECT_DOUBLE_EQ(headerFrame.minY(), 0);
            EXPECT_FALSE(list->isShadowInstalled());
        } else if (c.attachments * 54.0 < maxHeight - header) {
            // All rows were visible before the turn, so there is nothing to grow for.
            EXPECT_DOUBLE_EQ(listFrame.height(), rowsBefore);
        } else {
            EXPECT_DOUBLE_EQ(listFrame.height(), std::min(maxHeight, panel) - header);
            // The frames are new as soon as the turn is handled, but the shadow is placed in a
            // deferred block after the animation, hence the wait.
            ASSERT_TRUE(platform::testing::spinUntil([&] {
                return list->isShadowInstalled() && list->shadowView()->frame().maxY() == list->headerView()->frame().minY();
            }, 10));
            EXPECT_DOUBLE_EQ(list->shadowView()->alpha(), 1);
        }
        // With the header at the top the expected height is 0; in the other cases the area ends
        // where the header now begins.
        EXPECT_EQ(list->translucentTapView()->frame(), (platform::Rect { 0, 0, list->view()->bounds().width(), headerFrame.minY() }))
            << "taps above the header still hide the list";
        // The slide down is not waited for. Its blocks hold weak pointers, so the list can be
        // released at the end of this round while they are still pending.
        list->hideAttachmentList();
        list->removeFromParentViewController();
        (void)stage.navigation->popViewController(false);
    }
    // The last case ends in landscape, so the window is turned upright again.
    stage.window->setInterfaceOrientation(platform::InterfaceOrientation::Portrait);
}

// The factory refuses a null container by returning null, which is why installAttachmentList and
// the reveal check the table before they use it.
TEST_F(AttachmentList, NoContainerNoTable)
{
    EXPECT_FALSE(MPStorageItemAttachmentsTableViewController::initWithAttachmentsContainer(nullptr, {}));
}

} // namespace attachment_list_test
