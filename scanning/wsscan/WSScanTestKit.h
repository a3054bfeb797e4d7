/*
 * Turns a few plain values into the bytes a scanner would answer with, and turns a job's callbacks
 * into lists a test can compare. ScannerSpec feeds elementsReply, which puts the configuration and
 * the status into one SOAP envelope; a page passes through imageMessage and imageReply to become a
 * DIME reply. The finished strings are meant for the simulator's queue, one for each request. On
 * the receiving side JobRecorder is the job's delegate: a test spins until ended() and then reads
 * its events, states, errors and pages.
 */
#pragma once
// Test helpers of the WS-Scan service and job: scanner replies written as
// text and DIME bytes (through the WS-Scan simulator, not through our
// coder), a service on the simulator's address, and a job listener that
// records every event in order and keeps the page bytes.
// Used on the test's main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/testing/DevicesTestDoubles.h"
#include "scanning/MPScanJob.h"
#include "scanning/MPScanJobState.h"
#include "scanning/wsscan/MPSOAPScanService.h"
#include "tests/support/wsscan-simulator/WSScanSimulator.h"

namespace wsscan_testing {

using testsupport::WSScanSimulator;

// The defaults describe an idle scanner with a glass and a feeder. An empty optional leaves its
// element out of the reply altogether, which lets a test tell a missing value from a false one.
struct ScannerSpec {
    // Glass, in thousandths of an inch and dots per inch.
    std::vector<std::string> colors { "RGB24", "GrayScale8" };
    // 8500 by 11690 thousandths is 8.5 by 11.69 inches.
    int glassWidth { 8500 }, glassHeight { 11690 };
    int opticalWidth { 600 }, opticalHeight { 600 };
    bool feeder { true };
    int feederWidth { 8500 }, feederHeight { 14000 };
    // Status.
    std::optional<std::string> state { "Idle" };
    std::optional<std::string> stateReason;
    // Three cases: unset sends no ScanToStatus element, while true and false send it with that
    // word.
    std::optional<bool> paperInADF;

    static ScannerSpec withPaper(std::optional<bool> paper)
    {
        ScannerSpec spec;
        spec.paperInADF = paper;
        return spec;
    }
    // Passing nullopt as the state removes the default "Idle", so the status then has no
    // ScannerState element.
    static ScannerSpec withState(std::optional<std::string> state, std::optional<std::string> reason = std::nullopt)
    {
        ScannerSpec spec;
        spec.state = std::move(state);
        spec.stateReason = std::move(reason);
        return spec;
    }
    static ScannerSpec withColors(std::vector<std::string> colors)
    {
        ScannerSpec spec;
        spec.colors = std::move(colors);
        return spec;
    }
};

// The name is used for both the opening and the closing tag. Sizes and resolutions share this
// shape, so the unit of width and height depends on the element: thousandths of an inch or dots
// per inch.
inline std::string dimensions(const char* name, int width, int height)
{
    return std::string("<wscn:") + name + "><wscn:Width>" + std::to_string(width) + "</wscn:Width><wscn:Height>"
        + std::to_string(height) + "</wscn:Height></wscn:" + name + ">";
}

// With all three optionals empty the result is still a ScannerStatus element, only without
// content.
inline std::string statusXML(const ScannerSpec& spec)
{
    std::string xml = "<wscn:ScannerStatus>";
    if (spec.state)
        xml += "<wscn:ScannerState>" + *spec.state + "</wscn:ScannerState>";
    if (spec.stateReason)
        xml += "<wscn:ScannerStateReason>" + *spec.stateReason + "</wscn:ScannerStateReason>";
    if (spec.paperInADF)
        xml += std::string("<wscn:ScanToStatus><wscn:PaperInADF>") + (*spec.paperInADF ? "true" : "false")
            + "</wscn:PaperInADF></wscn:ScanToStatus>";
    return xml + "</wscn:ScannerStatus>";
}

// The color list belongs to the glass alone; the feeder part carries none. Minimum sizes (0.3 inch
// for the glass, 3 inches for the feeder) and the feeder's 300 dpi are fixed, so a test can't vary
// them through the spec.
inline std::string elementsReply(const ScannerSpec& spec)
{
    std::string colors;
    for (const auto& color : spec.colors)
        colors += "<wscn:item>" + color + "</wscn:item>";
    std::string xml = "<wscn:ScanElements><wscn:ScannerConfiguration><wscn:DeviceSettings>"
                      "<wscn:FormatSupported><wscn:item>jfif</wscn:item></wscn:FormatSupported></wscn:DeviceSettings>"
                      "<wscn:Platen><wscn:ColorSupported>"
        + colors + "</wscn:ColorSupported>" + dimensions("PlatenMinimumSize", 300, 300)
        + dimensions("PlatenMaximumSize", spec.glassWidth, spec.glassHeight)
        + dimensions("PlatenOpticalResolution", spec.opticalWidth, spec.opticalHeight)
        + "<wscn:FlatbedSupported>true</wscn:FlatbedSupported></wscn:Platen>";
    // Without a feeder the whole ADF element is left out, rather than sent with ADFSupported as
    // false.
    if (spec.feeder)
        xml += "<wscn:ADF><wscn:ADFSupported>true</wscn:ADFSupported>" + dimensions("ADFMinimumSize", 3000, 3000)
            + dimensions("ADFMaximumSize", spec.feederWidth, spec.feederHeight) + dimensions("ADFOpticalResolution", 300, 300)
            + "</wscn:ADF>";
    xml += "</wscn:ScannerConfiguration>" + statusXML(spec) + "</wscn:ScanElements>";
    return WSScanSimulator::soapReply(WSScanSimulator::envelope(xml));
}

// The token is derived from the id, so id 3 comes with "token-3".
inline std::string createdReply(int jobId)
{
    return WSScanSimulator::soapReply(WSScanSimulator::envelope("<wscn:CreateScanJobResponseType><JobId>" + std::to_string(jobId)
        + "</JobId><JobToken>token-" + std::to_string(jobId) + "</JobToken></wscn:CreateScanJobResponseType>"));
}

inline std::string imageEnvelope()
{
    return WSScanSimulator::envelope(
        "<wscn:RetrieveImageRequestResponse><Response>Done</Response></wscn:RetrieveImageRequestResponse>");
}

// A DIME message: the envelope, then the page as "image/jpeg".
inline std::string imageMessage(const std::string& page)
{
    // The envelope must be the first record, with the page after it. The number beside each type
    // tells how to read it, as in DIME: 2 for an absolute URI, 1 for a media type.
    return WSScanSimulator::dimeMessage({ { "", "http://schemas.xmlsoap.org/soap/envelope/", 2, imageEnvelope(), std::nullopt, false },
        { "page", "image/jpeg", 1, page, std::nullopt, false } });
}

inline std::string imageReply(const std::string& page)
{
    return WSScanSimulator::dimeReply(imageMessage(page));
}

// The JobId is 7 whatever id createdReply gave, so this reply is no use for checking that ids
// match. An empty reason leaves out the JobStateReasons element.
inline std::string jobInfoReply(const std::string& state, const std::string& reason = {})
{
    std::string xml = "<wscn:JobSummaryType><JobId>7</JobId><JobState>" + state + "</JobState>";
    if (!reason.empty())
        xml += "<JobStateReasons>" + reason + "</JobStateReasons>";
    return WSScanSimulator::soapReply(WSScanSimulator::envelope(xml + "</wscn:JobSummaryType>"));
}

inline std::string cancelReply(int jobId)
{
    return WSScanSimulator::soapReply(WSScanSimulator::envelope("<wscn:CancelRequestResponseType><JobId>" + std::to_string(jobId)
        + "</JobId></wscn:CancelRequestResponseType>"));
}

// The end-to-end test queues this after the last feeder sheet, where the next image request finds
// no more pages.
inline std::string faultReply()
{
    return WSScanSimulator::soapReply(WSScanSimulator::envelope(WSScanSimulator::fault("Client")), 11, 500);
}

// The request element's name of each request the simulator read, in order.
inline std::vector<std::string> requestNames(const WSScanSimulator& scanner)
{
    std::vector<std::string> names;
    for (const auto& request : scanner.requests()) {
        // The search starts at "Body", so a wscn element in the SOAP header is not taken for the
        // request.
        auto start = request.body.find("<wscn:", request.body.find("Body"));
        auto end = start == std::string::npos ? start : request.body.find_first_of(" >/", start);
        // Skips the six characters of the opening bracket and prefix and stops at a space, a
        // bracket or a slash, so attributes are cut off. A request with no such element adds an
        // empty string, which keeps the list in step with the requests.
        names.push_back(start == std::string::npos ? std::string() : request.body.substr(start + 6, end - start - 6));
    }
    return names;
}

inline std::shared_ptr<MPSOAPScanService> serviceOn(const std::string& address, std::optional<std::string> serial = std::nullopt)
{
    return MPServiceBase::initWithRawService<MPSOAPScanService>(devices_testing::FakeRawService::make(std::move(serial), "wsscan-printer", { address }));
}

// Every event of a job: "start", "data", "ready", "uploaded", "canceled-by-client",
// "canceled-by-device", "error:<code>", "complete".
class JobRecorder : public MPScanJobDelegate {
public:
    void jobDidStart(MPScanJob&) override { events.push_back("start"); }
    void jobDidReceiveData(MPScanJob&, const platform::Data& data) override
    {
        // A run of data calls gives one event, so the expected order does not depend on how the
        // transport cuts a page into chunks: ready, three chunks and uploaded are recorded as
        // "ready", "data", "uploaded".
        if (events.empty() || events.back() != "data")
            events.push_back("data");
        // Bytes go to the page opened by the latest "ready"; bytes that arrive before the first
        // one are kept nowhere, though their "data" event is.
        if (!pages.empty())
            pages.back().append(data.begin(), data.end());
    }
    void jobStateDidChange(MPScanJob&, const platform::Value& state) override
    {
        using namespace NSDictionary_MPScanJobExtension;
        // Kept before the tests below, so a state that matches none of them can still be looked up
        // here.
        states.push_back(state);
        if (isScanJobPageReadyToUpload(state)) {
            events.push_back("ready");
            pages.emplace_back();
        } else if (isScanJobPageUploadCompleted(state)) {
            events.push_back("uploaded");
        } else if (isScanJobCanceledByClient(state)) {
            events.push_back("canceled-by-client");
        } else if (isScanJobCanceledByDevice(state)) {
            events.push_back("canceled-by-device");
        } else if (auto error = scanJobError(state)) {
            events.push_back("error:" + std::to_string(error->code()));
            errors.push_back(*error);
        }
    }
    void jobDidComplete(MPScanJob&, const platform::Value&) override { events.push_back("complete"); }

    // A cancel by the client does not count as an end: the wait goes on until a complete, a device
    // cancel or an error follows. Errors are matched by prefix because their code is part of the
    // text.
    bool ended() const
    {
        for (const auto& event : events)
            if (event == "complete" || event == "canceled-by-device" || event.rfind("error:", 0) == 0)
                return true;
        return false;
    }
    // Compares the whole text, so an error is counted only with its code, as in "error:5".
    std::size_t count(const std::string& event) const { return static_cast<std::size_t>(std::count(events.begin(), events.end(), event)); }

    std::vector<std::string> events;
    std::vector<platform::Value> states;
    std::vector<platform::Error> errors;
    // One entry for each "ready", even if no bytes follow it.
    std::vector<std::string> pages;
};

} // namespace wsscan_testing
