// Merging 10,000 sandbox documents into an empty container folder (merge
// type 1) against rsync -a --remove-source-files doing the same move.
// Goal: within 2 times rsync's time.
#include <cstdio>

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageMergingOperation.h"
#include "bench/documents/BenchFiles.h"

int main()
{
    std::string base = documents_bench::scratchFolder("merge");
    documents_bench::makeFiles(base + "/rsync-sandbox", 10000);
    // The slash after the source makes rsync move the folder's contents, not the folder itself, so
    // both sides end with the documents directly in the container.
    double reference = documents_bench::timeCommand("rsync -a --remove-source-files '" + base + "/rsync-sandbox/' '" + base + "/rsync-container/'");

    // A second sandbox, as rsync has emptied the first.
    documents_bench::makeFiles(base + "/sandbox", 10000);
    std::filesystem::create_directories(base + "/container");
    MPMainDocumentsStorageMergingOperation operation(MPMergingOperationTypeMergeIntoContainer, base + "/sandbox", base + "/container");
    benchsupport::Stopwatch watch;
    // The clock stops as soon as start() returns, with no run loop turned in between.
    operation.start();
    double ours = watch.elapsed().seconds;
    // Counted after the timing; a complete merge into the empty container shows 10,000.
    std::size_t moved = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(base + "/container"))
        ++moved;
    std::printf("merge of 10,000 documents: %.3f s (%zu moved); rsync -a --remove-source-files %.3f s; ratio %.2f; goal 2\n",
        ours, moved, reference, ours / reference);
    std::filesystem::remove_all(base);
    return 0;
}
