// The WebDAV client's operations against curl on the same Apache mod_dav
// (loopback), in one run, figures and ratios side by side:
//
// - download: a file of N MiB through MPWebDAVDownloadOperation (GET as a
//   download task, then the move into place) against `curl -o`; wall time
//   and peak resident memory of each (ours above what the process had
//   before: it stays flat, the body never sits in memory whole);
// - upload: the same file through MPWebDAVUploadOperation (the folder's
//   listing, the temporary copy, the PUT) against `curl -T`; ours with the
//   copy, and without it (the copy's own time, measured alone on the same
//   file, taken off);
// - name choice: the upload's choice of a free name among 10,000 listed
//   files of which "a.pdf" and "a (1).pdf" … "a (100).pdf" are taken,
//   against one pass over a std::unordered_set of the names; the same
//   answer is asserted.
//
// STEWARD_BENCH_WEBDAV_MIB sets the file size (default 1024 MiB);
// STEWARD_BENCH_QUICK=1 makes it 64 MiB and the listing 1,000 files.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVDownloadOperation.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVUploadOperation.h"
#include "bench/support/ProcessMemory.h"
#include "core/files/NSFileManager+MPExtension.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/ApacheDAVServer.h"
#include "tests/support/ChildProcess.h"

// Times the client's transfers and name choice beside reference runs on one local server; a failed
// transfer or a byte difference ends the run with status 1. main settles the quick setting and
// hands it to run, which writes the served file, starts Apache, then does the download rounds, the
// upload rounds and last the name choice. That order matters, because the uploads send the file
// the download rounds left in the work folder. Client operations go through runOperation on this
// process's run loop and curl goes through runMeasured as a child process; both fill a Measured,
// which run folds into the best figures.
extern char** environ;

namespace webdav_operations_bench {

using Clock = std::chrono::steady_clock;
using platform::URL;

// Uses the steady clock, so a change of the system time during a round cannot bend a figure.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Zero seconds means "no round yet" to keepBest in run. The peak depends on who filled it: growth
// over the starting size from runOperation, the whole process from runMeasured.
struct Measured {
    double seconds { 0 };
    long peakKiB { 0 };
};

// A program run to its end under GNU time: wall time and peak resident
// size of the program alone.
bool runMeasured(const std::vector<std::string>& program, const std::string& peakFile, Measured& out)
{
    // The peak goes to a file of its own through -o, so it cannot mix with what the program
    // prints.
    std::vector<std::string> argv { "/usr/bin/time", "-f", "%M", "-o", peakFile };
    argv.insert(argv.end(), program.begin(), program.end());
    // These pointers reach into the strings of argv, so argv must stay unchanged until the spawn
    // call has returned.
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is dropped; the child's error messages still reach the terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so any value but zero means there is no child
    // to wait for.
    if (spawned != 0)
        return false;
    int status = 0;
    // GNU time exits with the status of the program it ran, so a failing curl ends here too, with
    // the caller's figures untouched.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    out.seconds = secondsSince(start);
    out.peakKiB = std::atol(testsupport::readFile(peakFile).c_str());
    return true;
}

// Runs an operation to its end on this (the main) thread.
class Ending : public MPWebDAVDownloadOperationDelegate, public MPWebDAVUploadOperationDelegate {
public:
    // One override answers for both delegate interfaces. It only records the failure; the wait in
    // runOperation ends through the running observer.
    void operationDidFailWithError(MPWebDAVOperation&, const platform::Error& error) override
    {
        std::fprintf(stderr, "operation failed: %s\n", error.localizedDescription().c_str());
        failed = true;
    }
    bool failed { false };
};

// True only if the operation stopped running before the wait gave up and reported no error. On a
// timeout the figures are left as they were.
bool runOperation(const std::shared_ptr<MPWebDAVOperation>& operation, Measured& out)
{
    auto ending = std::make_shared<Ending>();
    operation->setDelegate(std::shared_ptr<MPWebDAVOperationDelegate>(ending));
    // The same login as the credentials string that run gives to curl; change both together.
    operation->setupCredential(std::make_shared<MPCloudStorageCredential>("user", "secret"));
    // The observer is added before start, so even an operation that stops at once is noticed.
    bool ended = false;
    (void)operation->addRunningObserver([&](MPWebDAVOperation&, bool running) { ended = !running; });
    // The resident size is read first, then the high-water mark is reset, or a peak from an
    // earlier round would count here. With 40,000 KiB before and a mark of 46,000 after, the
    // figure is 6,000.
    const long before = benchsupport::statusKiB("VmRSS:");
    benchsupport::resetPeakMemory();
    const auto start = Clock::now();
    operation->start();
    if (!platform::testing::spinUntil([&] { return ended; }, 3600))
        return false;
    out.seconds = secondsSince(start);
    out.peakKiB = benchsupport::statusKiB("VmHWM:") - before;
    return !ending->failed;
}

// cmp exits with 0 only for identical bytes, so a missing file also counts as different. Callers
// run it after the time is taken, which keeps its cost out of the figures.
bool sameFiles(const std::string& a, const std::string& b)
{
    return testsupport::runCommand({ "cmp", a, b }) == 0;
}

// The name choice: responses of a folder listing decoded from a document
// written here, the upload's choice, and the reference pass.
int nameChoice(int entries)
{
    // Counts the numbered names only. With the plain "a.pdf" 101 names are taken, hence the taken
    // + 1 printed below, and the first free number is 101.
    const int taken = 100;
    std::string xml = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">";
    auto add = [&](const std::string& href, bool folder) {
        xml += "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop>";
        xml += folder ? "<D:resourcetype><D:collection/></D:resourcetype>" : "<D:resourcetype/><D:getcontentlength>1</D:getcontentlength>";
        xml += "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
    };
    // A Depth 1 answer also holds the folder itself, so the document does too.
    add("/dav/up/", true);
    std::vector<std::string> names;
    names.push_back("a.pdf");
    for (int n = 1; n <= taken; ++n)
        names.push_back("a (" + std::to_string(n) + ").pdf");
    // Starts at the 101 names already there, so entries is the total: 1,000 entries add "report
    // 00101.pdf" to "report 00999.pdf".
    for (int i = static_cast<int>(names.size()); i < entries; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "report %05d.pdf", i);
        names.push_back(name);
    }
    // Spaces are the only characters escaped: "a (1).pdf" becomes "a%20(1).pdf" in the href. The
    // plain names stay in the list for the reference set.
    for (const auto& name : names) {
        std::string escaped;
        for (char c : name)
            escaped += c == ' ' ? std::string("%20") : std::string(1, c);
        add("/dav/up/" + escaped, false);
    }
    xml += "</D:multistatus>";
    auto multistatus = MPWebDAVOMMultistatus::multistatusWithXMLData(platform::dataFromString(xml));
    if (!multistatus || !multistatus->responses()) {
        std::fprintf(stderr, "the listing does not decode\n");
        return 1;
    }
    // Never started here; it serves only to ask for a free name when "a.pdf" is wanted.
    auto operation = MPWebDAVUploadOperation::create(*URL::parse("http://dav.example.com/dav/up/a.pdf"),
        *URL::parse("http://dav.example.com/dav/"), URL::fileURLWithPath("/nonexistent"));
    // Filtered once, ahead of the rounds, so this step is not part of our time.
    const auto filtered = MPWebDAVUploadOperation::filteredResponsesWithResponses(*multistatus->responses());

    const int rounds = 20;
    double ours = 1e9, reference = 1e9;
    std::string oursAnswer, referenceAnswer;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        oursAnswer = operation->uniqueResourceURLInResponses(filtered).lastPathComponent();
        ours = std::min(ours, secondsSince(start));

        // Building the set is timed along with the search. The search starts at 1 without trying
        // "a.pdf", finds 1 to 100 taken and stops at 101.
        start = Clock::now();
        std::unordered_set<std::string> set(names.begin(), names.end());
        std::string answer;
        for (long n = 1;; ++n) {
            answer = "a (" + std::to_string(n) + ").pdf";
            if (!set.contains(answer))
                break;
        }
        referenceAnswer = answer;
        reference = std::min(reference, secondsSince(start));
    }
    // The fixed answer is checked as well, since two equal but wrong names would pass the
    // comparison alone.
    if (oursAnswer != referenceAnswer || oursAnswer != "a (101).pdf") {
        std::fprintf(stderr, "different names: %s and %s\n", oursAnswer.c_str(), referenceAnswer.c_str());
        return 1;
    }
    std::printf("name choice among %d files, %d taken (best of %d): answer \"%s\"\n", entries, taken + 1, rounds, oursAnswer.c_str());
    std::printf("  %-44s %9.3f ms\n", "ours (match, taken names decoded, search)", ours * 1e3);
    std::printf("  %-44s %9.3f ms\n", "one pass over a std::unordered_set", reference * 1e3);
    std::printf("  ratio ours / reference: %.2f\n", ours / reference);
    return 0;
}

int run(bool quick)
{
    // A positive size in the environment wins over quick: quick with 256 moves 256 MiB but still
    // lists 1,000 files. Text that is no number reads as 0 and keeps the default.
    long mib = quick ? 64 : 1024;
    if (const char* size = std::getenv("STEWARD_BENCH_WEBDAV_MIB"); size && std::atol(size) > 0)
        mib = std::atol(size);

    testsupport::ApacheDAVOptions options;
    options.authentication = testsupport::ApacheDAVOptions::Authentication::Basic;
    // The upload's size is set from outside, so the server must not cap the request body.
    options.unlimitedRequestBody = true;
    testsupport::ApacheDAVServer apache(options);
    // A PUT into a folder that does not exist is refused by WebDAV, so the upload's target folder
    // is made beforehand.
    std::filesystem::create_directories(apache.documents() + "/up");
    // The served file: bytes that differ along it, written once.
    {
        const std::string path = apache.documents() + "/big.bin";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return 1;
        // The block number shifts the pattern, so neighbouring blocks differ and swapping them
        // would show in cmp: byte 1 is 131 >> 3 = 16 in block 0 and 138 >> 3 = 17 in block 1.
        std::vector<unsigned char> block(1 << 20);
        for (long m = 0; m < mib; ++m) {
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<unsigned char>((i * 131 + std::size_t(m) * 7) >> 3);
            std::fwrite(block.data(), 1, block.size(), file);
        }
        std::fclose(file);
    }
    if (!apache.start()) {
        std::fprintf(stderr, "Apache did not start: %s\n", apache.reason().c_str());
        return 1;
    }
    testsupport::TemporaryDirectory work("bench-webdav-operations");
    const std::string served = apache.documents() + "/big.bin";
    const std::string repository = apache.url("/");
    const std::string credentials = "user:secret";

    const int rounds = 3;
    // Keeps the least time and the largest peak separately, so they may come from different
    // rounds: 3 s with 50 KiB and 2 s with 70 KiB give 2 s and 70 KiB.
    auto keepBest = [](Measured& best, const Measured& round) {
        if (best.seconds == 0 || round.seconds < best.seconds)
            best.seconds = round.seconds;
        best.peakKiB = std::max(best.peakKiB, round.peakKiB);
    };

    // ---- download
    Measured ours, curl;
    // This file outlives the loop as the input of the uploads, while curl's copy is removed after
    // each round.
    const std::string ourOutput = work.file("ours.bin");
    const std::string curlOutput = work.file("curl.bin");
    for (int round = 0; round < rounds; ++round) {
        Measured one;
        auto download = MPWebDAVDownloadOperation::create(*URL::parse(apache.url("/big.bin")), *URL::parse(repository),
            URL::fileURLWithPath(ourOutput));
        if (!runOperation(download, one) || !sameFiles(served, ourOutput)) {
            std::fprintf(stderr, "our download failed\n");
            return 1;
        }
        // Must come before curl's run, which overwrites the same variable.
        keepBest(ours, one);
        // With -f curl fails on an HTTP error instead of saving the error page as the file.
        if (!runMeasured({ "curl", "-s", "-f", "-u", credentials, "-o", curlOutput, apache.url("/big.bin") }, work.file("peak"), one)
            || !sameFiles(served, curlOutput)) {
            std::fprintf(stderr, "curl's download failed\n");
            return 1;
        }
        keepBest(curl, one);
        std::filesystem::remove(curlOutput);
    }
    std::printf("download of %ld MiB from Apache mod_dav (loopback, Basic), best of %d\n", mib, rounds);
    std::printf("  %-44s %8.2f s, %7.1f MiB/s, %7ld KiB peak above start\n", "ours (MPWebDAVDownloadOperation)", ours.seconds,
        double(mib) / ours.seconds, ours.peakKiB);
    std::printf("  %-44s %8.2f s, %7.1f MiB/s, %7ld KiB peak (whole process)\n", "curl -o", curl.seconds, double(mib) / curl.seconds,
        curl.peakKiB);
    std::printf("  ratio ours / curl: %.2f (goal 1.2)\n", ours.seconds / curl.seconds);

    // ---- upload (the downloaded copy is the input)
    Measured oursUp, curlUp;
    double copySeconds = 1e9;
    const std::string uploaded = apache.documents() + "/up/big.bin";
    for (int round = 0; round < rounds; ++round) {
        // Frees the name for this round. Were it still taken, the upload could choose another name
        // and the comparison would read the previous round's file. In the first round there is
        // nothing to remove, which is no error.
        std::filesystem::remove(uploaded);
        Measured one;
        auto upload = MPWebDAVUploadOperation::create(*URL::parse(apache.url("/up/big.bin")), *URL::parse(repository),
            URL::fileURLWithPath(ourOutput));
        const bool done = runOperation(upload, one);
        upload.reset();
        if (!done || !sameFiles(ourOutput, uploaded)) {
            std::fprintf(stderr, "our upload failed\n");
            return 1;
        }
        keepBest(oursUp, one);
        // The copy alone, on the same file.
        const auto copyStart = Clock::now();
        auto copy = NSFileManager_MPExtension::createTemporaryFile(ourOutput);
        copySeconds = std::min(copySeconds, secondsSince(copyStart));
        if (!copy) {
            std::fprintf(stderr, "the copy failed\n");
            return 1;
        }
        // Removes the folder around the copy, not just the copy, so it depends on that folder
        // holding nothing else of use.
        platform::FileManager::removeItem(platform::FileManager::deletingLastPathComponent(copy->path)).ignore("bench clean-up");
        // curl writes under a name of its own, so it never takes the one our upload wants; later
        // rounds overwrite its file.
        if (!runMeasured({ "curl", "-s", "-f", "-u", credentials, "-T", ourOutput, apache.url("/up/curl.bin") }, work.file("peak"), one)
            || !sameFiles(ourOutput, apache.documents() + "/up/curl.bin")) {
            std::fprintf(stderr, "curl's upload failed\n");
            return 1;
        }
        keepBest(curlUp, one);
    }
    std::printf("upload of %ld MiB to Apache mod_dav (loopback, Basic), best of %d\n", mib, rounds);
    std::printf("  %-44s %8.2f s, %7.1f MiB/s, %7ld KiB peak above start\n", "ours (listing, temporary copy, PUT)", oursUp.seconds,
        double(mib) / oursUp.seconds, oursUp.peakKiB);
    // The difference of two separate minima: a best upload of 3 s and a best copy of 1 s print 2
    // s, even if they come from different rounds.
    std::printf("  %-44s %8.2f s (the copy alone: %.2f s)\n", "ours without the copy", oursUp.seconds - copySeconds, copySeconds);
    std::printf("  %-44s %8.2f s, %7.1f MiB/s, %7ld KiB peak (whole process)\n", "curl -T", curlUp.seconds,
        double(mib) / curlUp.seconds, curlUp.peakKiB);
    std::printf("  ratio ours / curl: %.2f with the copy, %.2f without\n", oursUp.seconds / curlUp.seconds,
        (oursUp.seconds - copySeconds) / curlUp.seconds);

    // Its status becomes the result of the whole run, so a wrong name fails the program even after
    // good transfers.
    return nameChoice(quick ? 1000 : 10000);
}

} // namespace webdav_operations_bench

int main(int argc, char** argv)
{
    // Quick holds if the first argument is exactly --quick or the variable's value begins with 1.
    // The argument count is tested first, as argv[1] is null when no argument is given.
    const char* quick = std::getenv("STEWARD_BENCH_QUICK");
    return webdav_operations_bench::run((argc > 1 && std::strcmp(argv[1], "--quick") == 0) || (quick && *quick == '1'));
}
