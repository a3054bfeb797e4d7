// 500 thumbnails of 12-megapixel JPEGs through the thumbnail job queue (one
// job at a time, PNG out, a 2x screen's 106-pixel square), side by side
// with vipsthumbnail making the same 500 on one thread. The JPEGs are made
// at run time with vips; the 500 files are links to a few distinct ones.
#include <unistd.h>

#include <cstdio>

#include "ContentProviders/DocumentsStorage/MPThumbnailGenerationQueue.h"
#include "bench/documents/BenchFiles.h"

namespace thumbnail_bench {

constexpr int kThumbnails = 500;
// File i links to picture i % 5, so each distinct picture is decoded 100 times in the run. File 7,
// for example, is a link to photo2.jpg.
constexpr int kDistinct = 5;
constexpr int kSide = 106;

} // namespace thumbnail_bench

int main()
{
    using namespace thumbnail_bench;
    std::string base = documents_bench::scratchFolder("thumbs");
    std::string sources = base + "/sources";
    std::filesystem::create_directories(sources);
    std::filesystem::create_directories(base + "/ours");
    std::filesystem::create_directories(base + "/vips");
    for (int i = 0; i < kDistinct; ++i) {
        std::string grey = base + "/grey" + std::to_string(i) + ".v";
        // The noise has one band. Joining the same file to itself three times gives a three-band
        // picture with equal channels. The means run from 100 to 140 in steps of 10, which makes
        // the five pictures differ.
        std::string command = "vips gaussnoise '" + grey + "' 4000 3000 --mean " + std::to_string(100 + 10 * i)
            + " --sigma 40 && vips bandjoin '" + grey + " " + grey + " " + grey + "' '" + base + "/photo" + std::to_string(i)
            + ".jpg[Q=90]' > /dev/null";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "vips could not make the pictures (package libvips-tools)\n");
            return 1;
        }
        std::filesystem::remove(grey);
    }
    std::vector<std::string> files;
    for (int i = 0; i < kThumbnails; ++i) {
        files.push_back(sources + "/IMG_" + std::to_string(i) + ".jpg");
        std::filesystem::create_hard_link(base + "/photo" + std::to_string(i % kDistinct) + ".jpg", files.back());
    }

    int done = 0;
    int failed = 0;
    benchsupport::Stopwatch watch;
    for (const auto& file : files) {
        std::string destination = base + "/ours/" + std::filesystem::path(file).stem().string() + "_thumb.png";
        // `done` and `failed` are plain ints captured by reference, so the completion has to run
        // on the thread that waits below, and main must not leave before the last one has run.
        bool queued = MPThumbnailGenerationQueue::shared().generateThumbnail(file, destination, kSide, file,
            [&](std::shared_ptr<platform::Image> image, std::optional<std::string>) {
                ++done;
                if (!image)
                    ++failed;
            });
        // A refused job is counted here because the wait below ends only when `done` is exactly
        // 500. This relies on a refused job not calling its completion as well.
        if (!queued)
            ++failed, ++done;
    }
    documents_bench::spinUntil([&] { return done == kThumbnails; });
    auto ours = watch.elapsed();

    std::string list;
    for (const auto& file : files)
        list += " '" + file + "'";
    // One command gets all 500 files, so the start-up cost of the process is paid once.
    // vipsthumbnail itself replaces %s with the input's base name.
    double reference = documents_bench::timeCommand("VIPS_CONCURRENCY=1 vipsthumbnail -s " + std::to_string(kSide) + " -o '"
        + base + "/vips/%s_thumb.png'" + list);

    std::printf("%d thumbnails of 12 MP JPEGs: ours %.2f s (%.2f CPU s, %d failed); vipsthumbnail %.2f s; ours/vipsthumbnail %.2fx (goal 2x)\n",
        kThumbnails, ours.seconds, ours.cpuSeconds, failed, reference, ours.seconds / reference);
    std::filesystem::remove_all(base);
    return 0;
}
