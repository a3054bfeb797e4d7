// A 100 MiB note (one attachment) made through the Evernote note store
// against the Evernote simulator, and the same bytes hashed by md5sum and
// sent by "curl -T" to the same simulator, in one run. Prints both wall
// times, their ratio, the longest stall of the main run loop while the
// note was made (a 10 ms timer's largest gap) and the process's peak
// memory (the simulator, which decodes the note, runs in this process).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

#include "platform/cloud/evernote/EvernoteNoteStore.h"
#include "platform/cloud/evernote/EvernoteOAuth.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/URLSession.h"
#include "tests/support/cloud/evernote/EvernoteSimulator.h"

namespace bench_cloud_evernote {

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

} // namespace bench_cloud_evernote

int main()
{
    using namespace bench_cloud_evernote;
    namespace evernote = platform::cloud::evernote;
    constexpr std::size_t kSize = 100u << 20;
    testsupport::EvernoteSimulator sim;
    if (!sim.start())
        return 1;
    platform::URLSession::setAdditionalTrustedCertificatesForTesting(sim.certificatePEM());
    sim.installSettings();
    sim.addNotebook({ "nb-1", "Notes" });
    const auto access = sim.grantAccess();

    const std::string folder = std::filesystem::temp_directory_path() / "bench_cloud_evernote";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/document.pdf";
    {
        std::string chunk(1 << 20, '\0');
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<char>('a' + i % 26);
        std::ofstream out(file, std::ios::binary);
        for (std::size_t written = 0; written < kSize; written += chunk.size())
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }

    auto transport = std::make_shared<evernote::Transport>(*platform::URL::parse(access.noteStoreURL),
        std::make_shared<evernote::OAuth1Authorizer>(evernote::OAuthCredentials {
            testsupport::EvernoteSimulator::kConsumerKey, testsupport::EvernoteSimulator::kConsumerSecret, access.token, access.secret }));
    evernote::NoteStore store(transport);

    // The main run loop's longest gap while the note is made.
    double longestStall = 0;
    auto last = std::chrono::steady_clock::now();
    auto timer = platform::Timer::scheduled(0.01, true, [&](platform::Timer&) {
        const auto now = std::chrono::steady_clock::now();
        longestStall = std::max(longestStall, std::chrono::duration<double>(now - last).count());
        last = now;
    });

    // Ours: the attachment's hash, then the note with its bytes from the file.
    auto start = std::chrono::steady_clock::now();
    last = start;
    auto bytes = platform::FileManager::contentsOfFile(file);
    if (!bytes)
        return 1;
    evernote::Resource resource;
    resource.mime = "application/pdf";
    resource.data.size = static_cast<std::int64_t>(bytes->size());
    resource.data.bodyHash = platform::Digest::hex(platform::Digest::Algorithm::MD5, *bytes);
    resource.data.bodyFilePath = file;
    resource.attributes = evernote::ResourceAttributes { std::string("document.pdf") };
    bytes->clear();
    bytes->shrink_to_fit();
    evernote::Note note;
    note.title = "Bench";
    note.notebookGuid = "nb-1";
    note.content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><en-note><en-media type=\"application/pdf\" hash=\"" + *resource.data.bodyHash + "\"/></en-note>";
    note.resources.push_back(resource);
    bool done = false;
    bool failed = false;
    store.createNote(note, [&](evernote::Note) { done = true; }, [&](const platform::Error& error) {
        std::fprintf(stderr, "createNote failed: %s\n", error.localizedDescription().c_str());
        failed = done = true;
    });
    platform::testing::spinUntil([&] { return done; }, 900);
    const double ours = seconds(start);
    timer->invalidate();
    const long peak = peakMegabytes();
    if (failed || !done)
        return 1;

    // The reference: md5sum of the bytes, then curl -T of them.
    start = std::chrono::steady_clock::now();
    int status = std::system(("md5sum '" + file + "' > /dev/null").c_str());
    status |= std::system(("curl -s -k -T '" + file + "' -o /dev/null '" + sim.baseURL() + "/upload'").c_str());
    const double reference = seconds(start);
    std::filesystem::remove_all(folder);
    if (status != 0)
        return 1;

    std::printf("100 MiB note  ours %6.2f s  md5sum + curl -T %6.2f s  ratio %5.2fx  longest main-loop stall %.3f s  peak memory %ld MB\n",
        ours, reference, ours / reference, longestStall, peak);
    return 0;
}
