// A 48-megapixel photo (8000 x 6000 JPEG, made here with our encoder:
// gradients and scattered marks) to the one-page PDF a cloud printer is
// sent (GBCPImageDocument on Letter paper), from the file as the photo
// library reads it for printing, against img2pdf on the same file from
// its command line (Letter page). Rounds take turns; prints the median
// wall times and their ratio, our processor time, both file sizes and
// their ratio (goal: within 5%), and what `pdfimages -list` says of each
// side's image, with whether the embedded stream is the file's own bytes
// (the JPEG embedded, not encoded again). Needs img2pdf and poppler-utils.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "bench/support/Stopwatch.h"
#include "cloudprint/printers/GBCPImageDocument.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"

namespace bench_cloudprint_image {

constexpr platform::Size kPixels { 8000, 6000 };
constexpr int kRounds = 5;

platform::Data photoJPEG()
{
    platform::ImageRenderer renderer(kPixels, 1, true);
    auto& context = renderer.context();
    for (int band = 0; band < 60; ++band) {
        context.setFillColor(platform::Color(0.2 + 0.01 * band, 0.5 + 0.004 * band, 0.8 - 0.01 * band));
        context.fillRect({ 0, band * 100.0, kPixels.width, 100 });
    }
    // Scattered marks, so the picture does not compress away.
    unsigned seed = 2166136261u;
    for (int mark = 0; mark < 400000; ++mark) {
        seed = seed * 1103515245u + 12345u;
        const double x = (seed >> 4) % 7990, y = (seed >> 9) % 5990;
        context.setFillColor(platform::Color((seed & 255) / 255.0, ((seed >> 8) & 255) / 255.0, ((seed >> 16) & 255) / 255.0));
        context.fillRect({ x, y, 2.0 + seed % 9, 2.0 + (seed >> 3) % 7 });
    }
    return renderer.image()->jpegData(0.85);
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

double fileSize(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : double(size);
}

std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

// The image line of `pdfimages -list`, and whether the one image it
// extracts as JPEG is byte for byte the photo's file.
std::string describeImage(const std::string& pdf, const std::string& folder, const std::string& photo)
{
    const std::string list = commandOutput("pdfimages -list '" + pdf + "' | sed -n 3p");
    const std::string prefix = folder + "/extracted";
    (void)std::system(("rm -f '" + prefix + "'-* && pdfimages -j '" + pdf + "' '" + prefix + "'").c_str());
    const bool same = fileBytes(prefix + "-000.jpg") == fileBytes(photo) && fileSize(photo) > 0;
    return (list.empty() ? std::string("(no image)\n") : list) + (same ? "    stream: the file's own JPEG bytes\n" : "    stream: NOT the file's JPEG bytes\n");
}

int run()
{
    const std::string folder = std::filesystem::temp_directory_path() / ("bench-cloudprint-image-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string photo = folder + "/photo.jpg";
    {
        const platform::Data jpeg = photoJPEG();
        std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    const std::string ours = folder + "/ours.pdf", reference = folder + "/img2pdf.pdf";
    const platform::PhotoAsset asset { "photo.jpg", photo, platform::PhotoMediaType::Image };

    std::vector<double> oursSeconds, oursCPU, referenceSeconds;
    for (int round = 0; round < kRounds; ++round) {
        std::filesystem::remove(ours);
        benchsupport::Stopwatch stopwatch;
        {
            // As a photo is printed: the full picture from the library,
            // the document on the print settings' paper, its bytes saved.
            auto info = std::make_shared<GBPrintInfo>();
            info->setPaperValidate(GBPaperDescriptionManager::defaultManager()->genericPaperNamed("na-letter"), false);
            auto document = GBCPImageDocument::documentWithImage(platform::PhotoLibrary::image(asset, {}, false), info);
            auto bytes = document ? document->data() : std::nullopt;
            if (!bytes) {
                std::fprintf(stderr, "no PDF was made\n");
                return 1;
            }
            std::ofstream(ours, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
        }
        const auto mine = stopwatch.elapsed();
        oursSeconds.push_back(mine.seconds);
        oursCPU.push_back(mine.cpuSeconds);

        std::filesystem::remove(reference);
        benchsupport::Stopwatch referenceWatch;
        if (std::system(("img2pdf --pagesize Letter -o '" + reference + "' '" + photo + "'").c_str()) != 0) {
            std::fprintf(stderr, "img2pdf failed (is it installed?)\n");
            return 1;
        }
        referenceSeconds.push_back(referenceWatch.elapsed().seconds);
    }
    const double mine = benchsupport::median(oursSeconds), theirs = benchsupport::median(referenceSeconds);
    std::printf("a %.0f x %.0f photo, %.1f MB of JPEG, to a one-page Letter PDF; median of %d rounds\n", kPixels.width,
        kPixels.height, fileSize(photo) / 1e6, kRounds);
    std::printf("%-34s %10s %14s\n", "", "seconds", "file bytes");
    std::printf("%-34s %10.3f %14.0f\n", "GBCPImageDocument (from the file)", mine, fileSize(ours));
    std::printf("%-34s %10.3f %14.0f\n", "img2pdf (reference)", theirs, fileSize(reference));
    std::printf("time ratio (ours / img2pdf): %.2fx (our processor time %.3f s)\n", mine / theirs, benchsupport::median(oursCPU));
    std::printf("size ratio (ours / img2pdf): %.4f (goal within 5%%)\n", fileSize(ours) / fileSize(reference));
    std::printf("pdfimages -list (page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio):\n");
    std::printf("  ours:    %s", describeImage(ours, folder, photo).c_str());
    std::printf("  img2pdf: %s", describeImage(reference, folder, photo).c_str());
    std::filesystem::remove_all(folder);
    return 0;
}

} // namespace bench_cloudprint_image

int main()
{
    return bench_cloudprint_image::run();
}
