// A status update of 500 alerts in the notifications controller: each
// update brings new records of the same 500 alerts, half of them opened
// by the user, whose opened marks the controller carries over. The
// reference, in the same run, is the data-model client's decode of that
// alerts document (ProductStatusDyn), which every real update pays first.
// Prints the time per update on both sides and the ratio, and checks that
// the marks arrived.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/Stopwatch.h"
#include "supplies/MPDeviceNotificationsController.h"
#include "tova/resources/MPTOVAProductStatusDyn.h"
#include "tova/testing/TOVAResourceCoding.h"

namespace notifications_bench {

using benchsupport::best;
using benchsupport::Stopwatch;
using benchsupport::Timing;

constexpr int kAlerts = 500;
constexpr int kRounds = 200;

std::string statusDocument()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psdyn:ProductStatusDyn "
                      "xmlns:dd=\"http://schemas.steward.example/schemas/imaging/con/dictionaries/1.0/\" "
                      "xmlns:ad=\"http://schemas.steward.example/schemas/imaging/con/tova/alertdetails/2007/10/31\" "
                      "xmlns:pscat=\"http://schemas.steward.example/schemas/imaging/con/tova/productstatuscategories/2007/10/31\" "
                      "xmlns:locid=\"http://schemas.steward.example/schemas/imaging/con/tova/localizationids/2007/10/31\" "
                      "xmlns:psdyn=\"http://schemas.steward.example/schemas/imaging/con/tova/productstatusdyn/2007/10/31\">"
                      "<psdyn:Status><pscat:StatusCategory>ready</pscat:StatusCategory></psdyn:Status><psdyn:AlertTable>";
    for (int i = 0; i < kAlerts; ++i)
        xml += "<psdyn:Alert><ad:ProductStatusAlertID>alert" + std::to_string(i) + "</ad:ProductStatusAlertID><locid:StringId>"
            + std::to_string(70000 + i) + "</locid:StringId><dd:SequenceNumber>" + std::to_string(i)
            + "</dd:SequenceNumber><ad:Severity>Warning</ad:Severity><ad:AlertPriority>30</ad:AlertPriority>"
              "</psdyn:Alert>";
    return xml + "</psdyn:AlertTable></psdyn:ProductStatusDyn>";
}

MPDeviceNotificationsController::StateList decoded(const std::string& xml)
{
    MPDeviceNotificationsController::StateList list;
    auto document = tovatest::decodeResource<MPTOVAProductStatusDyn>(xml);
    if (document && document->alertTable())
        for (const auto& alert : document->alertTable()->alertList())
            list.push_back(alert);
    return list;
}

} // namespace notifications_bench

int main()
{
    using namespace notifications_bench;
    const std::string xml = statusDocument();
    // The updates' records, decoded before the clock runs.
    std::vector<MPDeviceNotificationsController::StateList> updates;
    for (int i = 0; i < kRounds + 1; ++i)
        updates.push_back(decoded(xml));
    if (updates.front().size() != std::size_t(kAlerts)) {
        std::fprintf(stderr, "decoded %zu alerts, expected %d\n", updates.front().size(), kAlerts);
        return 1;
    }

    auto decodeRound = [&] {
        Stopwatch stopwatch;
        std::size_t total = 0;
        for (int i = 0; i < kRounds; ++i)
            total += decoded(xml).size();
        auto time = stopwatch.elapsed();
        if (total != std::size_t(kRounds) * kAlerts)
            std::fprintf(stderr, "decode lost alerts\n");
        return time;
    };
    auto updateRound = [&] {
        MPDeviceNotificationsController controller;
        std::size_t next = 0;
        controller.setStateSource([&] { return updates[next]; });
        controller.statusDidChange();
        for (int i = 0; i < kAlerts; i += 2)
            controller.didKnowledgeWithStatusItem(*updates[0][std::size_t(i)]);
        Stopwatch stopwatch;
        for (next = 1; next <= std::size_t(kRounds); ++next)
            controller.statusDidChange();
        auto time = stopwatch.elapsed();
        if (controller.badgeCount() != kAlerts / 2)
            std::fprintf(stderr, "the opened marks were not carried: count %d\n", controller.badgeCount());
        // The quadratic carry this replaced compared every new record with
        // every old one: 250,000 comparisons an update here.
        return time;
    };
    const auto reference = best(decodeRound(), decodeRound());
    const auto ours = best(updateRound(), updateRound());
    std::printf("Status update of %d alerts in the notifications controller, against the decode of that alerts document\n", kAlerts);
    std::printf("%-34s %12s %12s\n", "", "ms/update", "cpu ms");
    std::printf("%-34s %12.4f %12.4f\n", "notifications controller update", ours.seconds / kRounds * 1e3, ours.cpuSeconds / kRounds * 1e3);
    std::printf("%-34s %12.4f %12.4f\n", "decode of the alerts document", reference.seconds / kRounds * 1e3, reference.cpuSeconds / kRounds * 1e3);
    std::printf("ratio (update / decode): %.3f\n", ours.seconds / reference.seconds);
    return 0;
}
