// 1,000 small GETs to a loopback nginx through our URL sessions, with 1 and
// with 5 tasks in flight, against libcurl's multi interface used directly in
// the same run (same keep-alive, same concurrency); then a 1 GiB download to
// a file, printing the process's peak resident memory before and after.
// Beside each time goes the processor time this process spent (nginx runs
// apart), which a busy machine disturbs far less than the elapsed time.
#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/support/Stopwatch.h"
#include "platform/net/URLSession.h"
#include "tests/support/WebServers.h"

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

// Two functions fetch the same URL kRequests times and return a Timing: one drives URLSession
// tasks from the current run loop, the other drives easy handles on one curl multi handle. Each
// starts a new request as an earlier one completes, so the number in flight holds steady until the
// last requests have been started. main alternates the two and compares their best rounds, then
// reuses Counter for one large download and reads the peak memory on either side of it. The server
// has to be running first, since it supplies the URLs and the folder for the large file.
constexpr int kRequests = 1000;

using benchsupport::best;
using benchsupport::Stopwatch;
using benchsupport::Timing;

class Counter : public URLSessionDelegate {
public:
    int completed { 0 };
    int failed { 0 };
    std::size_t bytes { 0 };
    // Runs last in each completion, after the counts are updated, so it can rely on completed. The
    // download leaves it empty.
    std::function<void()> next;
    std::string downloaded;

    void didReceiveData(URLSession&, URLSessionDataTask&, const Data& data) override { bytes += data.size(); }
    void didFinishDownloadingToURL(URLSession&, URLSessionDownloadTask&, const URL& location) override
    {
        // Assigned rather than added, because the size is taken from the finished file on disk.
        bytes = static_cast<std::size_t>(std::filesystem::file_size(location.path()));
    }
    // A failed task counts as completed too, so the loops that wait on completed still end when
    // requests fail.
    void didCompleteWithError(URLSession&, URLSessionTask&, const std::optional<Error>& error) override
    {
        ++completed;
        if (error)
            ++failed;
        if (next)
            next();
    }
};

Timing oursSeconds(const std::string& url, int concurrency)
{
    auto counter = std::make_shared<Counter>();
    auto session = URLSession::create({}, counter);
    int started = 0;
    auto startOne = [&] {
        // With 5 in flight, completion 995 starts request 1,000; completions 996 to 999 then come
        // here and start nothing.
        if (started >= kRequests)
            return;
        ++started;
        session->dataTaskWithRequest(URLRequest::requestWithURL(URL::parse(url)))->resume();
    };
    // The last completion stops the run loop, so the wait below need not run to its limit.
    counter->next = [&] {
        if (counter->completed == kRequests)
            RunLoop::current()->stop();
        startOne();
    };
    Stopwatch stopwatch;
    for (int i = 0; i < concurrency; ++i)
        startOne();
    while (counter->completed < kRequests)
        RunLoop::current()->runInMode(kDefaultRunLoopMode, 30);
    Timing timing = stopwatch.elapsed();
    // The closure holds references to locals of this function, while the counter is shared with
    // the session. Clearing it keeps a later callback from reaching them once the function
    // returns.
    counter->next = nullptr;
    session->finishTasksAndInvalidate();
    if (counter->failed)
        std::printf("  (ours: %d failures)\n", counter->failed);
    return timing;
}

size_t discard(char*, size_t size, size_t count, void* bytes)
{
    *static_cast<std::size_t*>(bytes) += size * count;
    // libcurl takes any other count as a write error and aborts the transfer.
    return size * count;
}

Timing curlSeconds(const std::string& url, int concurrency)
{
    CURLM* multi = curl_multi_init();
    std::size_t bytes = 0;
    std::vector<CURL*> handles;
    auto add = [&](CURL* easy) {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bytes);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_multi_add_handle(multi, easy);
    };
    int started = 0, completed = 0;
    Stopwatch stopwatch;
    for (int i = 0; i < concurrency; ++i, ++started)
        add(curl_easy_init());
    while (completed < kRequests) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        // One perform call can finish several transfers, so the queue is emptied before polling
        // again.
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            // Copied out first, because the message is no longer valid once its handle is removed
            // from the multi handle.
            CURL* easy = message->easy_handle;
            curl_multi_remove_handle(multi, easy);
            ++completed;
            if (started < kRequests) {
                ++started;
                // The handle had to be removed before it could be added again; the multi handle
                // keeps the open connection for it.
                add(easy);
            } else {
                handles.push_back(easy);
            }
        }
        // Skipped after the last completion, when nothing is left to wait for and the poll could
        // add up to a second to the time.
        if (completed < kRequests)
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    Timing timing = stopwatch.elapsed();
    for (CURL* easy : handles)
        curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    return timing;
}

long peakResidentKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives this in KiB. It is a high-water mark that does not fall, so growth shows only
    // what exceeds the peak of the GET rounds.
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    bool getsOnly = argc > 1 && std::string(argv[1]) == "--gets-only";
    testsupport::NginxServer nginx;
    if (!nginx.start()) {
        std::fprintf(stderr, "bench_net_urlsession: %s\n", nginx.reason().c_str());
        return 1;
    }
    std::string url = nginx.url("/files/hello.txt");
    std::printf("URL loading, %d small GETs to loopback nginx\n", kRequests);
    for (int concurrency : { 1, 5 }) {
        // Warm both paths once, then alternate five rounds and keep each best.
        oursSeconds(url, concurrency);
        curlSeconds(url, concurrency);
        Timing ours { 1e9, 1e9 }, direct { 1e9, 1e9 };
        for (int round = 0; round < 5; ++round) {
            ours = best(ours, oursSeconds(url, concurrency));
            direct = best(direct, curlSeconds(url, concurrency));
        }
        std::printf("  %d in flight: ours %.3f s, libcurl multi %.3f s, ratio %.2f (goal <= 1.50); "
                    "processor time ours %.3f s, libcurl %.3f s, ratio %.2f\n",
            concurrency, ours.seconds, direct.seconds, ours.seconds / direct.seconds, ours.cpuSeconds, direct.cpuSeconds,
            ours.cpuSeconds / direct.cpuSeconds);
    }

    if (getsOnly)
        return 0;
    const std::uintmax_t size = 1ull << 30;
    {
        // Creates the empty file that resize_file needs; extending it then makes it read as zeros
        // without writing a gigabyte.
        std::ofstream out(nginx.files() + "/big.bin", std::ios::binary);
    }
    std::filesystem::resize_file(nginx.files() + "/big.bin", size);
    long before = peakResidentKiB();
    auto counter = std::make_shared<Counter>();
    auto session = URLSession::create({}, counter);
    auto begin = Clock::now();
    session->downloadTaskWithRequest(URLRequest::requestWithURL(URL::parse(nginx.url("/files/big.bin"))))->resume();
    // No next is set here, so nothing stops the run loop; short slices bring control back to this
    // test.
    while (counter->completed < 1)
        RunLoop::current()->runInMode(kDefaultRunLoopMode, 0.1, true);
    double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    long after = peakResidentKiB();
    // Each figure is cut to whole MiB by itself: 2047 and 2048 KiB print as 1 and 2 with growth 0.
    std::printf("1 GiB download to file: %s, %zu bytes in %.2f s; peak resident %ld MiB before, %ld MiB after (growth %ld MiB)\n",
        counter->failed ? "FAILED" : "ok", counter->bytes, seconds, before / 1024, after / 1024, (after - before) / 1024);
    std::filesystem::remove(nginx.files() + "/big.bin");
    return counter->failed ? 1 : 0;
}
