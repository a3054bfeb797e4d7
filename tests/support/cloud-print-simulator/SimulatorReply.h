#pragma once
// An answer of the simulators of the maker's services, given through the
// printer simulator's request handler. Scripted answers queued for a path
// come first: the handler leaves such a request to them.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/printer-simulator/PrinterSimulator.h"

namespace testsupport {

inline PrinterSimulator::ScriptedAnswer simulatorReply(int status,
    std::vector<std::pair<std::string, std::string>> headers, std::string body)
{
    PrinterSimulator::ScriptedAnswer answer;
    answer.status = status;
    answer.headers = std::move(headers);
    answer.body = std::move(body);
    return answer;
}

// Installs `handle` as the server's request handler, behind any scripted
// answers queued for the request's path.
template <class Handle>
void installSimulatorHandler(PrinterSimulator& server, Handle handle)
{
    server.setRequestHandler([&server, handle](const PrinterSimulator::Request& request,
                                 const std::function<bool(double)>&) -> std::optional<PrinterSimulator::ScriptedAnswer> {
        if (server.pendingScriptedAnswers(request.path) > 0)
            return std::nullopt;
        return handle(request);
    });
}

// An HTTPS server set up by `options`, answering through `handle` as
// installSimulatorHandler() does. Not started.
template <class Handle>
std::unique_ptr<PrinterSimulator> makeHTTPSSimulator(PrinterSimulator::Options options, Handle handle)
{
    options.https = true;
    auto server = std::make_unique<PrinterSimulator>(options);
    installSimulatorHandler(*server, std::move(handle));
    return server;
}

} // namespace testsupport
