// The free name of an upload into a Dropbox folder of 10,000 files of which
// 100 clash ("report.pdf", "report (1).pdf" ... "report (99).pdf", spread
// through the folder): the upload processor's pick over the folder's
// listed items, against a one-pass pick over the bare names (one pass into
// a hash set, then counting up). Prints both times per pick and the ratio.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxFreeName.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxUploadProcessor.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"

namespace bench_dropbox_free_name {

constexpr int kNames = 10000;
constexpr int kTaken = 100;
constexpr int kRounds = 200;

std::string takenName(int index)
{
    return index == 0 ? std::string("report.pdf") : "report (" + std::to_string(index) + ").pdf";
}

// The reference: one pass over the names, then counting up.
std::string onePassPick(const std::vector<std::string>& names, const std::string& stem, const std::string& extension)
{
    std::unordered_set<std::string> taken(names.begin(), names.end());
    std::string candidate = stem + extension;
    for (long counter = 1; taken.count(candidate); ++counter)
        candidate = stem + " (" + std::to_string(counter) + ")" + extension;
    return candidate;
}

template <class F>
double microsecondsPerCall(F&& call)
{
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round)
        call();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kRounds;
}

} // namespace bench_dropbox_free_name

int main()
{
    using namespace bench_dropbox_free_name;
    auto storage = std::make_shared<cloud_storage_testing::TestStorage>("Dropbox");
    auto folder = std::make_shared<MPDropboxCloudStorageFolder>(storage);
    platform::dropbox::DropboxMetadata listing;
    listing.path = "/";
    listing.isDirectory = true;
    listing.contents.emplace();
    std::vector<std::string> names;
    int taken = 0;
    for (int index = 0; index < kNames; ++index) {
        // The clashing names lie every 100th entry, in falling order.
        std::string name = (index % (kNames / kTaken) == 0 && taken < kTaken) ? takenName(kTaken - 1 - taken++) : "file " + std::to_string(index) + ".pdf";
        platform::dropbox::DropboxMetadata entry;
        entry.path = "/" + name;
        entry.lastModifiedDate = platform::Date(index);
        listing.contents->push_back(entry);
        names.push_back(name);
    }
    folder->fillContainerWithMetadata(listing);

    std::string ours;
    std::string reference;
    const double oursTime = microsecondsPerCall([&] { ours = MPDropboxUploadProcessor::uniqueFileName(*folder, "report.pdf"); });
    const double referenceTime = microsecondsPerCall([&] { reference = onePassPick(names, "report", ".pdf"); });
    if (ours != reference || ours != "report (100).pdf") {
        std::fprintf(stderr, "the picks differ: %s and %s\n", ours.c_str(), reference.c_str());
        return 1;
    }
    std::printf("free name among %d files, %d taken: upload processor %.1f us, one-pass pick %.1f us, ratio %.2f\n", kNames, kTaken, oursTime,
        referenceTime, oursTime / referenceTime);
    return 0;
}
