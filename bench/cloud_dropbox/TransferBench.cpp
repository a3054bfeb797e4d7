// A 10,000-entry Dropbox folder listed through the REST client (the answer
// read and every entry decoded) against curl fetching the same page, and a
// 1 GiB file downloaded through the REST client against "curl -o", from
// the same Dropbox simulator in one run. The simulator runs in a child
// process, so this process's peak memory is the client's alone: it is
// printed before and after the download (goal: flat). Ratios' goals: 1.5x
// for the listing, 1.2x for the download.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/CloudServiceSettings.h"
#include "platform/cloud/OAuth2Client.h"
#include "platform/cloud/dropbox/DropboxRESTClient.h"
#include "platform/cloud/dropbox/DropboxSession.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLSession.h"
#include "tests/support/cloud/dropbox/DropboxSimulator.h"

namespace bench_dropbox_transfer {

constexpr int kEntries = 10000;
// STEWARD_BENCH_DROPBOX_MIB may ask for a smaller file (a quick look).
const std::size_t kFileBytes = [] {
    const char* text = std::getenv("STEWARD_BENCH_DROPBOX_MIB");
    return (text ? std::size_t(std::atol(text)) : std::size_t(1024)) << 20;
}();

using testsupport::cloud::DropboxSimulator;

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

struct Recorder : platform::dropbox::DropboxRESTClientDelegate {
    std::size_t entries { 0 };
    bool done { false };
    bool failed { false };
    void restClientLoadedMetadata(platform::dropbox::DropboxRESTClient&, const platform::dropbox::DropboxMetadata& metadata) override
    {
        entries = metadata.contents ? metadata.contents->size() : 0;
        done = true;
    }
    void restClientLoadMetadataFailedWithError(platform::dropbox::DropboxRESTClient&, const platform::Error& error) override { fail(error); }
    void restClientLoadedFile(platform::dropbox::DropboxRESTClient&, const std::string&, const std::optional<std::string>&) override { done = true; }
    void restClientLoadFileFailedWithError(platform::dropbox::DropboxRESTClient&, const platform::Error& error) override { fail(error); }
    void fail(const platform::Error& error)
    {
        std::fprintf(stderr, "request failed: %s\n", error.localizedDescription().c_str());
        failed = done = true;
    }
};

// The child: the simulator with the folder and the file; tells the parent
// its address, certificate and a token, and serves until the parent closes
// the pipe.
[[noreturn]] void serve(int toParent, int fromParent)
{
    DropboxSimulator simulator;
    for (int index = 0; index < kEntries; ++index)
        simulator.addFile("/Big/document " + std::to_string(index) + ".pdf", "", 1797413400 + index);
    simulator.addFile("/large.bin", std::string(kFileBytes, 'x'));
    if (!simulator.start())
        std::_Exit(1);
    const auto tokens = simulator.service().issueTokens();
    const std::string message = simulator.baseURL() + "\n" + tokens.accessToken + "\n" + simulator.service().certificatePEM();
    (void)!write(toParent, message.data(), message.size());
    close(toParent);
    char byte;
    while (read(fromParent, &byte, 1) > 0) { }
    simulator.stop();
    std::_Exit(0);
}

} // namespace bench_dropbox_transfer

int main()
{
    using namespace bench_dropbox_transfer;
    int up[2];
    int down[2];
    if (pipe(up) != 0 || pipe(down) != 0)
        return 1;
    const pid_t child = fork();
    if (child == 0) {
        close(up[0]);
        close(down[1]);
        serve(up[1], down[0]);
    }
    close(up[1]);
    close(down[0]);
    std::string message;
    char buffer[4096];
    for (ssize_t got; (got = read(up[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(got));
    close(up[0]);
    const auto first = message.find('\n');
    const auto second = message.find('\n', first + 1);
    if (first == std::string::npos || second == std::string::npos) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    const std::string base = message.substr(0, first);
    const std::string token = message.substr(first + 1, second - first - 1);
    const std::string pem = message.substr(second + 1);

    // This process: a container of its own, the simulator trusted, the
    // settings pointed at it and the token kept for the user.
    const std::string folder = std::filesystem::temp_directory_path() / ("bench_dropbox_transfer_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder + "/keychain");
    platform::Container::setRoot(folder);
    platform::UserDefaults::resetStandardUserDefaults();
    auto keychain = platform::Keychain::fileStore(folder + "/keychain");
    platform::cloud::CloudSecrets::setKeychain(keychain.get());
    platform::URLSession::setAdditionalTrustedCertificatesForTesting(pem);
    using Entry = platform::cloud::CloudSettingsKeys::Entry;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    for (auto entry : { Entry::APIBaseURL, Entry::ContentBaseURL })
        (void)defaults->setObject(platform::Value(base), platform::cloud::CloudSettingsKeys::key(platform::cloud::CloudService::Dropbox, entry));
    platform::cloud::OAuth2Tokens tokens;
    tokens.account = DropboxSimulator::kUserId;
    tokens.accessToken = token;
    (void)platform::cloud::CloudSecrets::setSecret("cloud.Dropbox", tokens.account, tokens.encoded());
    auto session = platform::dropbox::DropboxSession::create(DropboxSimulator::kAppKey, DropboxSimulator::kAppSecret, platform::dropbox::kDropboxRootDropbox);
    auto client = platform::dropbox::DropboxRESTClient::create(session, std::string(DropboxSimulator::kUserId));
    auto recorder = std::make_shared<Recorder>();
    client->setDelegate(recorder);
    const std::string curl = "curl -s -k -H 'Authorization: Bearer " + token + "' ";
    int status = 0;

    // The listing: best of three each.
    double ours = 1e9;
    double theirs = 1e9;
    for (int round = 0; round < 3; ++round) {
        recorder->done = false;
        auto start = std::chrono::steady_clock::now();
        client->loadMetadata("/Big");
        (void)platform::testing::spinUntil([&] { return recorder->done; }, 600);
        ours = std::min(ours, seconds(start));
        if (recorder->failed || recorder->entries != kEntries) {
            std::fprintf(stderr, "the listing gave %zu entries\n", recorder->entries);
            status = 1;
        }
        start = std::chrono::steady_clock::now();
        status |= std::system((curl + "-o /dev/null '" + base + "/metadata/dropbox/Big?list=true'").c_str());
        theirs = std::min(theirs, seconds(start));
    }
    std::printf("listing of %d entries  ours %7.3f s  curl %7.3f s  ratio %5.2fx (goal <= 1.5x)\n", kEntries, ours, theirs, ours / theirs);

    // The download.
    const long before = peakMegabytes();
    recorder->done = false;
    auto start = std::chrono::steady_clock::now();
    client->loadFile("/large.bin", folder + "/ours.bin");
    (void)platform::testing::spinUntil([&] { return recorder->done; }, 1800);
    const double ourDownload = seconds(start);
    const long after = peakMegabytes();
    const auto ourBytes = std::filesystem::exists(folder + "/ours.bin") ? std::filesystem::file_size(folder + "/ours.bin") : 0;
    std::filesystem::remove(folder + "/ours.bin");
    start = std::chrono::steady_clock::now();
    status |= std::system((curl + "-w 'curl: first byte after %{time_starttransfer} s\\n' -o '" + folder + "/curl.bin' '" + base + "/files/dropbox/large.bin'").c_str());
    const double curlDownload = seconds(start);
    const auto curlBytes = std::filesystem::exists(folder + "/curl.bin") ? std::filesystem::file_size(folder + "/curl.bin") : 0;
    if (recorder->failed || ourBytes != kFileBytes || curlBytes != kFileBytes) {
        std::fprintf(stderr, "downloads gave %zu and %zu bytes\n", static_cast<std::size_t>(ourBytes), static_cast<std::size_t>(curlBytes));
        status = 1;
    }
    std::printf("%zu MiB download  ours %7.2f s  curl -o %7.2f s  ratio %5.2fx (goal <= 1.2x)  peak memory %ld MB before, %ld MB after\n",
        kFileBytes >> 20, ourDownload, curlDownload, ourDownload / curlDownload, before, after);

    client.reset();
    platform::cloud::CloudSecrets::setKeychain(nullptr);
    std::filesystem::remove_all(folder);
    close(down[1]);
    int childStatus = 0;
    waitpid(child, &childStatus, 0);
    return status == 0 ? 0 : 1;
}
