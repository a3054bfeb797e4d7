/*
 * These tests drive the defaults through real files in temporary folders, mostly by writing with
 * one instance and reading back with a second one on the same path. They cover lookup order,
 * damaged files, failed writes, concurrent use, the standard instance and registration from a
 * file. A Status converts to true when it holds an error, so EXPECT_FALSE on one means success.
 * The standard-instance test changes the process-wide container root and must put it back before
 * it ends.
 */
#include "platform/foundation/UserDefaults.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/testing/TemporaryFolder.h"

using platform::Data;
using platform::FileManager;
using platform::UserDefaults;
using platform::Value;
using platform::testing::TemporaryFolder;

TEST(UserDefaults, PersistentValuesWinOverRegisteredOnesAndSurviveASynchronize)
{
    TemporaryFolder folder;
    std::string path = folder.file("Library/Preferences/test.plist");
    {
        // The block ends this instance before the file is reopened, so the later checks can only
        // see what synchronize() wrote; the destructor saves nothing.
        UserDefaults defaults(path);
        defaults.registerDefaults(Value::dictionary({ { "MPGANEnable", true }, { "copies", 1 } }));
        EXPECT_TRUE(defaults.boolForKey("MPGANEnable"));
        defaults.setBool(false, "MPGANEnable");
        defaults.setInteger(-3, "copies");
        defaults.setDouble(2.5, "ratio");
        defaults.setObject("Office", "name");
        defaults.setObject(Value(Data { 1, 2, 3 }), "archive");
        defaults.setObject(Value::array({ "a", "b" }), "list");
        defaults.setObject(Value::dictionary({ { "paper-name", "iso_a4" } }), "settings");
        EXPECT_FALSE(defaults.boolForKey("MPGANEnable"));
        EXPECT_FALSE(FileManager::fileExists(path)); // nothing written before synchronize
        EXPECT_TRUE(defaults.synchronize());
        EXPECT_TRUE(FileManager::fileExists(path));
    }
    UserDefaults reopened(path);
    // Registrations are not saved, so the new instance has to register again. The stored false
    // must still win over this true.
    reopened.registerDefaults(Value::dictionary({ { "MPGANEnable", true } }));
    EXPECT_FALSE(reopened.boolForKey("MPGANEnable"));
    EXPECT_EQ(reopened.integerForKey("copies"), -3);
    EXPECT_DOUBLE_EQ(reopened.doubleForKey("ratio"), 2.5);
    EXPECT_EQ(reopened.stringForKey("name"), "Office");
    // The same entry that reads as the integer -3 reads as text here, while the list below gives
    // nothing because only strings and numbers convert.
    EXPECT_EQ(reopened.stringForKey("copies"), "-3");
    EXPECT_EQ(reopened.stringForKey("list"), std::nullopt);
    EXPECT_EQ(reopened.dataForKey("archive"), (Data { 1, 2, 3 }));
    EXPECT_EQ(reopened.arrayForKey("list").count(), 2u);
    // A typed read of the wrong kind gives null instead of wrapping the string in a list.
    EXPECT_TRUE(reopened.arrayForKey("name").isNull());
    EXPECT_EQ(reopened.dictionaryForKey("settings")["paper-name"].stringValue(), "iso_a4");
    EXPECT_EQ(reopened.integerForKey("missing"), 0);
    EXPECT_FALSE(reopened.loadError());

    reopened.removeObjectForKey("MPGANEnable");
    EXPECT_TRUE(reopened.boolForKey("MPGANEnable")); // the registered value shows again
    reopened.setObject(Value(), "name");               // null removes
    EXPECT_FALSE(reopened.stringForKey("name").has_value());
    EXPECT_FALSE(reopened.setObject(Value(std::make_shared<platform::Object>()), "object"));
    // The null sits inside an array, so this is not the removal case above: the whole value is
    // refused.
    EXPECT_FALSE(reopened.setObject(Value::array({ Value() }), "nulls"));
    EXPECT_TRUE(reopened.objectForKey("object").isNull());
    // The persistent entry was removed earlier, so the merged view shows the registered true.
    EXPECT_EQ(reopened.dictionaryRepresentation()["MPGANEnable"], Value(true));
}

TEST(UserDefaults, ADamagedFileIsKeptAsideAndReportedOnce)
{
    TemporaryFolder folder;
    std::string path = folder.file("prefs.plist");
    // The first two cannot be parsed: a binary header followed by plain text, and a key without a
    // value. The third is a well-formed list, which takes the separate path for a file that is not
    // a dictionary. All three must end in the same error code.
    const std::string damagedFiles[] = {
        "bplist00 this is not really a property list",
        "<plist><dict><key>a</key></plist>",
        "<plist><array><string>not a dictionary</string></array></plist>",
    };
    for (const std::string& contents : damagedFiles) {
        SCOPED_TRACE(contents);
        ASSERT_FALSE(FileManager::writeAtomically(path, platform::dataFromString(contents)));
        UserDefaults defaults(path);
        // This lookup is what triggers the load, and with it the move to the ".damaged" file.
        EXPECT_TRUE(defaults.objectForKey("anything").isNull());
        auto error = defaults.loadError();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), platform::kFileReadCorruptFileError);
        EXPECT_FALSE(FileManager::fileExists(path));
        // The path is the same in each round, so from the second round on this also shows that the
        // newer damaged file replaced the older copy.
        EXPECT_EQ(platform::stringFromData(*FileManager::contentsOfFile(path + ".damaged")), contents);

        defaults.setObject("fresh", "key");
        EXPECT_TRUE(defaults.synchronize());
        // Saving after the damage leaves a good file, so a new instance loads it without an error.
        UserDefaults again(path);
        EXPECT_EQ(again.stringForKey("key"), "fresh");
        EXPECT_FALSE(again.loadError());
        ASSERT_FALSE(FileManager::removeItem(path));
    }
}

TEST(UserDefaults, AFailedWriteKeepsTheChangesPending)
{
    TemporaryFolder folder;
    ASSERT_FALSE(FileManager::writeAtomically(folder.file("blocker"), {}));
    // The missing file is no load error; the failure comes only in synchronize(), when the parent
    // folder cannot be created.
    UserDefaults defaults(folder.file("blocker/prefs.plist")); // a file stands where the folder should be
    defaults.setInteger(5, "n");
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_TRUE(defaults.lastWriteError());
    // The value is still served from memory after the failed write.
    EXPECT_EQ(defaults.integerForKey("n"), 5);
}

TEST(UserDefaults, ConcurrentWritersAndTheChangeHook)
{
    TemporaryFolder folder;
    UserDefaults defaults(folder.file("prefs.plist"));
    // Atomic because the handler runs outside the defaults' lock, on whichever thread made the
    // change.
    std::atomic<int> changes { 0 };
    defaults.setChangeHandler([&](const std::string& key) {
        if (!key.empty())
            ++changes;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, as the loop changes t while earlier threads may
        // still be starting.
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 50; ++i) {
                defaults.setInteger(i, "key" + std::to_string(t));
                (void)defaults.integerForKey("key0");
                // Each thread saves at i = 0, 10, 20, 30 and 40, so writes to the file overlap
                // with changes from the other threads.
                if (i % 10 == 0)
                    defaults.synchronize();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // 4 threads with 50 changes each give 200 calls. Setting a key counts even if its value stays
    // the same.
    EXPECT_EQ(changes.load(), 200);
    // The last saves inside the loops come at i = 40, so this call is needed to be sure that the
    // final 49 of every key reaches the file.
    EXPECT_TRUE(defaults.synchronize());
    UserDefaults reopened(folder.file("prefs.plist"));
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(reopened.integerForKey("key" + std::to_string(t)), 49);
}

TEST(UserDefaults, TheStandardInstanceLivesInTheContainer)
{
    TemporaryFolder folder;
    platform::Container::setRoot(folder.path());
    // The root must be set before the next standardUserDefaults() call, because the path is fixed
    // when the instance is made. The reset drops an instance that an earlier test may have left.
    UserDefaults::resetStandardUserDefaults();
    auto defaults = UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults, UserDefaults::standardUserDefaults());
    EXPECT_EQ(defaults->path(), folder.file("Library/Preferences/com.steward.app.plist"));
    defaults->setObject("v", "k");
    EXPECT_TRUE(defaults->synchronize());
    auto stored = platform::PropertyList::readFile(defaults->path());
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["k"].stringValue(), "v");

    TemporaryFolder other;
    platform::Container::setRoot(other.path());
    UserDefaults::resetStandardUserDefaults();
    // A new root without the reset would still return the old instance, and "k" would be found.
    EXPECT_TRUE(UserDefaults::standardUserDefaults()->objectForKey("k").isNull());
    // Leaves no standard instance bound to this test's folder for later tests or for the exit
    // hook.
    UserDefaults::resetStandardUserDefaults();
    platform::Container::setRoot("");
}

TEST(UserDefaults, RegistersTheDefaultsResource)
{
    TemporaryFolder folder;
    UserDefaults defaults(folder.file("prefs.plist"));
    std::string resource = platform::Bundle::mainBundle()->pathForResource("Defaults", "plist");
    EXPECT_FALSE(defaults.registerDefaultsFromFile(resource));

    ASSERT_FALSE(FileManager::writeAtomically(folder.file("Defaults.plist"),
        platform::dataFromString("<plist><dict><key>ShouldPresentFirstLaunchScreens</key><true/></dict></plist>")));
    EXPECT_FALSE(defaults.registerDefaultsFromFile(folder.file("Defaults.plist")));
    EXPECT_TRUE(defaults.boolForKey("ShouldPresentFirstLaunchScreens"));
    // The one entry is Defaults.plist itself; neither registering nor the lookup created
    // prefs.plist.
    EXPECT_TRUE(FileManager::contentsOfDirectory(folder.path())->size() == 1); // registering writes nothing

    EXPECT_TRUE(defaults.registerDefaultsFromFile(folder.file("Missing.plist")));
    ASSERT_FALSE(FileManager::writeAtomically(folder.file("Broken.plist"), platform::dataFromString("<plist><dict>")));
    EXPECT_TRUE(defaults.registerDefaultsFromFile(folder.file("Broken.plist")));
    // Both failed registrations returned before touching the registered dictionary, so the earlier
    // entry remains.
    EXPECT_TRUE(defaults.boolForKey("ShouldPresentFirstLaunchScreens"));
}
