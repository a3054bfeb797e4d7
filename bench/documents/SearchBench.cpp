// Searching a 100,000-entry tree (100 folders of 1,000) by name, case
// aside, through the documents folder's own search as the document list
// asks for it, side by side with find -iname over the same tree.
// Goal: within 2 times find's time.
#include <algorithm>
#include <cstdio>
#include <set>

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "bench/documents/BenchFiles.h"

namespace search_bench {

class Listener : public MPLocalSearchContainerDelegate {
public:
    void containerDidFinishSearch(MPStorageItemsContainer&) override { done = true; }
    bool done { false };
};

// Seconds for one search and the number of results.
std::pair<double, std::size_t> search(MPMainDocumentsStorageFolder& root, Listener& listener, const std::string& text)
{
    listener.done = false;
    benchsupport::Stopwatch watch;
    root.searchItemsWithText(text, true);
    documents_bench::spinUntil([&] { return listener.done; });
    return { watch.elapsed().seconds, root.storageItemsFound().size() };
}

void report(const std::string& tree, const std::string& text)
{
    auto root = MPMainDocumentsStorageFolder::create(tree, nullptr, std::set<std::string> {});
    auto listener = std::make_shared<Listener>();
    root->setSearchDelegate(listener);
    double ours = 1e9;
    std::size_t found = 0;
    for (int round = 0; round < 3; ++round) {
        auto [seconds, count] = search(*root, *listener, text);
        ours = std::min(ours, seconds);
        found = count;
        root->resetFoundedItems();
    }
    // Searched again with the results held, as a search repeated while typing is.
    double repeated = 1e9;
    (void)search(*root, *listener, text);
    for (int round = 0; round < 2; ++round)
        repeated = std::min(repeated, search(*root, *listener, text).first);
    root->resetFoundedItems();
    const std::string find = "find '" + tree + "' -iname '*" + text + "*'";
    double reference = 1e9;
    for (int round = 0; round < 3; ++round)
        reference = std::min(reference, documents_bench::timeCommand(find));
    std::printf("search \"%s\" in a 100,000-entry tree: %zu found; ours %.3f s (repeated with the results held %.3f s); find -iname %.3f s; "
                "ratio %.2f (%.2f); goal 2\n",
        text.c_str(), found, ours, repeated, reference, ours / reference, repeated / reference);
}

} // namespace search_bench

int main()
{
    std::string base = documents_bench::scratchFolder("search");
    for (int i = 0; i < 100; ++i)
        documents_bench::makeFiles(base + "/tree/folder" + std::to_string(i), 1000, i % 10 == 0 ? "Report" : "file");
    // Few matches (one folder in ten), and a match on every name.
    search_bench::report(base + "/tree", "REPORT99");
    search_bench::report(base + "/tree", "txt");
    std::filesystem::remove_all(base);
    return 0;
}
