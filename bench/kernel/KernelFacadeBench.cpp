// What a user's photo costs in the kernel's facade, beside OpenCV doing the
// same steps on the same 4000 × 3000 JPEG files in the same run (the
// Python script opencv_photo_steps.py beside this file, run by Debian's
// python3 that python3-opencv installs into, on one core like
// this program, frame by frame right after ours). Best processor time of a
// few rounds per step, per frame:
//  - decode + convert: Image::fromFile and createRGBImageFromUIImage
//    against imread and a BGR-to-RGB conversion;
//  - detection: detectQuadrilateralInImage on the decoded photo (its own
//    conversion included) against a reduce, blur, Canny, contours and
//    polygon pipeline (with its conversion);
//  - rectify: rectifyImage of the detected quadrilateral from the kernel
//    image to a shown image, against a perspective warp to the same size;
//  - rectify + enhance: rectifyAndEnhanceImage against the warp followed by
//    a background division, denoising and sharpening.
// The goal is at most 1.5 × OpenCV's time for each step.

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/Stopwatch.h"
#include "libQuadrixKernel/libQuadrixKernel.h"
#include "libQuadrixKernel/testing/CapturedPageFixture.h"
#include "platform/graphics/Image.h"

#ifndef KERNEL_BENCH_OPENCV_SCRIPT
#error "KERNEL_BENCH_OPENCV_SCRIPT names the OpenCV side's script"
#endif

namespace facade_bench {

constexpr int kRounds = 5;

double bestSeconds(const std::function<void()>& work)
{
    double best = 1e30;
    for (int k = 0; k < kRounds; ++k) {
        benchsupport::Stopwatch watch;
        work();
        best = std::min(best, watch.elapsed().cpuSeconds);
    }
    return best;
}

struct Frame {
    std::string name;
    std::string path;
    std::map<std::string, double> ours;
    std::map<std::string, double> theirs;
    QXQuadrilateral quad;
    int pageWidth { 0 };
    int pageHeight { 0 };
    bool found { false };
};

bool writeFile(const std::string& path, const platform::Data& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

// Runs the OpenCV side on these frames; false when it failed.
bool runOpenCV(std::vector<Frame*> frames, const std::string& folder)
{
    const std::string input = folder + "/opencv-input.txt", output = folder + "/opencv-output.txt";
    {
        std::ofstream in(input);
        for (const Frame* f : frames) {
            const QXPoint corners[4] = { f->quad.topLeft, f->quad.topRight, f->quad.bottomRight, f->quad.bottomLeft };
            in << f->path;
            for (const QXPoint& p : corners)
                in << ' ' << p.x << ' ' << p.y;
            in << ' ' << f->pageWidth << ' ' << f->pageHeight << '\n';
        }
    }
    const std::string command = "ROUNDS=" + std::to_string(kRounds) + " /usr/bin/python3 " KERNEL_BENCH_OPENCV_SCRIPT " < " + input + " > " + output;
    if (std::system(command.c_str()) != 0)
        return false;
    std::ifstream out(output);
    std::string line;
    std::size_t frame = 0;
    while (std::getline(out, line) && frame < frames.size()) {
        std::istringstream fields(line);
        std::string step;
        double seconds = 0;
        if (!(fields >> step >> seconds))
            continue;
        frames[frame]->theirs[step] = seconds;
        if (step == "enhance")
            ++frame;
    }
    return frame == frames.size();
}

} // namespace facade_bench

int main()
{
    using namespace facade_bench;
    namespace fs = std::filesystem;
    // One core: the first of those this process may use (a machine may keep
    // some cores for other work; the OpenCV side inherits this one).
    cpu_set_t allowed, one;
    CPU_ZERO(&one);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &one);
                sched_setaffinity(0, sizeof one, &one);
                break;
            }

    std::string folder = (fs::temp_directory_path() / "steward-bench-kernel-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 1;

    struct SceneSpec {
        const char* name;
        double tilt, rotation;
        bool lightDesk;
        double noise;
    };
    const SceneSpec specs[] = {
        { "clean, tilt 10", 10, 0, false, 3 },
        { "clean, tilt 25 rotated 8", 25, 8, false, 3 },
        { "light desk, noisy", 12, 5, true, 6 },
    };
    std::vector<Frame> frames;
    for (const SceneSpec& spec : specs) {
        capture_fixture::Scene scene;
        scene.width = 4000;
        scene.height = 3000;
        scene.tiltDegrees = spec.tilt;
        scene.rotationDegrees = spec.rotation;
        scene.lightDesk = spec.lightDesk;
        scene.noiseSigma = spec.noise;
        Frame frame;
        frame.name = spec.name;
        frame.path = folder + "/frame" + std::to_string(frames.size()) + ".jpg";
        if (!writeFile(frame.path, capture_fixture::encodeJPEG(capture_fixture::photograph(scene)))) {
            std::fprintf(stderr, "could not write %s\n", frame.path.c_str());
            return 1;
        }
        frames.push_back(frame);
    }

    auto kernel = libQuadrixKernel::sharedInstance();
    bool referenceRan = true;
    for (Frame& f : frames) {
        platform::ImageRef photo;
        f.ours["decode"] = bestSeconds([&] { photo = platform::Image::fromFile(f.path); });
        if (!photo) {
            std::fprintf(stderr, "could not read %s\n", f.path.c_str());
            return 1;
        }
        std::shared_ptr<QXRGBImage> rgb;
        f.ours["convert"] = f.ours["decode"] + bestSeconds([&] { rgb = kernel->createRGBImageFromUIImage(photo, nullptr); });
        std::shared_ptr<QXDetection> detection;
        f.ours["detect"] = bestSeconds([&] { detection = kernel->detectQuadrilateralInImage(photo, nullptr); });
        if (!detection->success || !detection->rgbImage) {
            std::fprintf(stderr, "detection failed on %s\n", f.name.c_str());
            return 1;
        }
        f.found = detection->foundQuad;
        f.quad = detection->foundQuad ? detection->detectedQuad : detection->fullPageQuad;
        QXPhoto page;
        f.ours["rectify"] = bestSeconds([&] { page = kernel->rectifyImage(nullptr, detection->rgbImage, f.quad, 0, nullptr); });
        if (!page) {
            std::fprintf(stderr, "rectification failed on %s\n", f.name.c_str());
            return 1;
        }
        f.pageWidth = page.image->pixelWidth();
        f.pageHeight = page.image->pixelHeight();
        QXPhoto enhanced;
        f.ours["enhance"] = bestSeconds([&] { enhanced = kernel->rectifyAndEnhanceImage(nullptr, detection->rgbImage, f.quad, 0, nullptr); });
        if (!enhanced) {
            std::fprintf(stderr, "enhancement failed on %s\n", f.name.c_str());
            return 1;
        }
        // OpenCV's steps on this frame right after ours, so that both sides
        // meet much the same load on a shared machine.
        referenceRan = referenceRan && runOpenCV({ &f }, folder);
    }
    fs::remove_all(folder);
    if (!referenceRan) {
        std::fprintf(stderr, "the OpenCV side failed (is python3-opencv installed?)\n");
        return 1;
    }

    const struct {
        const char* key;
        const char* label;
    } steps[] = {
        { "convert", "decode + convert to RGB" },
        { "detect", "detection (conversion included)" },
        { "rectify", "rectify" },
        { "enhance", "rectify + enhance" },
    };
    std::printf("kernel facade against OpenCV, 4000 x 3000 JPEG photos, one core, best processor time of %d\n", kRounds);
    std::printf("%-34s %12s %12s %8s\n", "", "ours", "OpenCV", "ratio");
    std::map<std::string, double> worst;
    for (const Frame& f : frames) {
        std::printf("%s (page %s, rectified to %d x %d)\n", f.name.c_str(), f.found ? "found" : "not found", f.pageWidth, f.pageHeight);
        std::printf("  %-32s %9.1f ms\n", "of which the decode", f.ours.at("decode") * 1000);
        for (const auto& step : steps) {
            const double ours = f.ours.at(step.key), theirs = f.theirs.count(step.key) ? f.theirs.at(step.key) : 0;
            const double ratio = theirs > 0 ? ours / theirs : 0;
            worst[step.key] = std::max(worst[step.key], ratio);
            std::printf("  %-32s %9.1f ms %9.1f ms %7.2fx\n", step.label, ours * 1000, theirs * 1000, ratio);
        }
    }
    std::printf("worst ratio per step (goal 1.5x at most):");
    for (const auto& step : steps)
        std::printf(" %s %.2fx", step.key, worst[step.key]);
    std::printf("\n");
    return 0;
}
