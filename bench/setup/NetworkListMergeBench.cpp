// The network list's merge of a new list into the one shown: 1,000
// networks shown, then the same 1,000 in a shuffled order merged row by row
// (every row moves), against a plain reload of the same shuffled list into
// a table of the same cells, in the same run. Both include the layout pass
// that configures the visible cells, at phone size. Prints the times (best
// of interleaved rounds) and the ratio merge / reload.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/Stopwatch.h"
#include "devices/MPNetworkInfo.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Window.h"
#include "setup/wireless/screens/MPNetworkListTableViewController.h"
#include "tova/resources/MPStringValue.h"

namespace network_list_merge_bench {

using benchsupport::Stopwatch;
using benchsupport::Timing;
using Networks = std::vector<std::shared_ptr<MPNetworkInfo>>;

// Each index gives a fresh object with its own name, so the `count` networks differ in SSID and a
// merge can tell them apart.
Networks makeNetworks(int count)
{
    Networks networks;
    for (int i = 0; i < count; ++i) {
        auto network = std::make_shared<MPNetworkInfo>();
        const std::string name = "Network " + std::to_string(i);
        std::string hex;
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (unsigned char c : name) {
            // High four bits first, then the low four: 'N' is 0x4E and adds "4" and "E". The
            // unsigned char keeps the shifted index within 0 to 15 for bytes above 127 too.
            hex += kDigits[c >> 4];
            hex += kDigits[c & 15];
        }
        network->setSSID(MPStringValue::initWithValue(hex, nullptr));
        network->setHumanReadableSSID(name);
        // Every third network is open (0, 3, 6 and so on), 334 of 1,000, so the cells show both
        // protected and open networks.
        network->setEncryptionType(i % 3 ? MPEncryptionTypeWPA2 : MPEncryptionTypeNone);
        network->setSignalStrength(std::uint32_t(1 + i % 5));
        networks.push_back(network);
    }
    return networks;
}

// The reference: the same cells, the list replaced and the table reloaded.
class ReloadedList : public platform::TableViewController {
public:
    // The row height and the cell class are those of the measured controller, so both tables lay
    // out comparable rows in the same window.
    void viewDidLoad() override
    {
        TableViewController::viewDidLoad();
        tableView()->setRowHeight(MPNetworkListTableViewController::kRowHeight);
        tableView()->registerCell(MPNetworkListTableViewCell::kReuseIdentifier, [] {
            auto cell = platform::makeView<MPNetworkListTableViewCell>();
            cell->setupCell();
            return cell;
        });
    }
    int numberOfRows(platform::TableView&, int) override { return int(networks.size()); }
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override
    {
        // The cast is unchecked; it holds because viewDidLoad registers this one cell class under
        // the identifier.
        auto cell = std::static_pointer_cast<MPNetworkListTableViewCell>(table.dequeueReusableCell(MPNetworkListTableViewCell::kReuseIdentifier, path));
        const auto& network = networks.at(std::size_t(path.row));
        cell->textLabel().setText(network->humanReadableSSID().value_or(""));
        cell->setSignalStrengthIcon(platform::Image::named(network->iconName()));
        cell->setNetworkProtected(network->encryptionType() != MPEncryptionTypeNone);
        return cell;
    }
    Networks networks;
};

} // namespace network_list_merge_bench

int main()
{
    using namespace network_list_merge_bench;
    constexpr int kCount = 1000;
    constexpr int kRounds = 5;
    const Networks shown = makeNetworks(kCount);
    // Copies the pointers, not the networks: both lists share the same objects and differ only in
    // order.
    Networks shuffled = shown;
    // The fixed seed repeats the same shuffle on each run of a given build, so runs can be
    // compared.
    std::mt19937 random(2026);
    std::shuffle(shuffled.begin(), shuffled.end(), random);

    auto window = platform::makeView<platform::Window>(platform::Rect { { 0, 0 }, { 320, 568 } });
    auto merged = std::make_shared<MPNetworkListTableViewController>();
    auto reloaded = std::make_shared<ReloadedList>();

    // Starts far above any real time, so the first round's result replaces it.
    Timing merge { 1e9, 1e9 }, reload { 1e9, 1e9 };
    for (int round = 0; round < kRounds; ++round) {
        window->setRootViewController(merged);
        // After the first round the controller still holds the shuffled order. Emptying and
        // refilling it restores the starting order before the clock runs; otherwise later rounds
        // would merge a list into itself and the best time would be that one.
        merged->updateWithNetworks({});
        merged->updateWithNetworks(shown);
        // Finishes the pending layout here, so that it isn't charged to the timed merge.
        window->layoutIfNeeded();
        {
            Stopwatch watch;
            merged->updateWithNetworks(shuffled);
            window->layoutIfNeeded();
            merge = benchsupport::best(merge, watch.elapsed());
        }
        // Compares pointers position by position, after the clock was read. A wrong order ends the
        // program before any time is printed.
        if (merged->networks() != shuffled) {
            std::fprintf(stderr, "the merge did not give the new order\n");
            return 1;
        }

        window->setRootViewController(reloaded);
        reloaded->networks = shown;
        reloaded->tableView()->reloadData();
        window->layoutIfNeeded();
        {
            Stopwatch watch;
            // The copy of the pointer list is timed as part of the reload.
            reloaded->networks = shuffled;
            reloaded->tableView()->reloadData();
            window->layoutIfNeeded();
            reload = benchsupport::best(reload, watch.elapsed());
        }
    }
    // The merge's own work, without a table to update.
    Timing listOnly { 1e9, 1e9 };
    for (int round = 0; round < kRounds; ++round) {
        auto unloaded = std::make_shared<MPNetworkListTableViewController>();
        // A new controller starts empty, so this untimed fill supplies the list to merge into.
        unloaded->updateWithNetworks(shown);
        Stopwatch watch;
        unloaded->updateWithNetworks(shuffled);
        listOnly = benchsupport::best(listOnly, watch.elapsed());
    }
    std::printf("network list, %d shuffled networks (best of %d)\n", kCount, kRounds);
    std::printf("  merge, list only   %9.3f ms  (processor %9.3f ms)\n", listOnly.seconds * 1e3, listOnly.cpuSeconds * 1e3);
    std::printf("  merge row by row   %9.3f ms  (processor %9.3f ms)\n", merge.seconds * 1e3, merge.cpuSeconds * 1e3);
    std::printf("  plain reload       %9.3f ms  (processor %9.3f ms)\n", reload.seconds * 1e3, reload.cpuSeconds * 1e3);
    // Above 1 the merge is slower: 6 ms against 2 ms prints 3.0. The two best times may come from
    // different rounds.
    std::printf("  ratio merge / reload: %.1f (processor %.1f)\n", merge.seconds / reload.seconds, merge.cpuSeconds / reload.cpuSeconds);
    return 0;
}
