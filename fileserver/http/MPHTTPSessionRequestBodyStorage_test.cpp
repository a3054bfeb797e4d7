/*
 * Checks that finishing a file body in the background leaves the calling thread's run loop free
 * while the sync blocks. A replacement sync function parks the worker on a promise, so the test
 * can inspect the target, fire a timer and drop the storage at a moment it controls. Releasing the
 * promise lets the real fsync go ahead, after which the callback's result, the target's contents
 * and the folder listing must all agree on whether the body was kept.
 */
#include "fileserver/http/MPHTTPSessionRequestBodyStorage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace body_storage_background_test {

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so the names are sorted to make the comparison stable.
    std::sort(names.begin(), names.end());
    return names;
}

// Holds every sync back until released, and says when one is waiting.
class HeldSync {
public:
    HeldSync()
    {
        // The lambda captures `this`, so the destructor has to take it out again before the
        // members go.
        MPHTTPSessionRequestBodyStorage::setSyncFunctionForTesting([this](int fd) {
            m_waiting = true;
            // A promise hands out its future once, so one instance can hold a single sync; the
            // test makes a new one for each case.
            m_release.get_future().wait();
            return ::fsync(fd);
        });
    }
    ~HeldSync()
    {
        // An ASSERT can leave the test early with the worker still parked here; releasing first
        // lets it run on.
        release();
        MPHTTPSessionRequestBodyStorage::setSyncFunctionForTesting(nullptr);
    }
    bool waiting() const { return m_waiting; }
    void release()
    {
        // The test releases and the destructor releases again; exchange lets the first call
        // through alone, since a second set_value would throw.
        if (!m_released.exchange(true))
            m_release.set_value();
    }

private:
    std::atomic<bool> m_waiting { false };
    std::atomic<bool> m_released { false };
    std::promise<void> m_release;
};

enum class Meanwhile { Nothing, Abandon, Destroy };

TEST(FileBodyStorageInBackground, TheRunLoopServesWhileTheBodyGoesToDiskAndOnlyAWholeBodyTakesItsPlace)
{
    struct Case {
        const char* name;
        Meanwhile meanwhile;
        bool stored;
    };
    const Case cases[] = {
        { "completed", Meanwhile::Nothing, true },
        { "abandoned during the sync", Meanwhile::Abandon, false },
        { "destroyed during the sync", Meanwhile::Destroy, false },
    };
    for (const auto& c : cases) {
        platform::testing::TemporaryFolder folder;
        const std::string target = folder.file("target.txt");
        std::ofstream(target) << "old";
        HeldSync held;

        auto storage = MPHTTPSessionRequestBodyStorage::fileStorage(platform::URL::fileURLWithPath(target));
        ASSERT_TRUE(storage) << c.name;
        const std::string body = "new body";
        ASSERT_TRUE(storage->appendBodyData(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
        std::optional<bool> result;
        storage->completeInBackground([&result](bool stored) { result = stored; });

        // While the sync is held, the run loop still fires its timers.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return held.waiting(); })) << c.name;
        bool fired = false;
        auto timer = platform::Timer::create(0.01, false, [&fired](platform::Timer&) { fired = true; });
        platform::RunLoop::current()->addTimer(timer, platform::kDefaultRunLoopMode);
        EXPECT_TRUE(platform::testing::spinUntil([&] { return fired; })) << c.name;
        EXPECT_FALSE(result) << c.name;
        EXPECT_EQ(contents(target), "old") << c.name;

        if (c.meanwhile == Meanwhile::Abandon)
            storage->abandon();
        else if (c.meanwhile == Meanwhile::Destroy)
            storage.reset();
        // The storage was dropped while the worker was still blocked, so the expected result does
        // not hang on timing.
        held.release();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return result.has_value(); })) << c.name;
        EXPECT_EQ(*result, c.stored) << c.name;
        EXPECT_EQ(contents(target), c.stored ? body : "old") << c.name;
        // No partial copy stays beside the target.
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string> { "target.txt" }) << c.name;
        if (storage) {
            EXPECT_EQ(storage->isCompleted(), c.stored) << c.name;
        }
    }
}

} // namespace body_storage_background_test
