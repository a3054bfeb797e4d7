// Listing and refreshing a 10,000-entry folder and a 100,000-entry tree
// (100 folders of 1,000), side by side with find -printf '%s %T@' over the
// same tree, which reads the same facts (size and date) of every entry.
// Goal: within 3 times find's time.
#include <cstdio>

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "bench/documents/BenchFiles.h"

namespace folder_refresh_bench {

struct Figures {
    double list { 0 };
    double refresh { 0 };
};

Figures measure(const std::string& folder)
{
    auto root = MPMainDocumentsStorageFolder::create(folder, nullptr, std::set<std::string> {});
    Figures figures;
    benchsupport::Stopwatch listing;
    std::int64_t count = root->numberOfChildDocuments(); // lists and stats the whole tree
    figures.list = listing.elapsed().seconds;
    benchsupport::Stopwatch refreshing;
    bool done = false;
    root->recursiveRefreshChildrenWithCompletion([&] { done = true; });
    documents_bench::spinUntil([&] { return done; });
    figures.refresh = refreshing.elapsed().seconds;
    std::printf("  %lld documents\n", static_cast<long long>(count));
    return figures;
}

void report(const char* what, const std::string& folder)
{
    std::string find = "find '" + folder + "' -printf '%s %T@\\n'";
    double reference = std::min(documents_bench::timeCommand(find), documents_bench::timeCommand(find));
    Figures ours = measure(folder);
    Figures again = measure(folder);
    ours.list = std::min(ours.list, again.list);
    ours.refresh = std::min(ours.refresh, again.refresh);
    std::printf("%s: first listing %.3f s, refresh %.3f s; find %.3f s; ratio %.2f (listing), %.2f (refresh); goal 3\n", what,
        ours.list, ours.refresh, reference, ours.list / reference, ours.refresh / reference);
}

} // namespace folder_refresh_bench

int main()
{
    std::string base = documents_bench::scratchFolder("refresh");
    documents_bench::makeFiles(base + "/flat", 10000);
    for (int i = 0; i < 100; ++i)
        documents_bench::makeFiles(base + "/tree/folder" + std::to_string(i), 1000);
    folder_refresh_bench::report("10,000-entry folder", base + "/flat");
    folder_refresh_bench::report("100,000-entry tree", base + "/tree");
    std::filesystem::remove_all(base);
    return 0;
}
