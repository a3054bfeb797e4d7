// One 50 MB page as a DIME attachment of a WS-Scan RetrieveImage reply
// (the WS-Scan simulator): the SOAP provider and transport post the
// request, read the reply and hand the attachment's bytes to a receiver
// that writes them to the page file, until the request completes. The
// reference, in the same run, is the curl program posting the same
// request bytes to the same simulator and saving the reply to a file.
// Prints the time of each side (best of two rounds), megabytes per second
// and the ratio (goal: within 1.5x).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "bench/support/Stopwatch.h"
#include "platform/foundation/Container.h"
#include "scanning/MPScanPage.h"
#include "scanning/soap/MPSOAPScanRequests.h"
#include "scanning/soap/MPSOAPScanResponses.h"
#include "scanning/soap/SOAPTestKit.h"
#include "tests/support/wsscan-simulator/WSScanSimulator.h"

using testsupport::WSScanSimulator;

namespace dime_page_bench {

constexpr std::size_t kPageBytes = 50u << 20;

std::string reply()
{
    std::string page(kPageBytes, '\0');
    std::mt19937 random(11);
    for (auto& byte : page)
        byte = char(random() & 0xFF);
    WSScanSimulator::DimeRecord envelope { "", "http://schemas.xmlsoap.org/soap/envelope/", 2,
        WSScanSimulator::envelope("<wscn:RetrieveImageRequestResponse><Response>Done</Response></wscn:RetrieveImageRequestResponse>"),
        std::nullopt, false };
    WSScanSimulator::DimeRecord attachment { "page-1", "image/jpeg", 1, std::move(page), std::nullopt, false };
    return WSScanSimulator::dimeReply(WSScanSimulator::dimeMessage({ envelope, attachment }));
}

// A header's value in an HTTP head, empty when absent.
std::string header(const std::string& head, const std::string& name)
{
    std::size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        if (head.compare(at, name.size() + 1, name + ":") == 0) {
            std::size_t end = head.find("\r\n", at);
            std::string value = head.substr(at + name.size() + 1, end - at - name.size() - 1);
            return value.substr(value.find_first_not_of(' '));
        }
    }
    return {};
}

int run()
{
    std::string root = std::filesystem::temp_directory_path() / ("bench-dime-page-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    platform::Container::setRoot(root);
    WSScanSimulator scanner;
    const std::string answer = reply();

    benchsupport::Timing oursTime[2], curlTime[2];
    for (int round = 0; round < 2; ++round) {
        scanner.enqueue(WSScanSimulator::Answer::reply(answer));
        auto page = std::make_shared<MPScanPage>(unsigned(round + 1));
        bool written = true;
        soap_testing::Exchange exchange({ soap_testing::address(scanner.address()) }, 300);
        MPDIMEAttachmentReceiver receiver;
        receiver.data = [page, &written](const platform::Data& data, const MPDIMEAttachment&) {
            written = written && page->appendScannedData(data);
            return written;
        };
        receiver.end = [page](const MPDIMEAttachment&) { page->synchronize(); };
        exchange.provider->addReceiver(receiver);
        benchsupport::Stopwatch stopwatch;
        auto outcome = exchange.run(std::make_shared<MPSOAPScanRetrieveImageRequest>(), MPSOAPScanRetrieveImageResponse::staticClass(), 300);
        oursTime[round] = stopwatch.elapsed();
        if (!outcome.response || !written || page->scannedDataLength() != kPageBytes) {
            std::fprintf(stderr, "the attachment did not arrive whole (%zu bytes)\n", page->scannedDataLength());
            return 1;
        }

        // The same request bytes through curl, the same reply saved.
        auto requests = scanner.requests();
        const auto& sent = requests.back();
        const std::string requestFile = root + "/request.xml";
        std::ofstream(requestFile, std::ios::binary) << sent.body;
        std::string requestLine = sent.head.substr(0, sent.head.find("\r\n"));
        std::string path = requestLine.substr(requestLine.find(' ') + 1);
        path = path.substr(0, path.find(' '));
        scanner.enqueue(WSScanSimulator::Answer::reply(answer));
        const std::string file = root + "/curl.dime";
        std::string command = "curl -s -f -o '" + file + "' --data-binary @'" + requestFile + "' -H 'Content-Type: "
            + header(sent.head, "Content-Type") + "' -H 'SOAPAction: " + header(sent.head, "SOAPAction") + "' 'http://"
            + scanner.address() + ":8289" + path + "'";
        benchsupport::Stopwatch curlWatch;
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "curl failed: %s\n", command.c_str());
            return 1;
        }
        curlTime[round] = curlWatch.elapsed();
        std::filesystem::remove(file);
    }
    auto ours = benchsupport::best(oursTime[0], oursTime[1]);
    auto theirs = benchsupport::best(curlTime[0], curlTime[1]);
    const double megabytes = double(kPageBytes) / (1 << 20);
    std::printf("one page of %.0f MiB as a DIME attachment to a file\n", megabytes);
    std::printf("%-36s %10s %10s\n", "", "seconds", "MiB/s");
    std::printf("%-36s %10.3f %10.1f\n", "SOAP transport to the page file", ours.seconds, megabytes / ours.seconds);
    std::printf("%-36s %10.3f %10.1f\n", "curl post, reply to a file (ref.)", theirs.seconds, megabytes / theirs.seconds);
    std::printf("ratio (ours / curl): %.2fx (goal within 1.5x)\n", ours.seconds / theirs.seconds);
    std::filesystem::remove_all(root);
    return 0;
}

} // namespace dime_page_bench

int main()
{
    return dime_page_bench::run();
}
