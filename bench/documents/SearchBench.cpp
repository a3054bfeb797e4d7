// Searching a 100,000-entry tree (100 folders of 1,000) by name, case
// aside, through the documents folder's own search as the document list
// asks for it, side by side with find -iname over the same tree, whose
// list is read through a pipe as its users read it (and, as before, also
// written into /dev/null). Elapsed and processor time each; the processor
// time moves far less with the machine's load. Goal: within 2 times
// find's time.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <utility>

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "bench/documents/BenchFiles.h"

namespace search_bench {

class Listener : public MPLocalSearchContainerDelegate {
public:
    void containerDidFinishSearch(MPStorageItemsContainer&) override { done = true; }
    bool done { false };
};

// One search, from the call to the results in the list, and their number.
std::pair<benchsupport::Timing, std::size_t> search(MPMainDocumentsStorageFolder& root, Listener& listener, const std::string& text)
{
    listener.done = false;
    benchsupport::Stopwatch watch;
    root.searchItemsWithText(text, true);
    documents_bench::spinUntil([&] { return listener.done; });
    return { watch.elapsed(), root.storageItemsFound().size() };
}

double childrenCPUSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto toSeconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

// find as its users run it: its list read through a pipe to the end. The
// processor time is find's and its shell's; the count is the lines read.
std::pair<benchsupport::Timing, std::size_t> findThroughPipe(const std::string& command)
{
    const double cpuBefore = childrenCPUSeconds();
    const auto begin = std::chrono::steady_clock::now();
    std::size_t lines = 0;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[65536];
        while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
            lines += static_cast<std::size_t>(std::count(buffer, buffer + read, '\n'));
        if (::pclose(pipe) != 0)
            std::fprintf(stderr, "reference command failed: %s\n", command.c_str());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return { { seconds, childrenCPUSeconds() - cpuBefore }, lines };
}

void report(const std::string& tree, const std::string& text)
{
    auto root = MPMainDocumentsStorageFolder::create(tree, nullptr, std::set<std::string> {});
    auto listener = std::make_shared<Listener>();
    root->setSearchDelegate(listener);
    // The first search of the run finds the process's memory not yet grown.
    double first = 0;
    benchsupport::Timing ours { 1e9, 1e9 };
    std::size_t found = 0;
    for (int round = 0; round < 3; ++round) {
        auto [timing, count] = search(*root, *listener, text);
        if (round == 0)
            first = timing.seconds;
        ours = benchsupport::best(ours, timing);
        found = count;
        root->resetFoundedItems();
    }
    // Searched again with the results held, as a search repeated while typing is.
    double repeated = 1e9;
    (void)search(*root, *listener, text);
    for (int round = 0; round < 2; ++round)
        repeated = std::min(repeated, search(*root, *listener, text).first.seconds);
    root->resetFoundedItems();
    const std::string find = "find '" + tree + "' -iname '*" + text + "*'";
    benchsupport::Timing reference { 1e9, 1e9 };
    std::size_t listed = 0;
    double discarded = 1e9;
    for (int round = 0; round < 3; ++round) {
        auto [timing, lines] = findThroughPipe(find);
        reference = benchsupport::best(reference, timing);
        listed = lines;
        discarded = std::min(discarded, documents_bench::timeCommand(find));
    }
    std::printf("search \"%s\" in a 100,000-entry tree: %zu found (find lists %zu); ours %.3f s, processor %.3f s (first search %.3f s; "
                "repeated with the results held %.3f s); find -iname read through a pipe %.3f s, processor %.3f s (into /dev/null %.3f s); "
                "ratio %.2f (processor %.2f; repeated %.2f; against /dev/null %.2f); goal 2\n",
        text.c_str(), found, listed, ours.seconds, ours.cpuSeconds, first, repeated, reference.seconds, reference.cpuSeconds, discarded,
        ours.seconds / reference.seconds, ours.cpuSeconds / reference.cpuSeconds, repeated / reference.seconds, ours.seconds / discarded);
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
