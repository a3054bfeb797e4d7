// E-mail of stored documents: 200 MB of attachments (four files of 50 MB)
// written as the Outbox message through the sending screen, against mpack
// encoding the same four files (one run of mpack a file, as it takes one
// file each), and the peak resident memory while the message is written
// against mpack's for one of the files. Goal: within 1.5 times mpack.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPSendByEmailViewController.h"
#include "bench/documents/BenchFiles.h"
#include "bench/support/ProcessMemory.h"
#include "bench/support/Stopwatch.h"
#include "platform/foundation/Device.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace mail_attachments_bench {

using benchsupport::statusKiB;

using benchsupport::resetPeakMemory;

// mpack's peak resident memory encoding one file, in KiB (GNU time).
long mpackPeakKiB(const std::string& base, const std::string& file)
{
    // GNU time writes its figure to this file because everything mpack and time print goes to
    // /dev/null.
    const std::string peak = base + "/mpack-peak.txt";
    // The cd lets the caller pass a path relative to the scratch folder, such as "documents/Scan
    // 1.jpg"; the quotes keep its space from splitting the name. Any step that fails makes the
    // whole chain non-zero, and the result is then -1.
    if (std::system(("cd '" + base + "' && rm -f peak.eml && /usr/bin/time -f %M -o '" + peak + "' mpack -s Documents -o peak.eml '" + file
            + "' > /dev/null 2>&1")
                        .c_str())
        != 0)
        return -1;
    // Stays -1 if the figure's file cannot be opened.
    long kib = -1;
    std::ifstream(peak) >> kib;
    return kib;
}

using benchsupport::median;

} // namespace mail_attachments_bench

int main()
{
    using namespace mail_attachments_bench;
    using namespace platform;
    namespace fs = std::filesystem;
    std::string base = documents_bench::scratchFolder("mail-attachments");
    const std::string folderPath = base + "/documents";
    fs::create_directories(folderPath);
    // A fixed seed gives the same file contents on every run, so runs can be compared.
    std::mt19937_64 random(38);
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) {
        names.push_back("Scan " + std::to_string(i + 1) + ".jpg");
        std::ofstream file(folderPath + "/" + names.back(), std::ios::binary);
        // 131,072 words of 8 bytes make 1 MiB; fifty such blocks make 52,428,800 bytes a file,
        // 209,715,200 for the four.
        std::vector<std::uint64_t> block(1 << 17);
        for (int chunk = 0; chunk < 50; ++chunk) {
            for (auto& word : block)
                word = random();
            file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * sizeof(block[0])));
        }
    }
    Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
    // A device with a mail account.
    MailComposeViewController::setCanSendMail(true);
    // Made once the four files are on disk, so that childWithName can find them; the same items
    // then serve all three rounds.
    auto folder = MPMainDocumentsStorageFolder::create(folderPath, nullptr, std::set<std::string> {});
    MPStorageItems items;
    for (const auto& name : names)
        items.push_back(folder->childWithName(name));
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto navigation = std::make_shared<NavigationController>();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto parent = std::make_shared<ViewController>();
    navigation->pushViewController(parent, false);
    window->layoutIfNeeded();
    const std::string outbox = MailComposeViewController::outboxDirectory();

    std::vector<double> ours, reference;
    long peak = -1;
    // mpack and the sending screen take turns within each round, so a change in the machine's load
    // falls on both.
    for (int round = 0; round < 3; ++round) {
        std::string command = "cd '" + base + "' && rm -f mpack*.eml";
        for (std::size_t i = 0; i < names.size(); ++i)
            command += " && mpack -s Documents -o mpack" + std::to_string(i) + ".eml 'documents/" + names[i] + "'";
        reference.push_back(documents_bench::timeCommand(command));
        // The wait below ends at any .eml file, so a message left from the round before would stop
        // the clock at once. It also leaves just the last round's message for the size read at the
        // end.
        fs::remove_all(outbox);
        // VmHWM is a high-water mark that does not fall by itself; without the reset it would
        // still hold peaks from before this round.
        resetPeakMemory();
        benchsupport::Stopwatch watch;
        auto sender = MPSendByEmailViewController::initWithItems(items);
        if (!sender)
            return 1;
        sender->setParentController(parent);
        sender->showInView(parent->view());
        if (!sender->composer())
            return 1;
        sender->composer()->send();
        // Right after the removal above the outbox may not exist yet. The error code turns that
        // into "not yet" instead of an exception, and spinUntil looks again after at most about 10
        // ms of run loop.
        documents_bench::spinUntil([&] {
            std::error_code error;
            for (auto it = fs::directory_iterator(outbox, error); !error && it != fs::directory_iterator(); ++it)
                if (it->path().extension() == ".eml")
                    return true;
            return false;
        });
        ours.push_back(watch.elapsed().seconds);
        peak = std::max(peak, statusKiB("VmHWM:"));
        // Outside the measured time: the sender must stay alive and the run loop turning until it
        // has closed, before the next round opens another on the same parent.
        documents_bench::spinUntil([&] { return sender->isClosed(); });
    }
    std::uintmax_t written = 0;
    for (auto it = fs::directory_iterator(outbox); it != fs::directory_iterator(); ++it)
        if (it->path().extension() == ".eml")
            written = fs::file_size(it->path());
    const double oursS = median(ours), referenceS = median(reference);
    std::printf("e-mail of 200 MB of attachments (4 x 50 MB), median of 3 interleaved runs: ours %.2f s (message %.1f MB); "
                "mpack, one run a file, %.2f s; ratio %.2f; goal 1.5\n",
        oursS, written / 1e6, referenceS, oursS / referenceS);
    // Ours is the highest peak of the three rounds; mpack's comes from a separate run after them.
    // A failed run's -1 KiB prints as -0.0.
    std::printf("peak resident memory: ours %.1f MiB; mpack, one 50 MB file, %.1f MiB\n", peak / 1024.0,
        mpackPeakKiB(base, "documents/" + names[0]) / 1024.0);
    fs::remove_all(base);
    return 0;
}
