// A test tool: the account's token service and the cloud print service as
// one program on loopback, for the window walk (tests/walk/), which signs
// in with e-mail and looks at the account's job history in a real window.
//
//   steward-cloud-print-service --consumer-key K --consumer-secret S
//       --mail-folder DIR --certificates FILE
//       [--client-id ID --client-secret SECRET --portal-certificate FILE]
//       [--printer-serial SERIAL --printer-id ID --printer-email ADDRESS
//        --printer-name NAME]
//
// Writes the servers' certificates (PEM) to FILE, then one line
// "ready <token service URL> <cloud print root URL>" on standard output.
// With a portal client, the account portal runs too (its user
// "user@example.com", password "correct horse"): its certificate goes to
// both files and its host ends the line.
// The access token the token service hands out is accepted by the cloud
// print service from then on, and so are the portal's live access tokens. The account has a few jobs of the last days,
// one of them still printing and one waiting. With a printer, the account
// has that cloud printer (its serial number, identifier, e-mail address
// and name) on
// its white list; a line "white-list empty" on standard input empties the
// white list (the printer stays, found by its address), "white-list full"
// lists it again. Ends when standard input closes.

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cloudprint/account/MPOAuth2Center.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatting.h"
#include "tests/support/cloud-print-simulator/AccountPortalSimulator.h"
#include "tests/support/cloud-print-simulator/AccountTokenSimulator.h"
#include "tests/support/cloud-print-simulator/CloudPrintSimulator.h"

namespace cloud_print_service_tool {

struct Options {
    std::string consumerKey;
    std::string consumerSecret;
    std::string mailFolder;
    std::string certificates;
    std::string clientID;
    std::string clientSecret;
    std::string portalCertificate;
    std::string printerSerial;
    std::string printerID;
    std::string printerEmail;
    std::string printerName;
};

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        std::string* target = name == "--consumer-key" ? &options.consumerKey
            : name == "--consumer-secret"              ? &options.consumerSecret
            : name == "--mail-folder"                  ? &options.mailFolder
            : name == "--certificates"                 ? &options.certificates
            : name == "--client-id"                    ? &options.clientID
            : name == "--client-secret"                ? &options.clientSecret
            : name == "--portal-certificate"           ? &options.portalCertificate
            : name == "--printer-serial"               ? &options.printerSerial
            : name == "--printer-id"                   ? &options.printerID
            : name == "--printer-email"                ? &options.printerEmail
            : name == "--printer-name"                 ? &options.printerName
                                                       : nullptr;
        if (!target)
            return std::nullopt;
        *target = argv[i + 1];
    }
    if (argc % 2 == 0 || options.consumerKey.empty() || options.consumerSecret.empty() || options.mailFolder.empty()
        || options.certificates.empty())
        return std::nullopt;
    if (options.clientID.empty() != options.clientSecret.empty() || options.clientID.empty() != options.portalCertificate.empty())
        return std::nullopt;
    if (options.printerSerial.empty() != options.printerEmail.empty() || options.printerSerial.empty() != options.printerName.empty()
        || options.printerSerial.empty() != options.printerID.empty())
        return std::nullopt;
    return options;
}

std::string daysAgo(double days)
{
    return platform::DateFormatting::iso8601String(platform::Date::now().addingTimeInterval(-days * 86400));
}

void addJobs(testsupport::CloudPrintSimulator& service)
{
    service.addJob("Last month's statement.pdf", "Completed", daysAgo(12)); // outside the window
    service.addJob("Boarding pass.pdf", "Completed", daysAgo(3.2));
    service.addJob("Recipe.html", "Aborted", daysAgo(1.5));
    service.addJob("Concert tickets.pdf", "Pending", daysAgo(0.8));
    service.addJob("Garden photo.jpg", "Completed", daysAgo(0.3));
    const int printing = service.addJob("Meeting notes.docx", "Processing", daysAgo(0.01));
    // Still printing for a few status reads, then done.
    service.scriptJobStates(printing, { "Processing", "Completed" });
}

// The account's one printer (the first added): on the white list, or not.
void listPrinter(testsupport::CloudPrintSimulator& service, const Options& options, bool listed)
{
    std::vector<testsupport::CloudPrintSimulator::WhiteListEntry> entries;
    if (listed)
        entries.push_back({ "/devices/printers/1", options.printerName, options.printerSerial });
    service.setWhiteList(std::move(entries));
}

// Reads what standard input holds; true once it has closed (the walk
// ended or went away). Whole lines go to `command`.
bool inputClosed(int timeoutMilliseconds, std::string& pending, const std::function<void(const std::string&)>& command)
{
    pollfd input { STDIN_FILENO, POLLIN, 0 };
    if (::poll(&input, 1, timeoutMilliseconds) <= 0)
        return false;
    char buffer[256];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0)
        return true;
    pending.append(buffer, static_cast<std::size_t>(count));
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        command(pending.substr(0, end));
        pending.erase(0, end + 1);
    }
    return false;
}

} // namespace cloud_print_service_tool

int main(int argc, char** argv)
{
    using namespace cloud_print_service_tool;
    const auto options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: steward-cloud-print-service --consumer-key K --consumer-secret S --mail-folder DIR --certificates FILE"
                             " [--client-id ID --client-secret SECRET --portal-certificate FILE]"
                             " [--printer-serial SERIAL --printer-id ID --printer-email ADDRESS --printer-name NAME]\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    testsupport::AccountTokenSimulator tokens(options->consumerKey, options->consumerSecret, options->mailFolder);
    testsupport::CloudPrintSimulator service;
    std::optional<testsupport::AccountPortalSimulator> portal;
    if (!options->clientID.empty())
        portal.emplace(options->clientID, options->clientSecret, MPOAuth2Center::kCallback);
    if (!tokens.start() || !service.start() || (portal && !portal->start()))
        return 1;
    addJobs(service);
    const bool withPrinter = !options->printerSerial.empty();
    if (withPrinter) {
        testsupport::CloudPrintSimulator::Printer printer { options->printerName, options->printerEmail, options->printerSerial };
        printer.printerID = options->printerID;
        service.addPrinter(printer);
        listPrinter(service, *options, true);
    }
    if (portal)
        service.acceptBearerWhen([&portal](const std::string& token) { return portal->isAccessTokenValid(token); });
    {
        std::ofstream certificates(options->certificates, std::ios::binary | std::ios::trunc);
        certificates << tokens.server().certificatePEM() << service.server().certificatePEM();
        if (portal)
            certificates << portal->server().certificatePEM();
        if (!certificates.flush())
            return 1;
    }
    if (portal) {
        std::ofstream certificate(options->portalCertificate, std::ios::binary | std::ios::trunc);
        certificate << portal->server().certificatePEM();
        if (!certificate.flush())
            return 1;
    }
    std::printf("ready %s %s%s%s\n", tokens.baseURL().c_str(), service.rootURL().c_str(), portal ? " " : "",
        portal ? portal->host().c_str() : "");
    std::fflush(stdout);

    std::string accepted;
    std::string pending;
    const auto command = [&](const std::string& line) {
        if (withPrinter && (line == "white-list empty" || line == "white-list full")) {
            listPrinter(service, *options, line == "white-list full");
            std::printf("%s\n", line.c_str());
        } else {
            std::printf("unknown command: %s\n", line.c_str());
        }
        std::fflush(stdout);
    };
    while (!inputClosed(50, pending, command)) {
        const auto issued = tokens.lastAccessToken();
        if (issued && issued->token != accepted) {
            service.acceptOAuth1(options->consumerKey, options->consumerSecret, issued->token, issued->secret);
            accepted = issued->token;
        }
    }
    service.acceptBearerWhen({}); // the portal goes first
    return 0;
}
