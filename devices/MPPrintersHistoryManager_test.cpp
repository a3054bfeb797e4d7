// The printers history and its persistence.

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "devices/MPPrintersHistoryManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace printers_history_test {

// GoogleTest builds a new fixture object for each test, so m_container is set up before a test
// body runs and torn down after it.
class PrintersHistory : public testing::Test {
protected:
    void SetUp() override
    {
    }
    void TearDown() override
    {
    }
    // Each call builds a new device, so a test that finds or moves an entry through this helper
    // proves matching by name rather than by pointer.
    static std::shared_ptr<MPDevice> printer(const std::string& name) { return MPDevice::initWithModelName("Example", name, "SN-" + name); }
    static std::vector<std::string> names(const MPPrintersHistoryManager& manager)
    {
        std::vector<std::string> result;
        for (const auto& entry : manager.printers())
            result.push_back(entry->name().value_or(""));
        return result;
    }
    platform::testing::TemporaryContainer m_container;
};

TEST_F(PrintersHistory, KeepsTheFiveLastNewestFirst)
{
    auto history = MPPrintersHistoryManager::makeForTesting();
    // Nothing has been pushed or synchronized yet, so the data found here was written while the
    // manager was being loaded.
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->objectForKey(kMPPrintersHistoryKey).isData())
        << "a fresh installation writes the empty history";
    for (const char* name : { "a", "b", "c", "d", "e", "f" })
        EXPECT_TRUE(history->pushPrinter(printer(name)));
    EXPECT_EQ(names(*history), std::vector<std::string>({ "f", "e", "d", "c", "b" }));
    // "d" stood at index 2 of f, e, d, c, b. Pushing it again moves it to the front instead of
    // adding a second entry, so "b" keeps its place.
    EXPECT_TRUE(history->pushPrinter(printer("d")));
    EXPECT_EQ(names(*history), std::vector<std::string>({ "d", "f", "e", "c", "b" }));
    EXPECT_FALSE(history->pushPrinter(nullptr));
    EXPECT_EQ(history->historyIndexOfPrinter(printer("e")), 2u);
    EXPECT_FALSE(history->historyIndexOfPrinter(printer("a")));
}

TEST_F(PrintersHistory, OnlySynchronizedPushesSurviveARelaunch)
{
    {
        auto history = MPPrintersHistoryManager::makeForTesting();
        EXPECT_TRUE(history->pushPrinter(printer("kept")));
        history->synchronize();
        // Pushed after synchronize and never saved. The block then destroys the manager before the
        // next one loads, so this also shows that destruction does not save.
        EXPECT_TRUE(history->pushPrinter(printer("lost")));
    }
    auto relaunched = MPPrintersHistoryManager::makeForTesting();
    EXPECT_EQ(names(*relaunched), std::vector<std::string>({ "kept" }));
}

} // namespace printers_history_test
