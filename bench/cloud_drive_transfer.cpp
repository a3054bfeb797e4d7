// A Drive folder of 10,000 entries listed in pages of 1,000 through the
// Drive client (ten requests, each answer decoded and merged) against one
// curl run fetching the same ten pages (one connection, bodies thrown
// away), and a 1 GiB file downloaded as the storage does it (the 303
// download address, then the content into a file) against "curl -L -o" of
// the same address, from the same Drive simulator in one run. The
// simulator runs in a child process, so this process's peak memory is the
// client's alone: it is printed before and after the downloads (goal:
// flat). Each side's best of three turns. Ratios' goals: 1.5x for the
// listing, 1.2x for the download.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bench/support/ChildCloudService.h"
#include "platform/cloud/google/DriveQuery.h"
#include "platform/cloud/google/DriveService.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/cloud/BearerAuthorizer.h"
#include "tests/support/cloud/google/DriveSimulator.h"

namespace bench_cloud_drive_transfer {

constexpr int kEntries = 10000;
constexpr int kPage = 1000;
// STEWARD_BENCH_DRIVE_MIB may ask for a smaller file (a quick look).
const std::size_t kFileBytes = [] {
    const char* text = std::getenv("STEWARD_BENCH_DRIVE_MIB");
    return (text ? std::size_t(std::atol(text)) : std::size_t(1024)) << 20;
}();

// The child: the folder, its entries and the large file; hands over the
// folder's and the file's ids.
void serve(const benchsupport::ChildCloudService::HandOver& handOver)
{
    testsupport::cloud::DriveSimulator simulator;
    const std::string folder = simulator.addFolder("Archive");
    for (int i = 0; i < kEntries; ++i)
        simulator.addFile("scan-" + std::to_string(i) + ".pdf", "application/pdf", "x", folder);
    const std::string file = simulator.addFile("large.bin", "application/octet-stream", std::string(kFileBytes, 'x'));
    if (!simulator.start())
        return;
    handOver({ simulator.baseURL(), simulator.core().issueTokens().accessToken, simulator.core().certificatePEM(), { folder, file } });
}

} // namespace bench_cloud_drive_transfer

int main()
{
    using namespace bench_cloud_drive_transfer;
    using namespace platform::google;
    auto child = benchsupport::ChildCloudService::start("bench_cloud_drive_transfer", serve);
    if (!child || child->address().ids.size() != 2)
        return 1;
    const std::string base = child->address().baseURL;
    const std::string folder = child->address().ids[0];
    const std::string fileId = child->address().ids[1];
    DriveEndpoints endpoints;
    endpoints.apiBaseURL = base;
    auto service = DriveService::create(endpoints, std::make_shared<testsupport::cloud::BearerAuthorizer>(child->address().accessToken));
    const std::string curl = child->curl();
    int status = 0;

    // The listing; curl asks the same ten pages as the client does.
    const DriveListQuery query { kPage, childrenQuery(folder), listFields(kDriveFileFields) };
    std::string pages = curl;
    // Quotes escaped too, for the shell.
    const std::string fields = platform::percentEncode(std::string("nextPageToken,") + query.fields, std::string_view(",()"));
    const std::string q = platform::percentEncode(query.query, std::string_view());
    for (int page = 0; page < kEntries / kPage; ++page) {
        std::string address = base + "/drive/v3/files?pageSize=1000&q=" + q + "&fields=" + fields;
        if (page > 0)
            address += "&pageToken=o" + std::to_string(page * kPage);
        pages += " -o /dev/null '" + address + "'";
    }
    auto listing = benchsupport::bestOfTurns(
        3,
        [&] {
            std::optional<std::size_t> count;
            auto ticket = service->listFiles(query, [&](const platform::Result<DriveFileList>& list) { count = list ? list->files.size() : 0; });
            (void)platform::testing::spinUntil([&] { return count.has_value(); }, 600);
            if (count != std::optional<std::size_t>(kEntries))
                std::fprintf(stderr, "the listing gave %zu entries\n", count.value_or(0));
            return count == std::optional<std::size_t>(kEntries);
        },
        [&] { return std::system(pages.c_str()) == 0; });
    if (!listing)
        status = 1;
    else
        std::printf("Drive listing of %d entries, 10 pages of 1,000  ours %7.3f s  curl %7.3f s  ratio %5.2fx (goal <= 1.5x)\n", kEntries,
            listing->ours, listing->reference, listing->ours / listing->reference);

    // The download: the address, then the content; every file removed
    // before the next turn.
    const long before = benchsupport::peakMegabytes();
    const std::string ourFile = child->folder() + "/ours.bin";
    const std::string curlFile = child->folder() + "/curl.bin";
    auto download = benchsupport::bestOfTurns(
        3,
        [&] {
            std::optional<platform::Status> outcome;
            std::shared_ptr<DriveTicket> fetch;
            auto ticket = service->downloadAddress(fileId, [&](const platform::Result<platform::URL>& address) {
                if (!address) {
                    outcome = platform::Status(address.error());
                    return;
                }
                fetch = service->fetchToFile(*address, ourFile, [&](const platform::Status& fetched) { outcome = fetched; });
            });
            (void)platform::testing::spinUntil([&] { return outcome.has_value(); }, 1800);
            const auto bytes = benchsupport::fileBytes(ourFile);
            std::filesystem::remove(ourFile);
            if (!outcome || !outcome->ok() || bytes != kFileBytes)
                std::fprintf(stderr, "our download gave %zu bytes\n", static_cast<std::size_t>(bytes));
            return outcome && outcome->ok() && bytes == kFileBytes;
        },
        [&] { return benchsupport::referenceDownloaded(curl + "-L -o '" + curlFile + "' '" + base + "/drive/v3/files/" + fileId + "?alt=media'", curlFile, kFileBytes); });
    const long after = benchsupport::peakMegabytes();
    if (!download)
        status = 1;
    else
        benchsupport::printDownload("Drive ", kFileBytes, "curl -L -o", *download, before, after);

    service.reset();
    child.reset();
    return status;
}
