/*
 * Tests the environment wrapper on real process variables: restoring after scoped changes, the
 * change counter, the locale lookup order, and reads racing with changes. The tests share one
 * process environment, so their own variables carry a common prefix and are left unset at the end.
 */
#include "platform/foundation/Environment.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace platform;

TEST(Environment, ScopedSetsUnsetsAndPutsThePreviousStateBack)
{
    // One variable starts set and the other unset, so the block covers both ways back: A goes from
    // "before" to unset to "before", B from unset to "set" to unset.
    environment::set("STEWARD_ENVIRONMENT_TEST_A", "before");
    environment::unset("STEWARD_ENVIRONMENT_TEST_B");
    {
        environment::Scoped a("STEWARD_ENVIRONMENT_TEST_A", std::nullopt);
        environment::Scoped b("STEWARD_ENVIRONMENT_TEST_B", "set");
        EXPECT_EQ(environment::value("STEWARD_ENVIRONMENT_TEST_A"), std::nullopt);
        EXPECT_EQ(environment::value("STEWARD_ENVIRONMENT_TEST_B"), "set");
    }
    EXPECT_EQ(environment::value("STEWARD_ENVIRONMENT_TEST_A"), "before");
    EXPECT_EQ(environment::value("STEWARD_ENVIRONMENT_TEST_B"), std::nullopt);
    environment::unset("STEWARD_ENVIRONMENT_TEST_A");
}

// A caller keeps what it read while the count stays the same: every way of
// changing a variable must raise it.
TEST(Environment, EveryChangeRaisesTheChangeCount)
{
    // The entries run in order on one variable: the second overwrites a value, the third removes
    // it, so the fourth starts and ends with it unset.
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        { "set", [] { environment::set("STEWARD_ENVIRONMENT_TEST_C", "one"); } },
        { "set again", [] { environment::set("STEWARD_ENVIRONMENT_TEST_C", "two"); } },
        { "unset", [] { environment::unset("STEWARD_ENVIRONMENT_TEST_C"); } },
        { "scoped", [] { environment::Scoped c("STEWARD_ENVIRONMENT_TEST_C", "three"); } },
    };
    for (const auto& c : changes) {
        // Only growth is checked, not a step of one: a Scoped raises the count twice, on
        // construction and on destruction.
        const auto before = environment::changeCount();
        c.change();
        EXPECT_GT(environment::changeCount(), before) << c.what;
    }
    const auto before = environment::changeCount();
    (void)environment::value("STEWARD_ENVIRONMENT_TEST_C");
    EXPECT_EQ(environment::changeCount(), before) << "a read";
}

TEST(Environment, TheMessagesLocaleFollowsTheCLibrarysOrderAndSkipsEmptyValues)
{
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        std::string expected;
    };
    // Row by row: LC_ALL wins, an empty LC_ALL is passed over for LC_MESSAGES, two unset names
    // leave LANG, and nothing usable gives an empty string.
    const Case cases[] = {
        { "de_AT.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8", "de_AT.UTF-8" },
        { "", "fr_FR.UTF-8", "en_GB.UTF-8", "fr_FR.UTF-8" },
        { nullptr, nullptr, "en_GB.UTF-8", "en_GB.UTF-8" },
        { nullptr, "", "", "" },
    };
    for (const Case& c : cases) {
        // A null in the table means unset, which is kept apart from an empty string. The three
        // objects end with each pass, so the next row starts from the process's own locale.
        environment::Scoped all("LC_ALL", c.all ? std::optional<std::string>(c.all) : std::nullopt);
        environment::Scoped messages("LC_MESSAGES", c.messages ? std::optional<std::string>(c.messages) : std::nullopt);
        environment::Scoped lang("LANG", c.lang ? std::optional<std::string>(c.lang) : std::nullopt);
        EXPECT_EQ(environment::messagesLocale(), c.expected) << (c.all ? c.all : "-") << " " << (c.lang ? c.lang : "-");
    }
}

// Adding variables grows the C library's table, which may move it; a worker
// reading at the same time must never see the table it was walking freed.
TEST(Environment, ReadersOnOtherThreadsSurviveVariablesBeingAdded)
{
    std::atomic<bool> done = false;
    std::atomic<long> reads = 0;
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (!done) {
                (void)environment::value("STEWARD_ENVIRONMENT_TEST_MISSING");
                (void)environment::messagesLocale();
                ++reads;
            }
        });
    std::vector<std::string> names;
    // The new names make the table grow; they are kept in `names` so that the next loop can remove
    // them.
    for (int i = 0; i < 300; ++i) {
        names.push_back("STEWARD_ENVIRONMENT_TEST_" + std::to_string(i));
        environment::set(names.back().c_str(), std::to_string(i));
    }
    for (const std::string& name : names)
        environment::unset(name.c_str());
    // The readers loop until this is set, so joining them first would wait forever.
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(environment::value("STEWARD_ENVIRONMENT_TEST_0"), std::nullopt);
}

} // namespace
