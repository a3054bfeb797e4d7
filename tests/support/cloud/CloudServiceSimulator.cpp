#include "tests/support/cloud/CloudServiceSimulator.h"

// First commit: the interface only; the simulator follows.

namespace testsupport::cloud {

struct CloudServiceSimulator::State { };

CloudServiceSimulator::CloudServiceSimulator() : CloudServiceSimulator(Options {}) { }

CloudServiceSimulator::CloudServiceSimulator(Options options)
    : m_options(std::move(options)), m_state(std::make_shared<State>())
{
    PrinterSimulator::Options serverOptions;
    serverOptions.address = m_options.address;
    serverOptions.https = true;
    m_server = std::make_unique<PrinterSimulator>(serverOptions);
}

CloudServiceSimulator::~CloudServiceSimulator() = default;

bool CloudServiceSimulator::start()
{
    return m_server->start();
}

void CloudServiceSimulator::stop()
{
    m_server->stop();
}

std::string CloudServiceSimulator::baseURL() const
{
    return m_server->baseURL();
}

std::string CloudServiceSimulator::certificatePEM() const
{
    return m_server->certificatePEM();
}

void CloudServiceSimulator::addRoute(const std::string&, const std::string&, Route) { }

void CloudServiceSimulator::addOpenRoute(const std::string&, const std::string&, std::function<Reply(const Request&)>) { }

std::optional<std::string> CloudServiceSimulator::approve(const std::string&)
{
    return std::nullopt;
}

std::optional<std::string> CloudServiceSimulator::deny(const std::string&)
{
    return std::nullopt;
}

CloudServiceSimulator::IssuedTokens CloudServiceSimulator::issueTokens()
{
    return {};
}

void CloudServiceSimulator::expireAccessTokens() { }

void CloudServiceSimulator::revokeAll() { }

bool CloudServiceSimulator::isValidAccessToken(const std::string&) const
{
    return false;
}

int CloudServiceSimulator::codeExchanges() const
{
    return 0;
}

int CloudServiceSimulator::refreshes() const
{
    return 0;
}

int CloudServiceSimulator::revocations() const
{
    return 0;
}

Reply CloudServiceSimulator::jsonReply(int status, const std::string& json)
{
    Reply reply;
    reply.status = status;
    reply.contentType = "application/json";
    reply.body = json;
    return reply;
}

Reply CloudServiceSimulator::htmlReply(int status, const std::string& html)
{
    Reply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = html;
    return reply;
}

std::string CloudServiceSimulator::jsonString(const std::string& text)
{
    return "\"" + text + "\"";
}

std::optional<Reply> CloudServiceSimulator::handle(const Request&)
{
    return std::nullopt;
}

std::vector<std::string> pointSettingsAt(const std::string&, const CloudServiceSimulator&)
{
    return {};
}

void clearSettings(const std::vector<std::string>&) { }

} // namespace testsupport::cloud
