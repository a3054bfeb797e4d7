// DIME replies: attachments reach the receivers in order after the
// envelope; refused or damaged attachments fail the request.

#include <map>

#include <gtest/gtest.h>

#include "scanning/soap/MPSOAPScanRequests.h"
#include "scanning/soap/MPSOAPScanResponses.h"
#include "scanning/soap/SOAPTestKit.h"
#include "tests/support/wsscan-simulator/WSScanSimulator.h"

namespace gsoap_transport_dime_test {

using testsupport::WSScanSimulator;
using Answer = WSScanSimulator::Answer;
using Record = WSScanSimulator::DimeRecord;

// The DIME type of the record that holds the envelope: a URI, so it goes with type format 2, while
// the image records carry a media type with format 1.
const char* const kEnvelopeType = "http://schemas.xmlsoap.org/soap/envelope/";

// The values fill the simulator's record by position, and since id and type are both strings,
// swapping them would still compile. The tests set `declared` only to make the length disagree
// with the data.
Record record(std::string id, std::string type, std::uint8_t format, std::string data,
    std::optional<std::uint32_t> declared = std::nullopt, bool chunked = false)
{
    return { std::move(id), std::move(type), format, std::move(data), declared, chunked };
}

// Goes first in the messages below. The text "Done" is what the first test looks for in the
// decoded response.
Record envelopeRecord()
{
    return record("", kEnvelopeType, 2,
        WSScanSimulator::envelope("<wscn:RetrieveImageRequestResponse><Response>Done</Response></wscn:RetrieveImageRequestResponse>"));
}

// What the receiver saw: begin and end calls in order, and the bytes joined per attachment ID.
// Data calls are not logged, so the tests do not depend on how many pieces an attachment arrives
// in.
struct Events {
    std::vector<std::string> log;
    std::map<std::string, std::string> bytes;
};

// The callbacks share ownership of `events`, so they stay valid for as long as anything keeps a
// copy of the receiver.
MPDIMEAttachmentReceiver recordingReceiver(const std::shared_ptr<Events>& events, bool refuse = false)
{
    MPDIMEAttachmentReceiver receiver;
    receiver.begin = [events](const MPDIMEAttachment& attachment) {
        events->log.push_back("begin " + attachment.attachmentID() + " " + attachment.type());
    };
    // Stores the bytes before answering, so a refused piece is recorded too.
    receiver.data = [events, refuse](const platform::Data& data, const MPDIMEAttachment& attachment) {
        events->bytes[attachment.attachmentID()] += platform::stringFromData(data);
        return !refuse;
    };
    receiver.end = [events](const MPDIMEAttachment& attachment) { events->log.push_back("end " + attachment.attachmentID()); };
    return receiver;
}

// The answer is queued and the receiver added before the request runs, since receivers may only be
// added between requests.
soap_testing::Outcome retrieve(WSScanSimulator& scanner, const std::string& reply, const std::shared_ptr<Events>& events,
    bool refuse = false)
{
    scanner.enqueue(Answer::reply(reply));
    soap_testing::Exchange exchange({ soap_testing::address(scanner.address()) });
    exchange.provider->addReceiver(recordingReceiver(events, refuse));
    return exchange.run(std::make_shared<MPSOAPScanRetrieveImageRequest>(), MPSOAPScanRetrieveImageResponse::staticClass());
}

TEST(GSOAPTransportDIME, TwoAttachmentsReachTheReceiverInOrder)
{
    // The alphabet repeats every 26 bytes (byte 26 is 'a' again, byte 9999 is 'p'), so a lost or
    // misplaced block shows up unless it shifts the data by a multiple of 26.
    std::string first(10000, 'a');
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<char>('a' + i % 26);
    WSScanSimulator scanner;
    auto events = std::make_shared<Events>();
    auto outcome = retrieve(scanner,
        WSScanSimulator::dimeReply(WSScanSimulator::dimeMessage(
            { envelopeRecord(), record("page-1", "image/jpeg", 1, first), record("page-2", "image/jpeg", 1, std::string("\xff\xd8\0\xff\xd9", 5)) })),
        events);
    auto response = std::dynamic_pointer_cast<MPSOAPScanRetrieveImageResponse>(outcome.response);
    ASSERT_TRUE(response) << (outcome.error ? outcome.error->code() : 999);
    EXPECT_EQ(response->response, "Done");
    // Comparing the whole log also proves that the envelope record is not handed over as an
    // attachment and that the first attachment ends before the second begins.
    EXPECT_EQ(events->log, (std::vector<std::string> { "begin page-1 image/jpeg", "end page-1", "begin page-2 image/jpeg", "end page-2" }));
    EXPECT_EQ(events->bytes["page-1"], first);
    // The explicit length 5 keeps the zero byte inside the string. DIME pads data to a multiple of
    // four, here to 8 bytes, so equality also shows that the 3 padding bytes are not delivered.
    EXPECT_EQ(events->bytes["page-2"], std::string("\xff\xd8\0\xff\xd9", 5));
}

TEST(GSOAPTransportDIME, AReceiverThatRefusesDataFailsTheRequest)
{
    WSScanSimulator scanner;
    auto events = std::make_shared<Events>();
    auto outcome = retrieve(scanner,
        WSScanSimulator::dimeReply(WSScanSimulator::dimeMessage({ envelopeRecord(), record("page-1", "image/jpeg", 1, "JPEGDATA") })),
        events, /*refuse=*/true);
    ASSERT_TRUE(outcome.error);
    // The same number that a Client fault gives.
    EXPECT_EQ(outcome.error->code(), 1);
    // Refusing data does not cancel the end call, so a receiver can do its clean-up there.
    EXPECT_EQ(events->log.back(), "end page-1");
}

TEST(GSOAPTransportDIME, DamagedMessagesFailTheRequest)
{
    struct Case {
        const char* name;
        std::string reply;
    };
    // 8 bytes of data announced as 4000, so the input ends long before the record does.
    Record tooLong = record("page-1", "image/jpeg", 1, "JPEGDATA", 4000);
    Record chunkStart = record("page-1", "image/jpeg", 1, "JPEG", std::nullopt, true);
    std::string whole = WSScanSimulator::dimeMessage({ envelopeRecord(), record("page-1", "image/jpeg", 1, std::string(64, 'x')) });
    Record tooShort = record("page-1", "image/jpeg", 1, std::string(64, 'x'), 16);
    // Cutting 20 bytes from `whole` leaves 44 of the 64 data bytes. In `tooShort`, 48 bytes remain
    // where the next record should start. The 40-byte envelope record ends before any XML, as
    // DIME's fixed header takes 12 bytes and the type 41.
    const std::vector<Case> cases {
        { "a declared length past the end", WSScanSimulator::dimeReply(WSScanSimulator::dimeMessage({ envelopeRecord(), tooLong })) },
        { "a record cut short", WSScanSimulator::dimeReply(whole.substr(0, whole.size() - 20)) },
        { "a chunk whose continuation never comes", WSScanSimulator::dimeReply(WSScanSimulator::dimeMessage({ envelopeRecord(), chunkStart })) },
        { "more data than declared", WSScanSimulator::dimeReply(WSScanSimulator::dimeMessage({ envelopeRecord(), tooShort })) },
        { "a cut envelope record", WSScanSimulator::dimeReply(WSScanSimulator::dimeMessage({ envelopeRecord() }).substr(0, 40)) },
        { "no records", WSScanSimulator::dimeReply("") },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        WSScanSimulator scanner;
        auto events = std::make_shared<Events>();
        auto outcome = retrieve(scanner, entry.reply, events);
        EXPECT_TRUE(outcome.error);
        EXPECT_FALSE(outcome.response);
        // A guard rather than an assertion, so a missing error does not stop the remaining cases.
        if (outcome.error) {
            EXPECT_NE(outcome.error->code(), 0);
        }
    }
}

} // namespace gsoap_transport_dime_test
