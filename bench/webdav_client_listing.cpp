// Lists a folder of 10,000 files on Apache's mod_dav through the WebDAV
// client (PROPFIND, Depth 1, to a filled multistatus reported to the
// client's delegate) and with `rclone lsf` of the same folder on the same
// server, in one run. Prints the wall time of each (best of several
// rounds; rclone's includes its process start), the processor time, the
// ratio ours / rclone (goal: 2 at most, the client no slower than twice
// rclone), and the peak resident memory (ours: above what the process had
// before the listing; rclone's: its whole process, as GNU time reports it).
//
// STEWARD_BENCH_WEBDAV_ENTRIES sets the number of files (10000);
// `--quick` (or STEWARD_BENCH_QUICK=1) lists 1,000.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVClient.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVCredentialStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"
#include "bench/support/ProcessMemory.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/Keychain.h"
#include "tests/support/ApacheDAVServer.h"
#include "tests/support/ChildProcess.h"

extern char** environ;

namespace webdav_client_listing_bench {

struct Figures {
    double wallSeconds { 1e9 };
    double cpuSeconds { 1e9 };
    long peakKiB { 0 };
};

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double processCPUSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class Listener : public MPWebDAVClientDelegate {
public:
    void DAVClientLoadedMultistatus(MPWebDAVClient&, const std::shared_ptr<MPWebDAVOMMultistatus>& multistatus) override
    {
        responses = multistatus && multistatus->responses() ? multistatus->responses()->size() : 0;
        done = true;
    }
    void DAVClientLoadMultistatusFailedWithError(MPWebDAVClient&, const platform::Error& error) override
    {
        std::fprintf(stderr, "the listing failed: %s %lld\n", error.domain().c_str(), static_cast<long long>(error.code()));
        failed = done = true;
    }
    std::size_t responses { 0 };
    bool done { false };
    bool failed { false };
};

// rclone run to its end, its listing into `output`: wall and processor
// time and peak resident size (GNU time starts it and reports its peak).
bool runRclone(const std::vector<std::string>& program, const std::string& output, const std::string& peakFile, Figures& best)
{
    std::vector<std::string> argv { "/usr/bin/time", "-f", "%M", "-o", peakFile };
    argv.insert(argv.end(), program.begin(), program.end());
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const double start = now();
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    const double wall = now() - start;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    best.wallSeconds = std::min(best.wallSeconds, wall);
    best.cpuSeconds = std::min(best.cpuSeconds, seconds(usage.ru_utime) + seconds(usage.ru_stime));
    const long peak = std::atol(testsupport::readFile(peakFile).c_str());
    if (peak <= 0)
        return false;
    best.peakKiB = std::max(best.peakKiB, peak);
    return true;
}

std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

int run(int files)
{
    testsupport::ApacheDAVOptions options;
    options.entries = files;
    testsupport::ApacheDAVServer apache(options);
    if (!apache.start()) {
        std::fprintf(stderr, "Apache did not start: %s\n", apache.reason().c_str());
        return 1;
    }
    const std::string folderURL = apache.url("/many/");
    testsupport::TemporaryDirectory work("bench-webdav-client-listing");

    // The client's logins go to a container and keychain of the run's own.
    platform::testing::TemporaryContainer container;
    auto keychain = platform::Keychain::fileStore(work.file("keychain"));
    MPWebDAVCredentialStorage::setKeychainForTesting(keychain.get());
    auto listener = std::make_shared<Listener>();
    auto client = MPWebDAVClient::create(*platform::URL::parse(folderURL));
    client->setDelegate(listener);
    client->loginWithUsername("bench", "bench");

    constexpr int kRounds = 7;
    Figures ours;
    for (int round = 0; round <= kRounds; ++round) {
        listener->done = false;
        listener->responses = 0;
        const long before = benchsupport::statusKiB("VmRSS:");
        benchsupport::resetPeakMemory();
        const double cpuStart = processCPUSeconds();
        const double start = now();
        if (round > 0)
            client->loadMultistatus(*platform::URL::parse(folderURL));
        if (!platform::testing::spinUntil([&] { return listener->done; }, 600) || listener->failed)
            return 1;
        if (listener->responses != static_cast<std::size_t>(files) + 1) {
            std::fprintf(stderr, "listed %zu responses of %d\n", listener->responses, files + 1);
            return 1;
        }
        if (round == 0)
            continue; // the log-in's listing: connection and login set up
        ours.wallSeconds = std::min(ours.wallSeconds, now() - start);
        ours.cpuSeconds = std::min(ours.cpuSeconds, processCPUSeconds() - cpuStart);
        ours.peakKiB = std::max(ours.peakKiB, benchsupport::statusKiB("VmHWM:") - before);
    }
    client.reset();
    MPWebDAVCredentialStorage::resetSharedCredentialStorageForTesting();
    MPWebDAVCredentialStorage::setKeychainForTesting(nullptr);

    Figures rclone;
    const std::string remote = ":webdav,url='" + folderURL + "':";
    const std::string output = work.file("rclone.txt");
    // An empty configuration: the remote is given whole on the command line.
    testsupport::writeFile(work.file("rclone.conf"), "");
    ::setenv("RCLONE_CONFIG", work.file("rclone.conf").c_str(), 1);
    for (int round = 0; round < kRounds; ++round) {
        if (!runRclone({ "rclone", "lsf", "--low-level-retries", "1", "--retries", "1", remote }, output, work.file("peak"), rclone)) {
            std::fprintf(stderr, "rclone lsf failed\n");
            return 1;
        }
        if (lineCount(testsupport::readFile(output)) != static_cast<std::size_t>(files)) {
            std::fprintf(stderr, "rclone listed %zu files of %d\n", lineCount(testsupport::readFile(output)), files);
            return 1;
        }
    }

    std::printf("listing a folder of %d files on Apache mod_dav, best of %d rounds\n", files, kRounds);
    std::printf("  %-28s %9.2f ms wall, %9.2f ms processor, %8ld KiB peak above start\n", "ours (client, multistatus)",
        ours.wallSeconds * 1e3, ours.cpuSeconds * 1e3, ours.peakKiB);
    std::printf("  %-28s %9.2f ms wall, %9.2f ms processor, %8ld KiB peak (whole process)\n", "rclone lsf",
        rclone.wallSeconds * 1e3, rclone.cpuSeconds * 1e3, rclone.peakKiB);
    std::printf("  ratio ours / rclone: %.2f wall (goal: 2 at most), %.2f processor\n", ours.wallSeconds / rclone.wallSeconds,
        ours.cpuSeconds / rclone.cpuSeconds);
    return 0;
}

} // namespace webdav_client_listing_bench

int main(int argc, char** argv)
{
    const char* quick = std::getenv("STEWARD_BENCH_QUICK");
    const char* entries = std::getenv("STEWARD_BENCH_WEBDAV_ENTRIES");
    int files = entries && std::atoi(entries) > 0 ? std::atoi(entries) : 10000;
    if ((argc > 1 && std::strcmp(argv[1], "--quick") == 0) || (quick && *quick == '1'))
        files = 1000;
    return webdav_client_listing_bench::run(files);
}
