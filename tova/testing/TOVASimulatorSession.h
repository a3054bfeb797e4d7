#pragma once
// Test equipment for resources and holders that talk to a printer: one
// printer simulator on 127.0.0.1 for the whole test program, the
// data-model client pointed at its port, a fresh container per test, and a
// way to run one request to its end on the test's (main) thread.
// Header only: link printer_simulator and tova.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVAProvider.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"
#include "tova/MPTOVAResponse.h"

namespace tovatest {

class TOVASimulatorSession {
public:
    // Started on first use; lives for the test program.
    static testsupport::PrinterSimulator& printer()
    {
        static testsupport::PrinterSimulator* simulator = [] {
            auto* made = new testsupport::PrinterSimulator({ {}, "127.0.0.1", 0, false });
            if (!made->start())
                ADD_FAILURE() << "the printer simulator did not start";
            MPTOVARequestProcessor::setHTTPPortForTesting(made->port());
            return made;
        }();
        return *simulator;
    }

    static std::shared_ptr<MPIPAddress> printerAddress() { return MPIPAddress::addressWithString("127.0.0.1", 0); }

    // A fresh container and the documents as shipped.
    void setUp()
    {
        auto& simulator = printer();
        m_root = std::filesystem::temp_directory_path()
            / ("tova-sim-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        platform::Container::setRoot(m_root.string());
        simulator.waitUntilIdle(10);
        simulator.reset();
    }

    // Ends the data-model thread, so caches and processors start anew.
    void tearDown()
    {
        auto scheduler = MPTOVARequestScheduler::defaultRequestScheduler();
        auto thread = scheduler->TOVAThread();
        MPTOVARequestScheduler::resetDefaultRequestScheduler();
        if (thread)
            thread->waitUntilFinished();
        platform::Container::setRoot("");
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    struct Outcome {
        platform::Value values;
        std::optional<platform::Error> error;
        std::shared_ptr<MPTOVAResponse> response() const { return values[kMPTOVAResponseValueKey].as<MPTOVAResponse>(); }
        template <class T>
        std::shared_ptr<T> object() const
        {
            auto answer = response();
            return answer ? answer->objectAs<T>() : nullptr;
        }
    };

    // Schedules the request on a provider for the simulator and runs the
    // run loop until its completion comes.
    static Outcome run(const std::shared_ptr<MPTOVARequest>& request)
    {
        auto provider = MPTOVAProvider::TOVAProviderForDeviceURIs({ printerAddress() });
        std::optional<Outcome> outcome;
        provider->scheduleRequest(request, [&](const platform::Value& values, const std::optional<platform::Error>& error) {
            outcome = Outcome { values, error };
        });
        // A bound for busy machines, not a wait.
        EXPECT_TRUE(platform::testing::spinUntil([&] { return outcome.has_value(); }, 60)) << request->description();
        return outcome.value_or(Outcome {});
    }

private:
    std::filesystem::path m_root;
};

} // namespace tovatest
