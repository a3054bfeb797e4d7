// A 10,000-entry Dropbox folder listed through the REST client (the answer
// read and every entry decoded) against curl fetching the same page, and a
// 1 GiB file downloaded through the REST client against "curl -o", from
// the same Dropbox simulator in one run. The simulator runs in a child
// process, so this process's peak memory is the client's alone: it is
// printed before and after the downloads (goal: flat). Each side's best
// of three turns. Ratios' goals: 1.5x for the listing, 1.2x for the
// download.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/ChildCloudService.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/CloudServiceSettings.h"
#include "platform/cloud/OAuth2Client.h"
#include "platform/cloud/dropbox/DropboxRESTClient.h"
#include "platform/cloud/dropbox/DropboxSession.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/cloud/dropbox/DropboxSimulator.h"

namespace bench_dropbox_transfer {

constexpr int kEntries = 10000;
// STEWARD_BENCH_DROPBOX_MIB may ask for a smaller file (a quick look).
const std::size_t kFileBytes = [] {
    const char* text = std::getenv("STEWARD_BENCH_DROPBOX_MIB");
    return (text ? std::size_t(std::atol(text)) : std::size_t(1024)) << 20;
}();

using testsupport::cloud::DropboxSimulator;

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

// The child: the simulator with the folder and the file.
void serve(const benchsupport::ChildCloudService::HandOver& handOver)
{
    DropboxSimulator simulator;
    for (int index = 0; index < kEntries; ++index)
        simulator.addFile("/Big/document " + std::to_string(index) + ".pdf", "", 1797413400 + index);
    simulator.addFile("/large.bin", std::string(kFileBytes, 'x'));
    if (!simulator.start())
        return;
    handOver({ simulator.baseURL(), simulator.service().issueTokens().accessToken, simulator.service().certificatePEM(), {} });
    simulator.stop();
}

} // namespace bench_dropbox_transfer

int main()
{
    using namespace bench_dropbox_transfer;
    auto service = benchsupport::ChildCloudService::start("bench_dropbox_transfer", serve);
    if (!service)
        return 1;
    const std::string base = service->address().baseURL;
    const std::string token = service->address().accessToken;
    const std::string folder = service->folder();

    // The settings pointed at the simulator and the token kept for the user.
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
    const std::string curl = service->curl();
    int status = 0;

    // The listing: best of three each.
    auto listing = benchsupport::bestOfTurns(
        3,
        [&] {
            recorder->done = false;
            client->loadMetadata("/Big");
            (void)platform::testing::spinUntil([&] { return recorder->done; }, 600);
            if (recorder->failed || recorder->entries != kEntries)
                std::fprintf(stderr, "the listing gave %zu entries\n", recorder->entries);
            return !recorder->failed && recorder->entries == kEntries;
        },
        [&] { return std::system((curl + "-o /dev/null '" + base + "/metadata/dropbox/Big?list=true'").c_str()) == 0; });
    if (!listing)
        status = 1;
    else
        std::printf("listing of %d entries  ours %7.3f s  curl %7.3f s  ratio %5.2fx (goal <= 1.5x)\n", kEntries, listing->ours, listing->reference,
            listing->ours / listing->reference);

    // The download: best of three each, every file removed before the next.
    const long before = benchsupport::peakMegabytes();
    const std::string ourFile = folder + "/ours.bin";
    const std::string curlFile = folder + "/curl.bin";
    auto download = benchsupport::bestOfTurns(
        3,
        [&] {
            recorder->done = false;
            client->loadFile("/large.bin", ourFile);
            (void)platform::testing::spinUntil([&] { return recorder->done; }, 1800);
            const auto bytes = benchsupport::fileBytes(ourFile);
            std::filesystem::remove(ourFile);
            if (recorder->failed || bytes != kFileBytes)
                std::fprintf(stderr, "our download gave %zu bytes\n", static_cast<std::size_t>(bytes));
            return !recorder->failed && bytes == kFileBytes;
        },
        [&] { return benchsupport::referenceDownloaded(curl + "-o '" + curlFile + "' '" + base + "/files/dropbox/large.bin'", curlFile, kFileBytes); });
    const long after = benchsupport::peakMegabytes();
    if (!download)
        status = 1;
    else
        benchsupport::printDownload("", kFileBytes, "curl -o", *download, before, after);

    client.reset();
    service.reset();
    return status == 0 ? 0 : 1;
}
