#include <gtest/gtest.h>

#include "app/tasks/MPInboxFolder.h"
#include "app/tasks/MPTaskControllerFactory.h"
#include "app/tasks/MPTaskControllers.h"
#include "devices/MPPrintInterface.h"

namespace task_controller_test {

// An interface of a given identifier whose availability the test sets.
class StubInterface : public MPInterface {
public:
    StubInterface(std::string identifier, bool available) : m_identifier(std::move(identifier)), m_available(available) { }
    std::string identifier() const override { return m_identifier; }
    unsigned order() const override { return 0; }
    bool isAvailable() const override { return m_available; }

private:
    std::string m_identifier;
    bool m_available;
};

std::shared_ptr<MPInterface> makeInterface(const char* identifier, bool available = true)
{
    return std::make_shared<StubInterface>(identifier, available);
}

class RecordingDelegate : public MPTaskControllerDelegate {
public:
    int dismissals { 0 };
    int homes { 0 };
    std::shared_ptr<MPTaskController> dropOnDismiss;
    void taskControllerShouldDismiss(MPTaskController&) override
    {
        ++dismissals;
        dropOnDismiss.reset();
    }
    void taskControllerShouldGoHome(MPTaskController&) override { ++homes; }
};

std::vector<std::string> namesOf(const std::vector<const platform::ClassObject*>& classes)
{
    std::vector<std::string> names;
    for (const auto* cls : classes)
        names.push_back(cls->name());
    return names;
}

TEST(TaskControllerFactory, ListsTheLoadTimeRegistrationsInOrder)
{
    struct Case {
        const char* identifier;
        std::vector<std::string> classes;
    };
    const Case cases[] = {
        { "print", { "MPPrintTaskController", "MPPrintPhotoAlbumsTaskController", "MPPrintSavedFilesTaskController" } },
        { "scan.by.camera", { "MPScanByCameraTaskController" } },
        { "scan", { "MPScanByScannerTaskController" } },
    };
    for (const auto& c : cases) {
        auto classes = MPTaskControllerFactory::taskControllerClassesForInterfaceIdentifier(c.identifier);
        ASSERT_TRUE(classes) << c.identifier;
        EXPECT_EQ(namesOf(*classes), c.classes) << c.identifier;
    }
    EXPECT_FALSE(MPTaskControllerFactory::taskControllerClassesForInterfaceIdentifier("fax"));
    EXPECT_TRUE(MPTaskController::isCompositeControllerClass(MPPrintTaskController::staticClass()));
    EXPECT_FALSE(MPTaskController::isCompositeControllerClass(MPPrintPhotoAlbumsTaskController::staticClass()));
}

TEST(TaskControllerFactory, NullClassOrIdentifierRegistersNothingAndTwiceListsTwice)
{
    MPTaskControllerFactory::registerTaskController(nullptr, "test.null");
    MPTaskControllerFactory::registerTaskController(&MPPrintInboxFileTaskController::staticClass(), "");
    EXPECT_FALSE(MPTaskControllerFactory::taskControllerClassesForInterfaceIdentifier("test.null"));
    MPTaskControllerFactory::registerTaskController(&MPPrintInboxFileTaskController::staticClass(), "test.twice");
    MPTaskControllerFactory::registerTaskController(&MPPrintInboxFileTaskController::staticClass(), "test.twice");
    EXPECT_EQ(MPTaskControllerFactory::taskControllerClassesForInterfaceIdentifier("test.twice")->size(), 2u);
}

TEST(TaskController, KeepsOnlyTheInterfacesItsClassServes)
{
    auto print = makeInterface("print", false);
    auto scan = makeInterface("scan");
    auto controller = MPTaskController::taskControllerOfClass(MPPrintTaskController::staticClass(), { scan, print });
    ASSERT_TRUE(controller);
    ASSERT_EQ(controller->interfaces().size(), 1u);
    EXPECT_EQ(controller->interfaces()[0], print);
    EXPECT_FALSE(controller->isAvailable()); // the print interface is not available

    auto scanOnly = MPTaskController::taskControllerOfClass(MPPrintTaskController::staticClass(), { scan });
    EXPECT_TRUE(scanOnly->interfaces().empty());
    EXPECT_FALSE(scanOnly->isAvailable());

    auto scanner = MPTaskController::taskControllerOfClass(MPScanByScannerTaskController::staticClass(), { print, scan });
    EXPECT_TRUE(scanner->isAvailable());
}

TEST(TaskController, AddingAnInterfaceReplacesTheEqualOneAndMovesItLast)
{
    auto first = makeInterface("print");
    auto controller = MPTaskController::taskControllerOfClass(MPPrintTaskController::staticClass(), { first });
    controller->addInterface(first); // the same object: nothing
    EXPECT_EQ(controller->interfaces().size(), 1u);
    controller->addInterface(makeInterface("scan")); // not served: nothing
    EXPECT_EQ(controller->interfaces().size(), 1u);
    auto newer = makeInterface("print");
    controller->addInterface(newer);
    ASSERT_EQ(controller->interfaces().size(), 1u);
    EXPECT_EQ(controller->interfaces()[0], newer);
    controller->removeInterface(*first); // equal by identifier
    EXPECT_TRUE(controller->interfaces().empty());
}

TEST(TaskController, DismissAndGoHomeClearTheTopScreen)
{
    auto controller = MPTaskController::taskControllerOfClass(MPScanByScannerTaskController::staticClass(), {});
    auto content = controller->topViewController();
    ASSERT_TRUE(content);
    EXPECT_EQ(controller->topViewController(), content); // made once
    auto shown = std::make_shared<platform::ViewController>();
    controller->setTopViewController(shown);
    EXPECT_EQ(controller->topViewController(), shown);

    // Without a delegate the screen is forgotten all the same.
    controller->postTaskControllerShouldDismiss();
    auto fresh = controller->topViewController();
    EXPECT_NE(fresh, shown);
    EXPECT_NE(fresh, content); // clearResources drops the task's own screen too

    auto delegate = std::make_shared<RecordingDelegate>();
    controller->setDelegate(delegate);
    controller->setTopViewController(shown);
    controller->postTaskControllerShouldGoHome();
    EXPECT_EQ(delegate->homes, 1);
    EXPECT_NE(controller->topViewController(), shown);
}

TEST(TaskController, ADelegateThatDropsTheControllerOnDismissIsSafe)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    std::weak_ptr<MPTaskController> weak;
    {
        auto controller = MPTaskController::taskControllerOfClass(MPScanByCameraTaskController::staticClass(), {});
        controller->setDelegate(delegate);
        delegate->dropOnDismiss = controller;
        weak = controller;
    }
    ASSERT_FALSE(weak.expired());
    weak.lock()->postTaskControllerShouldDismiss(); // the temporary lock keeps it alive through the call
    EXPECT_EQ(delegate->dismissals, 1);
    EXPECT_TRUE(weak.expired());
}

TEST(TaskController, TasksAcceptTheirURLs)
{
    struct Case {
        const platform::ClassObject* cls;
        std::string url;
        bool accepted;
    };
    const std::string inboxFile = "file://" + MPInboxFolderPath() + "/0A/report.pdf";
    const Case cases[] = {
        { &MPScanByScannerTaskController::staticClass(), "wexmoor://scan", true },
        { &MPScanByScannerTaskController::staticClass(), "wexmoor://capture", false },
        { &MPScanByScannerTaskController::staticClass(), "other://scan", false },
        { &MPScanByCameraTaskController::staticClass(), "wexmoor://capture", true },
        { &MPScanByCameraTaskController::staticClass(), "wexmoor://scan", false },
        { &MPPrintTaskController::staticClass(), inboxFile, true },
        { &MPPrintTaskController::staticClass(), "file:///tmp/report.pdf", false },
        { &MPPrintTaskController::staticClass(), "file://" + MPInboxFolderPath(), false },
        { &MPPrintPhotoAlbumsTaskController::staticClass(), "wexmoor://scan", false },
    };
    for (const auto& c : cases) {
        auto controller = MPTaskController::taskControllerOfClass(*c.cls, {});
        auto url = platform::URL::parse(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(controller->canHandeURL(*url), c.accepted) << c.cls->name() << " " << c.url;
        EXPECT_EQ(controller->handleURL(*url), c.accepted) << c.cls->name() << " " << c.url;
    }
    auto print = std::dynamic_pointer_cast<MPPrintTaskController>(
        MPTaskController::taskControllerOfClass(MPPrintTaskController::staticClass(), {}));
    ASSERT_TRUE(print->handleURL(*platform::URL::parse(inboxFile)));
    ASSERT_TRUE(print->inboxFileTask());
    EXPECT_EQ(print->inboxFileTask()->fileURL()->path(), MPInboxFolderPath() + "/0A/report.pdf");
    EXPECT_EQ(print->topViewController(), print->inboxFileTask()->contentViewController());
}

TEST(TaskController, TasksHaveTitlesAndAlwaysAccessibleCapture)
{
    EXPECT_FALSE(MPPrintTaskController().title().empty());
    EXPECT_FALSE(MPScanByScannerTaskController().title().empty());
    EXPECT_TRUE(MPScanByCameraTaskController().isAlwaysAccessible());
    EXPECT_FALSE(MPScanByScannerTaskController().isAlwaysAccessible());
    EXPECT_FALSE(MPTaskController().isAlwaysAccessible());
}

} // namespace task_controller_test
