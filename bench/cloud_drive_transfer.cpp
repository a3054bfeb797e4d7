// Lists a Drive folder of 10,000 entries in pages of 1,000 through the
// Drive client (ten requests, each answer decoded and merged) and fetches
// the same ten pages with one curl run (one connection, bodies thrown
// away), against the same simulator in the same run. Prints the best of
// three wall times of each and their ratio (goal: within 1.5x).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/cloud/CloudAuthorizer.h"
#include "platform/cloud/google/DriveQuery.h"
#include "platform/cloud/google/DriveService.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSession.h"
#include "tests/support/cloud/google/DriveSimulator.h"

namespace bench_cloud_drive_listing {

class Bearer : public platform::cloud::CloudAuthorizer {
public:
    explicit Bearer(std::string token) : m_token(std::move(token)) { }
    void authorize(platform::URLRequest& request) override { request.setValue("Bearer " + m_token, "Authorization"); }

private:
    std::string m_token;
};

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace bench_cloud_drive_listing

int main()
{
    using namespace bench_cloud_drive_listing;
    using namespace platform::google;
    constexpr int kEntries = 10000;
    constexpr int kPage = 1000;
    testsupport::cloud::DriveSimulator simulator;
    if (!simulator.start())
        return 1;
    const std::string folder = simulator.addFolder("Archive");
    for (int i = 0; i < kEntries; ++i)
        simulator.addFile("scan-" + std::to_string(i) + ".pdf", "application/pdf", "x", folder);
    platform::URLSession::setAdditionalTrustedCertificatesForTesting(simulator.core().certificatePEM());
    const std::string token = simulator.core().issueTokens().accessToken;
    DriveEndpoints endpoints;
    endpoints.apiBaseURL = simulator.baseURL();
    auto service = DriveService::create(endpoints, std::make_shared<Bearer>(token));
    const DriveListQuery query { kPage, childrenQuery(folder), listFields(kDriveFileFields) };

    double ours = 1e9;
    for (int run = 0; run < 3; ++run) {
        std::optional<std::size_t> count;
        const auto start = std::chrono::steady_clock::now();
        auto ticket = service->listFiles(query, [&](const platform::Result<DriveFileList>& list) { count = list ? list->files.size() : 0; });
        platform::testing::spinUntil([&] { return count.has_value(); }, 600);
        const double took = seconds(start);
        if (count != std::optional<std::size_t>(kEntries)) {
            std::fprintf(stderr, "listing failed (%zu entries)\n", count.value_or(0));
            return 1;
        }
        ours = std::min(ours, took);
    }

    // The same ten pages, as the client asks them, in one curl run.
    const std::string work = std::filesystem::temp_directory_path() / "bench_cloud_drive_listing";
    std::filesystem::create_directories(work);
    const std::string certificate = work + "/simulator.pem";
    std::ofstream(certificate) << simulator.core().certificatePEM();
    std::string command = "curl -s -f --cacert '" + certificate + "' -H 'Authorization: Bearer " + token + "'";
    // Quotes escaped too, for the shell.
    const std::string fields = platform::percentEncode(std::string("nextPageToken,") + query.fields, std::string_view(",()"));
    const std::string q = platform::percentEncode(query.query, std::string_view());
    for (int page = 0; page < kEntries / kPage; ++page) {
        std::string address = simulator.baseURL() + "/drive/v3/files?pageSize=1000&q=" + q + "&fields=" + fields;
        if (page > 0)
            address += "&pageToken=o" + std::to_string(page * kPage);
        command += " -o /dev/null '" + address + "'";
    }
    double curl = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const double took = seconds(start);
        if (status != 0) {
            std::fprintf(stderr, "curl failed (%d)\n", status);
            return 1;
        }
        curl = std::min(curl, took);
    }
    std::filesystem::remove_all(work);
    platform::URLSession::setAdditionalTrustedCertificatesForTesting({});

    std::printf("10,000-entry Drive listing, 10 pages of 1,000  ours %6.3f s  curl %6.3f s  ratio %5.2fx (goal <= 1.5x)\n", ours, curl, ours / curl);
    return 0;
}
