// A 1 GiB file downloaded through the Box client (the file's content into
// a file beside the destination, moved into place) against "curl -o" of the
// same content address, from the same Box simulator in one run. The
// simulator runs in a child process, so this process's peak memory is the
// client's alone: it is printed before and after the downloads (goal:
// flat). Each side's best of three turns. The ratio's goal: 1.2x.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/support/ChildCloudService.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/CloudServiceSettings.h"
#include "platform/cloud/OAuth2Tokens.h"
#include "platform/cloud/box/BoxServiceClient.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/cloud/box/BoxSimulator.h"

namespace bench_cloud_box_download {

// STEWARD_BENCH_BOX_MIB may ask for a smaller file (a quick look).
const std::size_t kFileBytes = [] {
    const char* text = std::getenv("STEWARD_BENCH_BOX_MIB");
    return (text ? std::size_t(std::atol(text)) : std::size_t(1024)) << 20;
}();

using testsupport::cloud::BoxSimulator;

// The child: the large file at the top of the account; hands over its id.
void serve(const benchsupport::ChildCloudService::HandOver& handOver)
{
    BoxSimulator simulator;
    const std::string file = simulator.addFile("0", "large.bin", std::string(kFileBytes, 'x'));
    if (!simulator.start())
        return;
    handOver({ simulator.core().baseURL(), simulator.core().issueTokens().accessToken, simulator.core().certificatePEM(), { file } });
    simulator.stop();
}

} // namespace bench_cloud_box_download

int main()
{
    using namespace bench_cloud_box_download;
    auto child = benchsupport::ChildCloudService::start("bench_cloud_box_download", serve);
    if (!child || child->address().ids.size() != 1)
        return 1;
    const std::string base = child->address().baseURL;
    const std::string fileId = child->address().ids[0];

    // The settings pointed at the simulator and the token kept for the
    // client's account.
    using platform::cloud::CloudService;
    using Entry = platform::cloud::CloudSettingsKeys::Entry;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    (void)defaults->setObject(platform::Value(base + BoxSimulator::kAPIPath), platform::cloud::CloudSettingsKeys::key(CloudService::Box, Entry::APIBaseURL));
    (void)defaults->setObject(platform::Value(base + BoxSimulator::kUploadPath), platform::cloud::CloudSettingsKeys::key(CloudService::Box, Entry::ContentBaseURL));
    platform::cloud::OAuth2Tokens tokens;
    tokens.account = platform::cloud::kDefaultAccount;
    tokens.accessToken = child->address().accessToken;
    (void)platform::cloud::CloudSecrets::setSecret("cloud.Box", tokens.account, tokens.encoded());
    auto client = platform::box::ServiceClient::create();
    const std::string curl = child->curl();
    int status = 0;

    const long before = benchsupport::peakMegabytes();
    const std::string ourFile = child->folder() + "/ours.bin";
    const std::string curlFile = child->folder() + "/curl.bin";
    const std::string content = base + BoxSimulator::kAPIPath + "/files/" + fileId + "/content";
    auto download = benchsupport::bestOfTurns(
        3,
        [&] {
            std::optional<std::optional<platform::Error>> outcome;
            auto request = client->fileDownloadRequest(fileId, ourFile, [&](std::optional<platform::Error> error) { outcome = std::move(error); });
            request->perform();
            (void)platform::testing::spinUntil([&] { return outcome.has_value(); }, 1800);
            const auto bytes = benchsupport::fileBytes(ourFile);
            std::filesystem::remove(ourFile);
            const bool ok = outcome && !*outcome && bytes == kFileBytes;
            if (!ok)
                std::fprintf(stderr, "our download gave %zu bytes%s\n", static_cast<std::size_t>(bytes),
                    outcome && *outcome ? (" (" + (*outcome)->localizedDescription() + ")").c_str() : "");
            return ok;
        },
        [&] { return benchsupport::referenceDownloaded(curl + "-o '" + curlFile + "' '" + content + "'", curlFile, kFileBytes); });
    const long after = benchsupport::peakMegabytes();
    if (!download)
        status = 1;
    else
        benchsupport::printDownload("Box ", kFileBytes, "curl -o", *download, before, after);

    client.reset();
    child.reset();
    return status;
}
