/*
 * Exercises the registry, the task controllers and the inbox path check together, using the real
 * scanner and camera task classes with stub interfaces. The registry decides which stubs a
 * controller keeps, and these in turn decide its availability. Further tests follow a controller
 * through dismissal and going home with a recording delegate, and check which URLs the tasks
 * accept.
 */
#include <gtest/gtest.h>

#include "app/tasks/MPInboxFolder.h"
#include "app/tasks/MPTaskControllerFactory.h"
#include "capture/task/MPScanByCameraTaskController.h"
#include "scanning/task/MPScanByScannerTaskController.h"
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

// Counts the calls, and can also be the controller's last owner through dropOnDismiss. That makes
// no ownership cycle, because the controller holds its delegate weakly.
class RecordingDelegate : public MPTaskControllerDelegate {
public:
    int dismissals { 0 };
    int homes { 0 };
    std::shared_ptr<MPTaskController> dropOnDismiss;
    void taskControllerShouldDismiss(MPTaskController&) override
    {
        ++dismissals;
        // Lets the controller go in the middle of its own call, which
        // postTaskControllerShouldDismiss has to survive.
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
        { "scan.by.camera", { "MPScanByCameraTaskController" } },
        { "scan", { "MPScanByScannerTaskController" } },
    };
    for (const auto& c : cases) {
        auto classes = MPTaskControllerFactory::taskControllerClassesForInterfaceIdentifier(c.identifier);
        ASSERT_TRUE(classes) << c.identifier;
        EXPECT_EQ(namesOf(*classes), c.classes) << c.identifier;
    }
    // An unknown identifier gives no value at all, not an empty list.
    EXPECT_FALSE(MPTaskControllerFactory::taskControllerClassesForInterfaceIdentifier("fax"));
    EXPECT_FALSE(MPTaskController::isCompositeControllerClass(MPScanByScannerTaskController::staticClass()));
}

TEST(TaskControllerFactory, NullClassOrIdentifierRegistersNothingAndTwiceListsTwice)
{
    MPTaskControllerFactory::registerTaskController(nullptr, "test.null");
    MPTaskControllerFactory::registerTaskController(&MPScanByCameraTaskController::staticClass(), "");
    EXPECT_FALSE(MPTaskControllerFactory::taskControllerClassesForInterfaceIdentifier("test.null"));
    // An identifier of its own, so the doubled entry does not show up in the lists for "scan" and
    // "scan.by.camera" that other tests compare.
    MPTaskControllerFactory::registerTaskController(&MPScanByCameraTaskController::staticClass(), "test.twice");
    MPTaskControllerFactory::registerTaskController(&MPScanByCameraTaskController::staticClass(), "test.twice");
    EXPECT_EQ(MPTaskControllerFactory::taskControllerClassesForInterfaceIdentifier("test.twice")->size(), 2u);
}

TEST(TaskController, KeepsOnlyTheInterfacesItsClassServes)
{
    auto print = makeInterface("print");
    // Unavailable on purpose: the print interface is available, so the controller would report
    // true below if the dropped interface still counted.
    auto scan = makeInterface("scan", false);
    auto controller = MPTaskController::taskControllerOfClass(MPScanByScannerTaskController::staticClass(), { print, scan });
    ASSERT_TRUE(controller);
    ASSERT_EQ(controller->interfaces().size(), 1u);
    EXPECT_EQ(controller->interfaces()[0], scan);
    EXPECT_FALSE(controller->isAvailable()); // the scan interface is not available

    auto printOnly = MPTaskController::taskControllerOfClass(MPScanByScannerTaskController::staticClass(), { print });
    EXPECT_TRUE(printOnly->interfaces().empty());
    // With no interfaces left there is none that could be available.
    EXPECT_FALSE(printOnly->isAvailable());

    auto scanner = MPTaskController::taskControllerOfClass(MPScanByScannerTaskController::staticClass(), { print, makeInterface("scan") });
    EXPECT_TRUE(scanner->isAvailable());
}

TEST(TaskController, AddingAnInterfaceReplacesTheEqualOneAndMovesItLast)
{
    auto first = makeInterface("scan");
    auto controller = MPTaskController::taskControllerOfClass(MPScanByScannerTaskController::staticClass(), { first });
    controller->addInterface(first); // the same object: nothing
    EXPECT_EQ(controller->interfaces().size(), 1u);
    controller->addInterface(makeInterface("print")); // not served: nothing
    EXPECT_EQ(controller->interfaces().size(), 1u);
    // A different object with the same identifier, so it gets past the identity check and replaces
    // the first one through isEqual.
    auto newer = makeInterface("scan");
    controller->addInterface(newer);
    ASSERT_EQ(controller->interfaces().size(), 1u);
    // Compares pointers, since by identifier the old and the new interface could not be told
    // apart.
    EXPECT_EQ(controller->interfaces()[0], newer);
    // This object left the list when the newer one came; removal goes by equality and so takes the
    // newer one out.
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
    // The old screens are still held by local variables, so a new screen cannot reuse their
    // addresses and the pointer comparison is meaningful.
    EXPECT_NE(fresh, content); // clearResources drops the task's own screen too

    // Must be kept in a local variable, as the controller's weak pointer would not keep it alive.
    auto delegate = std::make_shared<RecordingDelegate>();
    controller->setDelegate(delegate);
    // Set again because the dismissal above cleared the stored screen.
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
        // Once the inner block ends, this is the controller's sole owner.
        delegate->dropOnDismiss = controller;
        weak = controller;
    }
    ASSERT_FALSE(weak.expired());
    weak.lock()->postTaskControllerShouldDismiss(); // the temporary lock keeps it alive through the call
    EXPECT_EQ(delegate->dismissals, 1);
    // The delegate has dropped its pointer and the temporary ended with its statement, so no owner
    // is left.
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
    // The first ".." leaves 0A and the second leaves the inbox, so this resolves to report.pdf
    // beside the folder although its text starts with the inbox path.
    const std::string escaping = "file://" + MPInboxFolderPath() + "/0A/../../report.pdf";
    // Scheme and host must both fit the task: each refused row differs in one of them from a URL
    // that its class accepts.
    const Case cases[] = {
        { &MPScanByScannerTaskController::staticClass(), "wexmoor://scan", true },
        { &MPScanByScannerTaskController::staticClass(), "wexmoor://capture", false },
        { &MPScanByScannerTaskController::staticClass(), "other://scan", false },
        { &MPScanByCameraTaskController::staticClass(), "wexmoor://capture", true },
        { &MPScanByCameraTaskController::staticClass(), "wexmoor://scan", false },
    };
    for (const auto& c : cases) {
        // Made without interfaces, so the answers depend on the class and the URL alone.
        auto controller = MPTaskController::taskControllerOfClass(*c.cls, {});
        auto url = platform::URL::parse(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(controller->canHandeURL(*url), c.accepted) << c.cls->name() << " " << c.url;
        // Called for refused URLs too, so these classes must return false for them themselves; the
        // base version aborts the process.
        EXPECT_EQ(controller->handleURL(*url), c.accepted) << c.cls->name() << " " << c.url;
    }
    // Files inside the inbox folder, judged on the resolved path.
    EXPECT_TRUE(MPIsInboxFileURL(*platform::URL::parse(inboxFile)));
    EXPECT_FALSE(MPIsInboxFileURL(*platform::URL::parse(escaping)));
    EXPECT_FALSE(MPIsInboxFileURL(*platform::URL::parse("file:///tmp/report.pdf")));
    // The folder itself is not a file inside it.
    EXPECT_FALSE(MPIsInboxFileURL(*platform::URL::parse("file://" + MPInboxFolderPath())));
}

TEST(TaskController, TasksHaveTitlesAndAlwaysAccessibleCapture)
{
    // Asks for some title without fixing its text.
    EXPECT_FALSE(MPScanByScannerTaskController().title().empty());
    // Holds without any interface, as the controller is made with none.
    EXPECT_TRUE(MPScanByCameraTaskController().isAlwaysAccessible());
    EXPECT_FALSE(MPScanByScannerTaskController().isAlwaysAccessible());
    EXPECT_FALSE(MPTaskController().isAlwaysAccessible());
}

} // namespace task_controller_test
