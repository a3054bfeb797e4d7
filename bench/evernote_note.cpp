// The one-note upload of a 100 MiB document to the Evernote simulator on
// loopback (HTTPS), against `md5sum` of the file plus `curl -T` of its
// bytes to the same simulator, in one run, figures and ratio side by
// side; and the longest the main loop went without serving a 5 ms timer
// while the upload ran (the documents are read and hashed, and the note's
// body written, on a global queue; the rest runs on the main loop).
//
// STEWARD_BENCH_EVERNOTE_MIB sets the size (default 100);
// STEWARD_BENCH_QUICK=1 makes it 16.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteNoteUpload.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "bench/support/GnuTimeRun.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/evernote/EvernoteOAuth.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLSession.h"
#include "tests/support/cloud/evernote/EvernoteSimulator.h"

namespace evernote_note_bench {

namespace evernote = platform::cloud::evernote;
using Clock = std::chrono::steady_clock;


int run()
{
    const bool quick = std::getenv("STEWARD_BENCH_QUICK") != nullptr;
    long mib = quick ? 16 : 100;
    // An explicit size wins over the quick setting. Text that is not a number reads as 0 and is
    // raised to 1 MiB.
    if (const char* size = std::getenv("STEWARD_BENCH_EVERNOTE_MIB"))
        mib = std::max(1L, std::atol(size));

    platform::testing::TemporaryContainer container;
    platform::testing::TemporaryFolder folder;
    cloud_storage_testing::setNetwork(true);
    MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
    auto keychain = platform::Keychain::fileStore(folder.file("keychain"));
    // CloudSecrets is handed a raw pointer, so `keychain` has to live until the pointer is cleared
    // at the end of the run.
    platform::cloud::CloudSecrets::setKeychain(keychain.get());

    testsupport::EvernoteSimulator sim;
    if (!sim.start()) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    // Both clients have to accept the simulator's certificate: curl reads it from this file,
    // URLSession gets the same text directly.
    const std::string certificate = folder.file("simulator.pem");
    std::ofstream(certificate) << sim.certificatePEM();
    platform::URLSession::setAdditionalTrustedCertificatesForTesting(sim.certificatePEM());
    sim.installSettings();
    auto access = sim.grantAccess();
    // The "41" here and the numeric identifier of `user` below belong to the same account, so
    // change them together. Credentials and user are both stored before the storage object is
    // created.
    evernote::AccessCredentials credentials { access.token, access.secret, access.noteStoreURL, "41" };
    (void)platform::cloud::CloudSecrets::setSecret("Evernote", "127.0.0.1", credentials.formText());
    evernote::User user;
    user.identifier = 41;
    user.userName = testsupport::EvernoteSimulator::kUserName;
    if (auto data = platform::KeyedArchiver::archivedDataWithRootValue(evernote::encode(user)))
        platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(*data), MPEvernoteCloudStorage::kSharedUserKey);

    // The document: pseudo-random bytes (no compression anywhere helps).
    const std::string documents = platform::Container::documentsDirectory();
    const std::string path = documents + "/note.pdf";
    {
        // The inner braces close the stream, so all bytes are written out before the folder is
        // opened and the upload reads the file.
        std::ofstream out(path, std::ios::binary);
        // The fixed seed gives the same document on each run. A block of 1,048,576 bytes takes
        // exactly 131,072 values of 8 bytes, and each MiB is filled afresh.
        std::mt19937_64 random(7);
        std::string block(1 << 20, '\0');
        for (long i = 0; i < mib; ++i) {
            for (std::size_t at = 0; at + 8 <= block.size(); at += 8) {
                const auto value = random();
                std::memcpy(block.data() + at, &value, 8);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    auto files = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    auto item = files->childWithName("note.pdf");

    auto storage = std::make_shared<MPEvernoteCloudStorage>();
    auto issuer = std::make_shared<cloud_storage_testing::RecordingIssuer>();

    // The main loop's longest gap between two ticks of a 5 ms timer.
    double longestStall = 0;
    auto lastTick = Clock::now();
    // The gap includes the timer's own interval, so an idle loop shows about 0.005 s, not zero.
    // Ticks at 0.100 s and 0.140 s would give 0.040 s. The callback holds references to locals,
    // which is why the timer is invalidated once the upload has ended.
    auto ticker = platform::Timer::scheduled(0.005, true, [&](platform::Timer&) {
        const auto now = Clock::now();
        longestStall = std::max(longestStall, std::chrono::duration<double>(now - lastTick).count());
        lastTick = now;
    });
    // Starting again here keeps the time spent setting up the timer out of the first gap.
    lastTick = Clock::now();
    const auto start = Clock::now();
    storage->uploadDocumentItems({ item }, issuer);
    // Spinning the main loop serves both the upload and the ticker. The wait ends once no item is
    // being uploaded, so the storage must already report one when uploadDocumentItems returns, or
    // the wait would be over at once.
    const bool ended = platform::testing::spinUntil([&] { return !storage->currentlyUploadedItem(); }, 600);
    const double ours = std::chrono::duration<double>(Clock::now() - start).count();
    ticker->invalidate();
    bool stored = false;
    // An upload that failed also leaves no current item, so the result is looked up in the
    // simulator. It counts only if a note has exactly one resource of the document's full size,
    // 104,857,600 bytes for 100 MiB. The size is compared, not the contents.
    for (const auto& note : sim.notes())
        if (note.resources.size() == 1 && note.resources[0].bytes.size() == static_cast<std::size_t>(mib) << 20)
            stored = true;
    if (!ended || !stored) {
        std::fprintf(stderr, "the upload did not store the note\n");
        return 1;
    }

    // The reference: md5sum, then curl sending the same bytes.
    const std::string peak = folder.file("peak");
    // The two tools run one after the other and their wall times are added: 0.2 s and 0.3 s make a
    // reference of 0.5 s, against which 0.6 s for ours is a ratio of 1.20.
    auto md5 = benchsupport::runUnderGnuTime({ "md5sum", path }, peak);
    auto curl = benchsupport::runUnderGnuTime({ "curl", "-s", "-o", "/dev/null", "--cacert", certificate, "-T", path,
                                                  access.noteStoreURL + "/createNote" },
        peak);
    if (!md5 || !curl) {
        std::fprintf(stderr, "md5sum or curl did not run\n");
        return 1;
    }
    const double reference = md5->wallSeconds + curl->wallSeconds;
    std::printf("Evernote one-note upload, %ld MiB document\n", mib);
    std::printf("  ours (notebook, title, MD5, ENML, request): %8.3f s\n", ours);
    std::printf("  md5sum + curl -T:                           %8.3f s (md5sum %.3f s, curl %.3f s)\n", reference, md5->wallSeconds,
        curl->wallSeconds);
    std::printf("  ratio ours / reference:                     %8.2f\n", reference > 0 ? ours / reference : 0.0);
    std::printf("  longest main-loop stall while uploading:    %8.3f s\n", longestStall);

    // The storage goes first, while the keychain, the certificates and the simulator are still in
    // place. The process-wide settings are then cleared before the locals behind them are
    // destroyed.
    storage.reset();
    platform::cloud::CloudSecrets::setKeychain(nullptr);
    platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
    MPModalActivityTaskManaging::setDefaultManager(nullptr);
    sim.stop();
    return 0;
}

} // namespace evernote_note_bench

int main()
{
    return evernote_note_bench::run();
}
