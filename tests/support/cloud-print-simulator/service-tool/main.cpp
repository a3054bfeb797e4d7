// A test tool: the account's token service and the cloud print service as
// one program on loopback, for the window walk (tests/walk/), which signs
// in with e-mail and looks at the account's job history in a real window.
//
//   steward-cloud-print-service --consumer-key K --consumer-secret S
//       --mail-folder DIR --certificates FILE
//       [--client-id ID --client-secret SECRET --portal-certificate FILE]
//
// Writes the servers' certificates (PEM) to FILE, then one line
// "ready <token service URL> <cloud print root URL>" on standard output.
// With a portal client, the account portal runs too (its user
// "user@example.com", password "correct horse"): its certificate goes to
// both files and its host ends the line.
// The access token the token service hands out is accepted by the cloud
// print service from then on, and so are the portal's live access tokens. The account has a few jobs of the last days,
// one of them still printing and one waiting. Ends when standard input closes.

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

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

// True once standard input has closed (the walk ended or went away).
bool inputClosed(int timeoutMilliseconds)
{
    pollfd input { STDIN_FILENO, POLLIN, 0 };
    if (::poll(&input, 1, timeoutMilliseconds) <= 0)
        return false;
    char buffer[256];
    return ::read(STDIN_FILENO, buffer, sizeof buffer) <= 0;
}

} // namespace cloud_print_service_tool

int main(int argc, char** argv)
{
    using namespace cloud_print_service_tool;
    const auto options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: steward-cloud-print-service --consumer-key K --consumer-secret S --mail-folder DIR --certificates FILE"
                             " [--client-id ID --client-secret SECRET --portal-certificate FILE]\n");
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
    while (!inputClosed(50)) {
        const auto issued = tokens.lastAccessToken();
        if (issued && issued->token != accepted) {
            service.acceptOAuth1(options->consumerKey, options->consumerSecret, issued->token, issued->secret);
            accepted = issued->token;
        }
    }
    service.acceptBearerWhen({}); // the portal goes first
    return 0;
}
