/*
 * Runs each test against a local service: the fixture starts it, points the settings and the
 * default auth center at it, and removes that center afterwards. Tests then inspect the recorded
 * requests through paths() and requestsFor().
 */
#pragma once
// Test equipment for the cloud printers' tests: the cloud print simulator
// signed in with a bearer token, with the account's service address and
// schema namespace as settings, and a printer with two bins.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cloudprint/account/MPOAuthCenter.h"
#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/cloud-print-simulator/BearerTokenCenter.h"
#include "tests/support/cloud-print-simulator/CloudPrintSimulator.h"

namespace cloud_printers_testing {

// The two bins differ on purpose-relevant points: only PhotoTray supports duplex, "Plain" is in
// both, and no media size is shared. Merging them thus gives five sizes and two types.
inline testsupport::CloudPrintSimulator::Printer officePrinter()
{
    testsupport::CloudPrintSimulator::Printer printer { "Office", "office@mail.example.com", "SN0001" };
    printer.makeAndModel = "VQ Example Inkjet 500";
    printer.printerID = "P-0001";
    printer.city = "Springfield";
    printer.inputBins = {
        { "Tray1", "None", { "NaLetter_8.5x11in", "IsoA4_210x297mm", "NaLegal_8.5x14in" }, { "Plain" } },
        { "PhotoTray", "AutoDuplex", { "NaIndex_4x6_4x6in", "OmPhoto_89x127mm" }, { "LightGlossy", "Plain" } },
    };
    printer.qualities = { "Normal", "FastDraft" };
    printer.margins = { "Margin", "MarginLess" };
    printer.colors = { "Color", "Grey_K" };
    return printer;
}

class CloudPrintersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service must be running before its root URL and address are read below. If it fails
        // to start, the assertion leaves SetUp and the test body is skipped.
        ASSERT_TRUE(m_service.start());
        platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
            { "CloudPrintSchemaNamespace", platform::Value("http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20") },
            { MPOAuthCenterSettings::kCloudPrintServiceURL, platform::Value(m_service.rootURL()) },
        }));
        // The service and the auth center below must use the same token, or the requests would not
        // carry the one accepted here.
        m_service.acceptBearer("printers-token");
        m_exemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation({ m_service.address() });
        MPOAuthCenter::setDefaultCenter(std::make_shared<testsupport::BearerTokenCenter>("printers-token"));
    }
    // The default center is shared beyond the fixture, so it is cleared to keep one test's token
    // out of the next.
    void TearDown() override { MPOAuthCenter::setDefaultCenter(nullptr); }

    // The paths below the service root of the requests so far ("devices/printers/1/status/").
    std::vector<std::string> paths() const
    {
        std::vector<std::string> paths;
        for (const auto& request : m_service.requests()) {
            // Drops the first 8 characters without comparing them, so each recorded path must be
            // at least that long; substr throws otherwise.
            std::string path = request.path.substr(std::string("/onramp/").size());
            if (!request.query.empty())
                path += "?" + request.query;
            paths.push_back(path);
        }
        return paths;
    }
    std::size_t requestsFor(const std::string& path) const
    {
        // Matches the whole text, query included: "jobs/?Page=2" is not counted for "jobs/".
        auto all = paths();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), path));
    }

    testsupport::CloudPrintSimulator m_service;
    // Kept as a member so that the exemption is held for the whole test. It is declared after the
    // service and so is released before it.
    std::shared_ptr<const void> m_exemption;
};

} // namespace cloud_printers_testing
