// Creating and copying documents in a shared folder of 10 entries and of
// 10,000 entries: each adds its one entry instead of listing the folder
// again, so the cost per operation should not grow with the folder.
#include <cstdio>

#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorageFolder.h"
#include "bench/documents/BenchFiles.h"

namespace shared_create_bench {

double perOperation(const std::string& folder, int entries)
{
    documents_bench::makeFiles(folder, entries);
    auto root = MPSharedDocumentsStorageFolder::create(folder, nullptr, {});
    auto listed = root->children().size();
    constexpr int kOperations = 200;
    auto source = root->childWithName("file0.txt");
    benchsupport::Stopwatch watch;
    for (int i = 0; i < kOperations; ++i) {
        if (!root->createDocumentWithPreferredName("new" + std::to_string(i) + ".pdf")
            || !root->copyItem(source, "copy" + std::to_string(i) + ".txt", false))
            std::fprintf(stderr, "operation %d failed\n", i);
    }
    double seconds = watch.elapsed().seconds;
    if (root->children().size() != listed + 2 * kOperations)
        std::fprintf(stderr, "the listing does not match the folder\n");
    return seconds / (2 * kOperations);
}

// The same creates and copies done directly on the file system, as the
// reference for what the folder's size costs the file system itself.
double rawPerOperation(const std::string& folder, int entries)
{
    documents_bench::makeFiles(folder, entries);
    constexpr int kOperations = 200;
    benchsupport::Stopwatch watch;
    for (int i = 0; i < kOperations; ++i) {
        std::ofstream(folder + "/new" + std::to_string(i) + ".pdf");
        std::filesystem::copy_file(folder + "/file0.txt", folder + "/copy" + std::to_string(i) + ".txt");
    }
    return watch.elapsed().seconds / (2 * kOperations);
}

} // namespace shared_create_bench

int main()
{
    std::string base = documents_bench::scratchFolder("shared");
    double small = shared_create_bench::perOperation(base + "/small", 10);
    double large = shared_create_bench::perOperation(base + "/large", 10000);
    double rawSmall = shared_create_bench::rawPerOperation(base + "/raw-small", 10);
    double rawLarge = shared_create_bench::rawPerOperation(base + "/raw-large", 10000);
    std::printf("create or copy in a shared folder: %.1f µs with 10 entries, %.1f µs with 10,000; ratio %.2f (goal: about 1)\n",
        small * 1e6, large * 1e6, large / small);
    std::printf("the same on the bare file system: %.1f µs and %.1f µs; ratio %.2f\n", rawSmall * 1e6, rawLarge * 1e6, rawLarge / rawSmall);
    std::filesystem::remove_all(base);
    return 0;
}
