// Decodes 100,000 SNMP answers and 10,000 IPP Get-Printer-Attributes
// answers taken from real peers, and reads the same IPP bytes with libcups's
// ippRead in the same run. Prints the times (best of interleaved rounds) and
// the ratio ours / libcups.

#include <cups/ipp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "discovery/ipp/IPPResponse.h"
#include "discovery/snmp/GBSNMPMessage.h"

namespace {

// Decodes recorded SNMP and IPP answers over and over, and reads the same IPP bytes with libcups
// for comparison. readFixture loads a file whole and gives empty data if it cannot be opened; main
// goes on only if each fixture has content and decodes once. Each of five rounds then times three
// loops by wall clock: SNMP, IPP with IPPResponse, and IPP through ippReadIO, which takes its
// bytes from readMemory. Every loop adds to sink, so the decoded results are used.
platform::Data readFixture(const std::string& name)
{
    std::ifstream file(std::string(DISCOVERY_FIXTURES) + "/" + name, std::ios::binary);
    return platform::Data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

template <class F>
double seconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A read position over borrowed bytes: data must outlive it, and pos never exceeds the size.
struct Memory {
    const platform::Data* data;
    std::size_t pos;
};

// Hands libcups as much as is left, up to length, and moves on. With 10 bytes and pos at 8, a
// request for 8 copies 2, and the next returns 0, meaning the end.
ssize_t readMemory(void* context, ipp_uchar_t* buffer, size_t length)
{
    auto* m = static_cast<Memory*>(context);
    const std::size_t left = m->data->size() - m->pos;
    const std::size_t n = std::min(left, length);
    std::memcpy(buffer, m->data->data() + m->pos, n);
    m->pos += n;
    return static_cast<ssize_t>(n);
}

} // namespace

int main()
{
    const std::vector<platform::Data> snmp = { readFixture("snmp-device-id-response.bin"),
        readFixture("snmp-current-job-response.bin"), readFixture("snmp-media-path-type-response.bin") };
    const platform::Data ipp = readFixture("get-printer-attributes-response.bin");
    // Checked once here because the timed loops use the decoded messages without testing them.
    for (const auto& d : snmp) {
        if (d.empty() || !::GBSNMPMessage::messageWithData(d)) {
            std::fprintf(stderr, "SNMP fixture missing or unreadable\n");
            return 1;
        }
    }
    if (ipp.empty() || !::IPPMessage::messageWithDataRepresentation<::IPPResponse>(ipp)) {
        std::fprintf(stderr, "IPP fixture missing or unreadable\n");
        return 1;
    }

    constexpr int kSNMPCount = 100000;
    constexpr int kIPPCount = 10000;
    constexpr int kRounds = 5;
    double bestSNMP = 1e9, bestOurs = 1e9, bestCups = 1e9;
    std::size_t sink = 0;
    for (int round = 0; round < kRounds; ++round) {
        bestSNMP = std::min(bestSNMP, seconds([&] {
            for (int i = 0; i < kSNMPCount; ++i) {
                // Takes the three answers in turn, so the time per answer is an average over them:
                // the first is decoded 33,334 times, the others 33,333 times each.
                auto message = ::GBSNMPMessage::messageWithData(snmp[static_cast<std::size_t>(i) % snmp.size()]);
                sink += message->variablesList().variables().size();
            }
        }));
        bestOurs = std::min(bestOurs, seconds([&] {
            for (int i = 0; i < kIPPCount; ++i) {
                auto response = ::IPPMessage::messageWithDataRepresentation<::IPPResponse>(ipp);
                sink += response->groups().size();
            }
        }));
        bestCups = std::min(bestCups, seconds([&] {
            for (int i = 0; i < kIPPCount; ++i) {
                // A new reader for each message, since the previous one has been read to its end.
                Memory memory { &ipp, 0 };
                ipp_t* message = ippNew();
                // The third argument asks for blocking reads. Any state but IPP_STATE_DATA means
                // the message was not read completely, and aborting keeps such a run out of the
                // comparison.
                if (ippReadIO(&memory, readMemory, 1, nullptr, message) != IPP_STATE_DATA)
                    std::abort();
                sink += static_cast<std::size_t>(ippGetCount(ippFirstAttribute(message)));
                // Freed inside the loop, as our response is destroyed at the end of each pass, so
                // both sides pay for cleanup.
                ippDelete(message);
            }
        }));
    }
    // Seconds for the whole loop become microseconds per answer: 0.25 s for 100,000 answers is
    // 2.50 us each.
    std::printf("SNMP answers:   %d decoded in %.3f s (%.2f us each)\n", kSNMPCount, bestSNMP, bestSNMP / kSNMPCount * 1e6);
    std::printf("IPP answers:    %d x %zu bytes decoded in %.3f s (%.1f us each)\n", kIPPCount, ipp.size(), bestOurs,
        bestOurs / kIPPCount * 1e6);
    std::printf("libcups ippRead: %d x %zu bytes read in %.3f s (%.1f us each)\n", kIPPCount, ipp.size(), bestCups,
        bestCups / kIPPCount * 1e6);
    std::printf("ratio IPP ours / libcups: %.2f (goal: at most 1.50)\n", bestOurs / bestCups);
    // True becomes exit status 1, so a run whose results held nothing at all is reported as
    // failed.
    return sink == 0;
}
