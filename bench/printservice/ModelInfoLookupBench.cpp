// Model-information lookups of 10,000 printer names that no entry of the
// shipped table matches (each one walks the whole table), side by side in
// one run with the honest floor: a plain linear scan of the same entries
// with their expressions compiled beforehand, no lock and no cache. The
// better of five rounds of each is shown, with the ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"
#include "platform/foundation/RegularExpression.h"

namespace model_info_lookup_bench {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

template <class Lookup>
double bestOf(int rounds, const std::vector<std::string>& names, Lookup lookup, std::size_t& found)
{
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        found = 0;
        auto start = Clock::now();
        for (const auto& name : names)
            found += lookup(name) ? 1 : 0;
        best = std::min(best, seconds(start));
    }
    return best;
}

int run()
{
    auto& manager = GBModelInfoManager::defaultManager();
    platform::Value table = manager.modelInfoList();
    const auto* entries = table.asArray();
    if (!entries || entries->empty()) {
        std::printf("ModelInfo.plist not found among the resources (set STEWARD_RESOURCES)\n");
        return 1;
    }

    std::vector<std::shared_ptr<platform::RegularExpression>> compiled;
    for (const auto& entry : *entries) {
        const std::string* pattern = entry["NameMatchingPattern"].asString();
        if (!pattern)
            pattern = entry["MakeAndModelName"].asString();
        compiled.push_back(pattern ? platform::RegularExpression::create(*pattern, true) : nullptr);
    }

    std::vector<std::string> names;
    names.reserve(10000);
    for (int i = 0; i < 10000; ++i)
        names.push_back("Example Unknown " + std::to_string(i) + " series");

    std::size_t foundByManager = 0;
    double ours = bestOf(5, names, [&](const std::string& name) { return manager.modelInfoForName(name) != nullptr; },
        foundByManager);

    std::size_t foundByScan = 0;
    double reference = bestOf(5, names,
        [&](const std::string& name) {
            for (const auto& expression : compiled) {
                if (!expression)
                    continue;
                auto range = expression->firstMatch(name);
                if (range && range->length == name.size())
                    return true;
            }
            return false;
        },
        foundByScan);

    std::printf("model lookup of %zu unknown names in a table of %zu entries (best of 5):\n", names.size(), entries->size());
    std::printf("  GBModelInfoManager   %8.2f ms  %6.2f us/name  (%zu found)\n", ours * 1e3, ours * 1e6 / names.size(),
        foundByManager);
    std::printf("  plain linear scan    %8.2f ms  %6.2f us/name  (%zu found)\n", reference * 1e3,
        reference * 1e6 / names.size(), foundByScan);
    std::printf("  ratio (manager / scan) %.2f\n", reference > 0 ? ours / reference : 0.0);
    return foundByManager == 0 && foundByScan == 0 ? 0 : 1;
}

} // namespace model_info_lookup_bench

int main() { return model_info_lookup_bench::run(); }
