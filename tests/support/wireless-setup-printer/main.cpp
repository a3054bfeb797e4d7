// A test tool, not a feature: the simulated wireless set-up printer as a
// program of its own, for tests/support/wireless-setup-window.sh, which
// runs it beside avahi-daemon in the private namespace of
// tests/support/netns-avahi.sh. One printer at two addresses: 10.213.7.1
// (its set-up network, the namespace's own) and 10.213.8.1 (the home
// network), both on the data model's port 80. It sees "HomeNet" (WPA2,
// pass phrase "correct horse") and "Cafe Open" (open).
//
// The namespace has one service-discovery network, so the printer's
// announcement follows the phone's Wi-Fi, as the phone would see it:
// - SIGUSR1, the phone joined the printer's set-up network: the printer is
//   announced there as "VQ Steward Setup" (_pdl-datastream._tcp).
// - SIGUSR2, the phone is on another network: a printer that has joined
//   "HomeNet" leaves its set-up network and is announced at its home
//   address; one that has not is no longer seen.
// Each signal appends what the phone now sees to the file --moves names:
// "set-up", "home" or "none". SIGTERM or SIGINT ends it.
//
// Prints "wireless-setup-printer: ready" once it serves.
//   steward-wireless-setup-printer [--moves=FILE]
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "tests/support/ServiceDiscoveryFixture.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tests/support/printer-simulator/WirelessSetupPrinter.h"

namespace wireless_setup_printer {

constexpr const char* kSetupAddress = "10.213.7.1";
constexpr const char* kHomeAddress = "10.213.8.1";
constexpr const char* kServiceName = "VQ Steward Setup";
constexpr const char* kServiceType = "_pdl-datastream._tcp";
constexpr int kRawPort = 9100;

int signalPipe[2] = { -1, -1 };

void onSignal(int number)
{
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

void say(const std::string& text)
{
    std::printf("wireless-setup-printer: %s\n", text.c_str());
    std::fflush(stdout);
}

int run(int argc, char** argv)
{
    std::string movesFile;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--moves=", 8) == 0) {
            movesFile = argv[i] + 8;
        } else {
            std::fprintf(stderr, "usage: steward-wireless-setup-printer [--moves=FILE]\n");
            return 2;
        }
    }
    if (auto reason = testsupport::serviceDiscoveryUnavailableReason()) {
        std::fprintf(stderr, "wireless-setup-printer: %s\n", reason->c_str());
        return 1;
    }
    if (pipe(signalPipe) != 0)
        return 1;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int number : { SIGTERM, SIGINT, SIGUSR1, SIGUSR2 })
        sigaction(number, &action, nullptr);

    testsupport::PrinterSimulator simulator({ {}, kSetupAddress, 80, false, { kHomeAddress } });
    if (!simulator.start()) {
        std::fprintf(stderr, "wireless-setup-printer: cannot serve at %s and %s, port 80\n", kSetupAddress, kHomeAddress);
        return 1;
    }
    testsupport::WirelessSetupPrinter printer(simulator, testsupport::WirelessSetupPrinter::Options {
        .networks = { { "HomeNet", "WPA2", "correct horse", 4 }, { "Cafe Open", "none", "", 2 } },
        .homeAddress = kHomeAddress });
    std::unique_ptr<testsupport::PublishedService> setupAnnouncement;
    std::unique_ptr<testsupport::PublishedService> homeAnnouncement;
    auto announce = [](std::optional<testsupport::PublishedService::Host> host) -> std::unique_ptr<testsupport::PublishedService> {
        auto announcement = std::make_unique<testsupport::PublishedService>(kServiceName, kServiceType, kRawPort, std::vector<std::string> {}, std::move(host));
        if (!announcement->publish(60)) {
            std::fprintf(stderr, "wireless-setup-printer: the announcement was not established\n");
            return nullptr;
        }
        return announcement;
    };
    say("ready");

    for (;;) {
        char number = 0;
        const auto got = read(signalPipe[0], &number, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1 || (number != SIGUSR1 && number != SIGUSR2))
            break;
        if (homeAnnouncement) {
            // At home for good: the set-up network is gone.
        } else if (number == SIGUSR1) {
            if (!setupAnnouncement && !(setupAnnouncement = announce(std::nullopt)))
                return 1;
        } else if (printer.isAssociated()) {
            setupAnnouncement.reset();
            printer.takeDown();
            if (!(homeAnnouncement = announce(testsupport::PublishedService::Host { "vq-printer-home.local", kHomeAddress })))
                return 1;
        } else {
            setupAnnouncement.reset();
        }
        const std::string seen = homeAnnouncement ? "home" : setupAnnouncement ? "set-up" : "none";
        say("the phone sees: " + seen);
        if (!movesFile.empty())
            std::ofstream(movesFile, std::ios::app) << seen << "\n";
    }
    say("ends");
    homeAnnouncement.reset();
    setupAnnouncement.reset();
    simulator.stop();
    return 0;
}

} // namespace wireless_setup_printer

int main(int argc, char** argv)
{
    return wireless_setup_printer::run(argc, argv);
}
