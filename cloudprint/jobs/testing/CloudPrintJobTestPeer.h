#pragma once
// The jobs' tests' peer: the cloud print simulator on loopback, signed in
// with a bearer token for the account "jobs@example.com", a service
// manager for it, and readers of the PDF files the jobs obtain
// (poppler-utils' pdfinfo, qpdf). A container of its own keeps the
// account's record. Used on the test's thread.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/service/GBCloudPrintServiceManager.h"
#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "tests/support/cloud-print-simulator/BearerTokenCenter.h"
#include "tests/support/cloud-print-simulator/CloudPrintSimulator.h"

namespace cloudprint_job_testing {

inline constexpr const char* kToken = "jobs-token";
inline constexpr const char* kAccount = "jobs@example.com";

// An account centre after sign-out: it signs nothing.
class SignedOutCenter : public MPOAuthCenter {
public:
    [[nodiscard]] std::uint32_t version() const override { return 20000; }
    [[nodiscard]] std::string userDefaultsKey() const override { return "OAuth2SignedOut"; }
    [[nodiscard]] bool isAuthorized() const override { return false; }
    [[nodiscard]] bool isWebLoginSupported() const override { return true; }
    void signRequest(platform::URLRequest&) override { }
};

[[nodiscard]] inline std::shared_ptr<MPOAuthCenter> signedOutCenter()
{
    return std::make_shared<SignedOutCenter>();
}

class CloudPrintJobTestPeer {
public:
    CloudPrintJobTestPeer() = default;
    ~CloudPrintJobTestPeer() { MPOAuthCenter::setDefaultCenter(nullptr); }
    CloudPrintJobTestPeer(const CloudPrintJobTestPeer&) = delete;
    CloudPrintJobTestPeer& operator=(const CloudPrintJobTestPeer&) = delete;

    [[nodiscard]] bool start()
    {
        platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
            { "CloudPrintSchemaNamespace",
                platform::Value("http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20") },
        }));
        if (!m_service.start())
            return false;
        m_service.acceptBearer(kToken);
        m_exemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation({ m_service.address() });
        signIn();
        m_manager = GBCloudPrintServiceManager::managerWithServerURL(platform::URL::parse(m_service.rootURL()));
        return m_manager != nullptr;
    }
    // The default centre signed in as the account.
    void signIn()
    {
        auto center = std::make_shared<testsupport::BearerTokenCenter>(kToken);
        center->setEmailAddress(std::string(kAccount));
        MPOAuthCenter::setDefaultCenter(center);
    }

    [[nodiscard]] testsupport::CloudPrintSimulator& service() { return m_service; }
    [[nodiscard]] const testsupport::CloudPrintSimulator& service() const { return m_service; }
    [[nodiscard]] const std::shared_ptr<GBCloudPrintServiceManager>& manager() const { return m_manager; }

    // Runs the run loop until `job` (a processing print or render job sending
    // through manager()) has nothing left that could report: no operation,
    // no finish report waiting, no request of the manager unanswered. A
    // report counted after this is one that came late; false when the job
    // does not settle.
    // How many requests the service took with `method` whose path ends in
    // `suffix`.
    [[nodiscard]] std::size_t requestCount(const std::string& method, const std::string& suffix) const
    {
        std::size_t count = 0;
        for (const auto& request : m_service.requests())
            if (request.method == method && request.path.ends_with(suffix))
                ++count;
        return count;
    }

    template <class Job>
    [[nodiscard]] bool waitUntilSettled(const Job& job) const
    {
        return platform::testing::spinUntil([&] {
            return !job.operation() && !job.isFinishReportPending() && m_manager->requestInfoHolder().allInfo().empty();
        }, 60);
    }

private:
    platform::testing::TemporaryContainer m_container;
    testsupport::CloudPrintSimulator m_service;
    std::shared_ptr<const void> m_exemption;
    std::shared_ptr<GBCloudPrintServiceManager> m_manager;
};

// The page count pdfinfo reads from the file; -1 when it does not open as
// a PDF.
[[nodiscard]] inline int pdfPages(const std::string& path)
{
    const std::string info = platform::testing::commandOutput("pdfinfo '" + path + "' 2>/dev/null");
    const auto at = info.find("Pages:");
    if (at == std::string::npos)
        return -1;
    return std::stoi(info.substr(at + 6));
}

// A PDF file of `pages` A4 pages, each with one filled square.
inline void writeSquaresPDF(const std::string& path, int pages)
{
    platform::PDFDocument pdf(path);
    for (int page = 0; page < pages; ++page) {
        pdf.beginPage({ 595, 842 }).fillRect({ 50, 50, 100, 100 });
        pdf.endPage();
    }
    pdf.close();
    ASSERT_TRUE(pdf.ok()) << path;
}

// qpdf --check finds no damage (exit status 0).
[[nodiscard]] inline bool qpdfChecks(const std::string& path)
{
    return platform::testing::commandOutput("qpdf --check '" + path + "' >/dev/null 2>&1; echo $?") == "0\n";
}

} // namespace cloudprint_job_testing
